/*
 * Runs a paged movie grid whose two tabs differ only in the type_ sent with each request and in
 * the screen a tapped movie opens. Every request carries a ticket from movies_: restart() begins a
 * new list, next() continues it, and loadPage() drops a reply whose ticket is no longer current. A
 * page that lands goes through handleReply(), which hands it to movies_, brings the footer in line
 * and reloads the grid. The tabs and their underline sit on the shared navigation bar rather than
 * in the screen's own view, so they are shown, hidden and removed by hand.
 */
#include "content/PiankuViewController.h"

#include <cinttypes>

#include "content/ContentRoutes.h"
#include "content/PianKuCell.h"
#include "core/ApiRetObj.h"
#include "core/D3Util.h"
#include "core/LSUserModel.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshAutoFooter.h"
#include "kit/ui/RefreshNormalHeader.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/WebImage.h"

PiankuViewController::~PiankuViewController() {
  // The tabs live on the shared bar; they go with the screen that put them there.
  for (const auto& view : {std::static_pointer_cast<kit::View>(btn_), std::static_pointer_cast<kit::View>(btn2_),
                           std::static_pointer_cast<kit::View>(selectedBtnImg_)}) {
    // The pointers are still null if the view was never loaded.
    if (view) view->removeFromSuperview();
  }
}

void PiankuViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  const double W = kit::Screen::main().bounds().width();
  collectionView_ = std::make_shared<kit::CollectionView>(view()->bounds());
  collectionView_->layout().setColumnCount(3);
  collectionView_->layout().setSectionInset({5, 5, 5, 5});
  collectionView_->layout().setColumnSpacing(10);
  collectionView_->layout().setItemSpacing(10);
  collectionView_->setAutoresizingMask(kit::AutoresizingMask::FlexibleWidth | kit::AutoresizingMask::FlexibleHeight);
  collectionView_->setBackgroundColor(kit::Color::white());
  auto self = std::static_pointer_cast<PiankuViewController>(sharedViewController());
  collectionView_->setDataSource(std::static_pointer_cast<kit::CollectionViewDataSource>(self));
  collectionView_->setDelegate(std::static_pointer_cast<kit::CollectionViewDelegate>(self));
  collectionView_->registerCellClass<PianKuCell>(kCellIdentifier);
  view()->addSubview(collectionView_);

  // Read before the tabs and the first request, since both the marked tab and the list asked for
  // depend on type_. Without the key it stays "0".
  if (const auto& query = pageQueryData()) {
    if (auto type = kit::optionalStringForKey(*query, "type")) type_ = *type;
  }

  // The tabs, header and footer are owned by the screen and hold these blocks, so a strong pointer
  // in them would form a cycle and keep the screen alive.
  std::weak_ptr<PiankuViewController> weakSelf = self;
  const float s = WJUtility::sharedInstance()->autoSizeScaleX();
  const double barWidth = navTitleLabel()->frame().width() > 0 ? navTitleLabel()->frame().width() : W;
  const double x0 = 140 * s;
  // Both tabs share what is left between two margins of x0. With a barWidth of 375 and a scale of
  // 1, x0 is 140 and w is (375 - 280) / 2 = 47.5, which puts the tabs at 140 and 187.5.
  const double w = (barWidth - 2 * x0) / 2;
  selectedBtnImg_ = std::make_shared<kit::ImageView>();
  selectedBtnImg_->setImage(kit::NamedImage::named("进度条"));
  auto makeTab = [&](const char* title, double x) {
    auto tab = std::make_shared<kit::Button>(kit::Rect(x, 5, w, 40), kit::ButtonType::Custom);
    tab->setTitle(std::string(title));
    tab->setTitleColor(kit::Color::white());
    tab->addTarget(
        weakSelf, [weakSelf](kit::Control& sender) {
          if (auto screen = weakSelf.lock()) screen->btnClick(static_cast<kit::Button&>(sender));
        },
        kit::ControlEvents::TouchUpInside);
    return tab;
  };
  btn_ = makeTab(kDefaultTab, x0);
  btn2_ = makeTab(kFunTab, x0 + w);
  if (auto navigation = navigationController()) {
    auto bar = navigation->navigationBar();
    // Added before the tabs, so the underline lies beneath them.
    bar->addSubview(selectedBtnImg_);
    bar->addSubview(btn_);
    bar->addSubview(btn2_);
  }
  // Opened on the fun tab, the fun tab is the marked one.
  selectedBtn_ = type_ == "1" ? btn2_ : btn_;
  selectedBtn_->setSelected(true);
  moveUnderline();

  loadData();

  header_ = kit::RefreshComponent::make<kit::RefreshNormalHeader>();
  header_->setRefreshingBlock([weakSelf] {
    if (auto screen = weakSelf.lock()) screen->pullDown();
  });
  collectionView_->addSubview(header_);
  footer_ = kit::RefreshComponent::make<kit::RefreshAutoFooter>();
  footer_->setRefreshingBlock([weakSelf] {
    if (auto screen = weakSelf.lock()) screen->loadMore();
  });
  collectionView_->addSubview(footer_);
  // The first page was asked for before the footer existed, so the footer takes on the state of
  // the list only here.
  movies_.settle(*footer_);
}

