#include "content/PiankuViewController.h"

#include <cinttypes>

#include "content/ContentRoutes.h"
#include "content/PianKuCell.h"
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

  if (const auto& query = pageQueryData()) {
    if (auto type = kit::optionalStringForKey(*query, "type")) type_ = *type;
  }

  std::weak_ptr<PiankuViewController> weakSelf = self;
  const float s = WJUtility::sharedInstance()->autoSizeScaleX();
  const double barWidth = navTitleLabel()->frame().width() > 0 ? navTitleLabel()->frame().width() : W;
  const double x0 = 140 * s;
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
    bar->addSubview(selectedBtnImg_);
    bar->addSubview(btn_);
    bar->addSubview(btn2_);
  }
  // Opened on the fun tab, the fun tab is the marked one.
  selectedBtn_ = type_ == "1" ? btn2_ : btn_;
  selectedBtn_->setSelected(true);
  moveUnderline();

  currentPage_ = "1";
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
}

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

void PiankuViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  setTabControlsHidden(true);
}

void PiankuViewController::loadData() {
  auto screen = std::static_pointer_cast<PiankuViewController>(sharedViewController());
  const std::uint64_t generation = listGeneration_;
  const std::string page = currentPage_;
  pageInFlight_ = true;
  LSUserModel::sharedModel()->GetOrvelDataMethod(
      "/movie/getTLibrary", kit::Value{{"pagesize", kPageSize}, {"page", page}, {"type", type_}},
      [screen, generation, page](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&,
                                 kit::Value reply, const std::shared_ptr<kit::HttpRequest>&) {
        // Asked for before a tab switch or a pull-down: it belongs to a list no longer shown.
        if (generation != screen->listGeneration_) return;
        screen->pageInFlight_ = false;
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          // The page that failed is asked for again by the next load-more, not skipped.
          if (page != "1" && screen->currentPage_ == page)
            screen->currentPage_ = std::to_string(static_cast<std::uint64_t>(kit::intValue(std::string_view(page))) - 1);
          screen->footer_->endRefreshing();
          return;
        }
        kit::StatusOverlay::dismiss();
        screen->handleReply(reply);
      });
}

void PiankuViewController::handleReply(const kit::Value& reply) {
  const kit::Value* records = kit::findValue(reply, "allRecord");
  if (records && records->is_array()) {
    auto page = JsonRecord::makeArray<PianKuModel>(*records);
    dataSorceArr_.insert(dataSorceArr_.end(), page.begin(), page.end());
    header_->endRefreshing();
    if (page.empty())
      footer_->endRefreshingWithNoMoreData();
    else
      footer_->endRefreshing();
  } else {
    footer_->endRefreshing();
  }
  collectionView_->reloadData();
}

void PiankuViewController::btnClick(kit::Button& sender) {
  type_ = &sender == btn2_.get() ? "1" : "0";
  currentPage_ = "1";
  ++listGeneration_;
  dataSorceArr_.clear();
  // The new list starts at its top: left where the old one was scrolled to, the grid would show
  // white below its few rows and the footer, still past their end, would ask page after page.
  collectionView_->setContentOffset({0, -collectionView_->contentInset().top}, false);
  footer_->endRefreshing();
  collectionView_->reloadData();
  loadData();
  if (&sender != selectedBtn_.get()) {
    selectedBtn_->setSelected(false);
    selectedBtn_ = &sender == btn2_.get() ? btn2_ : btn_;
  }
  selectedBtn_->setSelected(true);
  moveUnderline();
}

void PiankuViewController::pullDown() {
  if (!D3Util::isConnectNetwork()) {
    kit::StatusOverlay::dismiss();
    kit::StatusOverlay::showErrorWithStatus(WJBaseModel::kNoNetworkText);
    header_->endRefreshing();
    return;
  }
  currentPage_ = "1";
  ++listGeneration_;
  dataSorceArr_.clear();
  footer_->endRefreshing();
  loadData();
  header_->endRefreshing();
  collectionView_->reloadData();
}

void PiankuViewController::loadMore() {
  if (!D3Util::isConnectNetwork()) {
    kit::StatusOverlay::dismiss();
    kit::StatusOverlay::showErrorWithStatus(WJBaseModel::kNoNetworkText);
    if (footer_->state() == kit::RefreshState::Refreshing) footer_->endRefreshing();
    return;
  }
  // The first page of a pull-down or a tab switch is still on its way: this one waits for the next move.
  if (pageInFlight_) {
    footer_->endRefreshing();
    return;
  }
  currentPage_ = std::to_string(static_cast<std::uint64_t>(kit::intValue(std::string_view(currentPage_))) + 1);
  // The footer shows "loading" until this page lands: idle at once, it would ask for one more page
  // on every frame of a glide past the end, and pages landing out of order would be shown so.
  loadData();
}

std::int64_t PiankuViewController::numberOfItemsInSection(kit::CollectionView&, std::int64_t) {
  return static_cast<std::int64_t>(dataSorceArr_.size());
}

std::shared_ptr<kit::CollectionViewCell> PiankuViewController::cellForItemAtIndexPath(kit::CollectionView& grid,
                                                                                      const kit::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<PianKuCell>(grid.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath));
  if (!cell) return nullptr;
  const auto index = static_cast<std::size_t>(indexPath.row);
  if (index < dataSorceArr_.size()) {
    const auto& movie = dataSorceArr_[index];
    kit::setImageWithURL(cell->imgView(), movie->smallpic, kit::NamedImage::named("image_holder3"));
    cell->filmName()->setText(movie->name);
  }
  return cell;
}

double PiankuViewController::heightForItemAtIndexPath(kit::CollectionView&, const kit::IndexPath&, double itemWidth) {
  // The design item is (screen width - 40) / 3 wide and 142 high, scaled to the column's width.
  const double designWidth = (kit::Screen::main().bounds().width() - 40) / 3;
  const double designHeight = 142 * WJUtility::sharedInstance()->autoSizeScaleY();
  return designWidth > 0 ? designHeight * itemWidth / designWidth : designHeight;
}

void PiankuViewController::didSelectItemAtIndexPath(kit::CollectionView&, const kit::IndexPath& indexPath) {
  const auto index = static_cast<std::size_t>(indexPath.row);
  if (index >= dataSorceArr_.size()) return;
  const std::string& movieId = dataSorceArr_[index]->filmId;
  if (type_ == "1") {
    WJUtility::sharedInstance()->pushControllerWithIdentifier(ContentRoutes::kFunTemplates,
                                                              kit::Value{{"movieId", movieId}, {"isToRoot", "0"}});
  } else {
    ContentRoutes::openComposer(movieId, "0");
  }
}