// Needs selectedBtn_ to be set, and has to run after each change of it. A tab at x 140, 47.5 wide,
// ending at y 45, gets a line at x 145, y 40, 37.5 wide and 2 high.
void PiankuViewController::moveUnderline() {
  const kit::Rect tab = selectedBtn_->frame();
  selectedBtnImg_->setFrame(kit::Rect(tab.x() + 5, tab.maxY() - 5, tab.width() - 10, 2));
}

void PiankuViewController::setTabControlsHidden(bool hidden) {
  for (const auto& view : {std::static_pointer_cast<kit::View>(btn_), std::static_pointer_cast<kit::View>(btn2_),
                           std::static_pointer_cast<kit::View>(selectedBtnImg_)}) {
    if (view) view->setHidden(hidden);
  }
}

void PiankuViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  setTabControlsHidden(false);
}

// The navigation bar outlives this screen's turn on it, so without this the tabs would stay over
// the next screen's bar.
void PiankuViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  setTabControlsHidden(true);
}

void PiankuViewController::loadData() { loadPage(movies_.restart()); }

// Sends the request for the ticket's page with the type_ of this moment, so a caller that switches
// tabs must set type_ first. The ticket travels with the reply and ties it to the list it was
// asked for.
void PiankuViewController::loadPage(MoviePages::Ticket ticket) {
  currentPage_ = std::to_string(ticket.page);
  std::weak_ptr<PiankuViewController> weakSelf = std::static_pointer_cast<PiankuViewController>(sharedViewController());
  LSUserModel::sharedModel()->GetOrvelDataMethod(
      "/movie/getTLibrary", kit::Value{{"pagesize", kPageSize}, {"page", currentPage_}, {"type", type_}},
      [weakSelf, ticket](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
                         const std::shared_ptr<kit::HttpRequest>&) {
        auto screen = weakSelf.lock();
        // Asked for before a tab switch or a pull-down: it belongs to a list no longer shown.
        if (!screen || !screen->movies_.isCurrent(ticket)) return;
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          // The page that failed is asked for again by a later load-more, not skipped.
          screen->movies_.failed(ticket, error->domain);
          // The footer is checked because loadData() is called in viewDidLoad() before the footer
          // is made.
          if (screen->footer_) screen->movies_.settle(*screen->footer_);
          return;
        }
        kit::StatusOverlay::dismiss();
        screen->handleReply(ticket, reply);
      });
}

// Takes only replies that loadPage() has found to be current. An "allRecord" array counts as a
// page, even an empty one; anything else is recorded as a failure with the text read from the
// reply. Both ways end in settle() and a reload.
void PiankuViewController::handleReply(MoviePages::Ticket ticket, const kit::Value& reply) {
  const kit::Value* records = kit::findValue(reply, "allRecord");
  if (records && records->is_array()) {
    movies_.arrived(ticket, JsonRecord::makeArray<PianKuModel>(*records));
    header_->endRefreshing();
  } else {
    // Nothing that reads as a page (a server error, a reply that is not JSON): asked again.
    movies_.failed(ticket, ApiRetObj::failureText(reply));
  }
  movies_.settle(*footer_);
  collectionView_->reloadData();
}

// A tap on the tab already selected also starts its list again from the first page. Only the
// marking of the tabs is skipped then.
void PiankuViewController::btnClick(kit::Button& sender) {
  // Set before loadPage(), which sends it, and used by didSelectItemAtIndexPath() to choose the
  // screen to open.
  type_ = &sender == btn2_.get() ? "1" : "0";
  const auto first = movies_.restart();
  // The new list starts at its top: left where the old one was scrolled to, the grid would show
  // white below its few rows and the footer, still past their end, would ask page after page.
  collectionView_->setContentOffset({0, -collectionView_->contentInset().top}, false);
  // A page of the old list may still be on its way. Its reply will be dropped as not current and
  // so never reach settle(), which is why the footer's loading state is ended here.
  footer_->endRefreshing();
  movies_.settle(*footer_);
  collectionView_->reloadData();
  loadPage(first);
  if (&sender != selectedBtn_.get()) {
    selectedBtn_->setSelected(false);
    selectedBtn_ = &sender == btn2_.get() ? btn2_ : btn_;
  }
  selectedBtn_->setSelected(true);
  moveUnderline();
}

void PiankuViewController::pullDown() {
  // Checked before restart(), so that without a network the movies already listed stay.
  if (!D3Util::isConnectNetwork()) {
    kit::StatusOverlay::dismiss();
    kit::StatusOverlay::showErrorWithStatus(WJBaseModel::kNoNetworkText);
    header_->endRefreshing();
    return;
  }
  const auto first = movies_.restart();
  footer_->endRefreshing();
  movies_.settle(*footer_);
  loadPage(first);
  // The header closes as soon as the request is sent and does not wait for the reply.
  header_->endRefreshing();
  collectionView_->reloadData();
}

// Called by the footer. Without a network no ticket is taken, so the same page is still the next
// one to ask for. When next() gives no ticket, only the footer is brought back in line with the
// list.
void PiankuViewController::loadMore() {
  if (!D3Util::isConnectNetwork()) {
    kit::StatusOverlay::dismiss();
    kit::StatusOverlay::showErrorWithStatus(WJBaseModel::kNoNetworkText);
    if (footer_->state() == kit::RefreshState::Refreshing) footer_->endRefreshing();
    return;
  }
  // One page at a time: the footer shows "loading" until the page on its way lands, so a glide
  // past the end does not ask a page on every frame, and pages land in order.
  if (auto ticket = movies_.next())
    loadPage(*ticket);
  else
    movies_.settle(*footer_);
}

std::int64_t PiankuViewController::numberOfItemsInSection(kit::CollectionView&, std::int64_t) {
  return static_cast<std::int64_t>(dataSorceArr().size());
}

std::shared_ptr<kit::CollectionViewCell> PiankuViewController::cellForItemAtIndexPath(kit::CollectionView& grid,
                                                                                      const kit::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<PianKuCell>(grid.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath));
  if (!cell) return nullptr;
  const auto index = static_cast<std::size_t>(indexPath.row);
  // A row past the end of the list is returned without being filled, rather than read out of
  // range.
  if (index < dataSorceArr().size()) {
    const auto& movie = dataSorceArr()[index];
    kit::setImageWithURL(cell->imgView(), movie->smallpic, kit::NamedImage::named("image_holder3"));
    cell->filmName()->setText(movie->name);
  }
  return cell;
}

double PiankuViewController::heightForItemAtIndexPath(kit::CollectionView&, const kit::IndexPath&, double itemWidth) {
  // The design item is (screen width - 40) / 3 wide and 142 high, scaled to the column's width.
  const double designWidth = (kit::Screen::main().bounds().width() - 40) / 3;
  const double designHeight = 142 * WJUtility::sharedInstance()->autoSizeScaleY();
  // Keeps the design's proportions. On a screen 320 wide, insets of 5 and gaps of 10 leave columns
  // of (320 - 30) / 3 = 96.67 against a design width of 93.33, so at a scale of 1 the height is
  // 142 * 96.67 / 93.33, about 147. A design width of zero or less would make the division
  // meaningless, so the plain height is used.
  return designWidth > 0 ? designHeight * itemWidth / designWidth : designHeight;
}

void PiankuViewController::didSelectItemAtIndexPath(kit::CollectionView&, const kit::IndexPath& indexPath) {
  const auto index = static_cast<std::size_t>(indexPath.row);
  // Guards the lookup below against a row that is no longer in the list.
  if (index >= dataSorceArr().size()) return;
  const std::string& movieId = dataSorceArr()[index]->filmId;
  if (type_ == "1") {
    WJUtility::sharedInstance()->pushControllerWithIdentifier(ContentRoutes::kFunTemplates,
                                                              kit::Value{{"movieId", movieId}, {"isToRoot", "0"}});
  } else {
    ContentRoutes::openComposer(movieId, "0");
  }
}
