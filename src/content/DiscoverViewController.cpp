/*
 * Loads the page in two independent chains and routes its taps. The first asks for banners and
 * then, whatever came of that, for modules; the second asks for adverts page by page. Each request
 * goes through runStep, which decides between network and stored copy and reports one outcome to a
 * handler. Advert loads carry a ticket from adverts_, so replies to an abandoned list are dropped,
 * and the table reads its rows straight from adverts_. Taps on rows, banners and modules end in a
 * push on the navigation controller.
 */
#include "content/DiscoverViewController.h"

#include "content/ContentRoutes.h"
#include "content/DiscoverCell.h"
#include "content/MovieTrailerController.h"
#include "content/PageDataCache.h"
#include "core/ApiRetObj.h"
#include "core/D3Util.h"
#include "core/LSUserModel.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshAutoFooter.h"
#include "kit/ui/RefreshNormalHeader.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "ui/categories/NSString+MTDLib.h"
#include "ui/pages/MeetMeetingController.h"
#include "ui/web/D3WebController.h"
#include "ui/web/D3WebModel.h"

DiscoverViewController::~DiscoverViewController() = default;

// Heights include the 180-point banner. One or two buttons add the 100-point band they are centred
// in, giving 280. From six modules there is a second row: it starts at 180 + 25 + 96 = 301 and its
// buttons end at 351, with the names beneath, hence 400. These steps have to follow
// DiscoverHeaderView::buttonFrame when its layout changes.
double DiscoverViewController::headerHeightForModuleCount(std::size_t count) {
  if (count == 0) return 200;
  if (count <= 2) return 280;
  if (count <= 5) return 300;
  return 400;
}

// With no saved id the requests still go out, carrying an empty text as id.
std::string DiscoverViewController::userId() const {
  return kit::UserDefaults::standard().stringForKey("userid").value_or("");
}

void DiscoverViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText(kTitle);
  // The overlay stays up until the module step ends, where it is dismissed or replaced by an error
  // text.
  kit::StatusOverlay::show();
  buildTable();
  reloadDatas();
}

void DiscoverViewController::buildTable() {
  // Made once: building it again on each load would leave an old table under the new one.
  if (tableView_) return;
  const kit::Rect screen = kit::Screen::main().bounds();
  auto self = std::static_pointer_cast<DiscoverViewController>(sharedViewController());
  // The screen's view starts below the bar: a table the screen's full height would reach past
  // the bottom by the bar's height, and its last row and footer could never be scrolled to.
  tableView_ = std::make_shared<kit::TableView>(view()->bounds());
  tableView_->setAutoresizingMask(kit::AutoresizingMask::FlexibleWidth | kit::AutoresizingMask::FlexibleHeight);
  tableView_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self));
  tableView_->setTableFooterView(std::make_shared<kit::View>());
  tableView_->registerCellClass<DiscoverCell>(DiscoverCell::kIdentifier);
  headerView_ = std::make_shared<DiscoverHeaderView>(kit::Rect(0, 0, screen.width(), 250));
  headerView_->setBackgroundColor(kit::Color::fromHex("f7f7f7"));
  tableView_->setTableHeaderView(headerView_);
  headerView_->setDelegate(std::static_pointer_cast<DiscoverHeaderViewDelegate>(self));

  // The controller owns the refresh views and they own these blocks, so the blocks hold it weakly
  // to avoid a cycle.
  std::weak_ptr<DiscoverViewController> weakSelf = self;
  header_ = kit::RefreshComponent::make<kit::RefreshNormalHeader>();
  header_->setRefreshingBlock([weakSelf] {
    if (auto screen = weakSelf.lock()) screen->loadNewData();
  });
  tableView_->addSubview(header_);
  footer_ = kit::RefreshComponent::make<kit::RefreshAutoFooter>();
  footer_->setRefreshingBlock([weakSelf] {
    if (auto screen = weakSelf.lock()) screen->loadMoreData();
  });
  tableView_->addSubview(footer_);
  // Loads the page after the first as soon as the footer is drawn.
  footer_->beginRefreshing();
  view()->addSubview(tableView_);
}

// Calls handle with either a reply and a null error, or no reply and an error. A stored copy
// counts as a reply, so handlers cannot tell it from a fresh one. When offline with a stored copy,
// handle runs before this method returns; otherwise it runs from the request's callback. Offline
// without a copy, the request is still made and its error is reported.
void DiscoverViewController::runStep(const std::string& path, const std::string& cacheName, const kit::Value& params,
                                     bool store, StepHandler handle) {
  // Only a step that stores its reply has a copy of its own: a later advert page is not the
  // stored first page.
  if (store && !D3Util::isConnectNetwork() && PageDataCache::isExistedWithDirectory(cacheName)) {
    if (auto stored = PageDataCache::readDataWithDirectory(cacheName)) {
      handle(*stored, nullptr);
      return;
    }
  }
  // Captured below so that the controller stays alive for as long as the request holds its
  // callback.
  auto screen = std::static_pointer_cast<DiscoverViewController>(sharedViewController());
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      path, params,
      [screen, cacheName, store, handle](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&,
                                         kit::Value reply, const std::shared_ptr<kit::HttpRequest>&) {
        // A server that cannot be reached while the network is up leaves the page as an offline
        // start would: filled from the stored copy, not blank.
        if (error && store) {
          if (auto stored = PageDataCache::readDataWithDirectory(cacheName)) {
            handle(*stored, nullptr);
            return;
          }
        }
        if (error) {
          // The pointer refers to the callback's own argument, so a handler may use it during the
          // call but must not keep it.
          handle(std::nullopt, &*error);
          return;
        }
        // Reached only without an error, so a failed request does not overwrite the stored copy.
        if (store) PageDataCache::writeDataToCacheWithDirectory(cacheName, reply);
        handle(reply, nullptr);
      });
}

// Starts the banner and advert chains side by side; neither waits for the other. The table is
// built first because the handlers use headerView_ and tableView_ unchecked, and with stored
// copies they can run at once.
void DiscoverViewController::reloadDatas() {
  buildTable();
  auto screen = std::static_pointer_cast<DiscoverViewController>(sharedViewController());
  runStep("/found/banner", "found_banner", kit::Value{{"id", userId()}}, true,
          [screen](const std::optional<kit::Value>& reply, const ApiError* error) {
            if (error) {
              kit::StatusOverlay::showErrorWithStatus(error->domain);
            } else if (const kit::Value* records = kit::findValue(*reply, "allRecord"); records && records->is_array()) {
              screen->headerView_->setDataSourceBanner(JsonRecord::makeArray<DiscoverBannerModel>(*records));
            }
            // Runs after success and failure alike, so a failed banner request does not cost the
            // page its buttons. It has to come after setDataSourceBanner, since the buttons' top
            // is read from the banner view's height.
            screen->loadButtons();
          });
  loadAdverts(adverts_.restart());
}

void DiscoverViewController::loadButtons() {
  auto screen = std::static_pointer_cast<DiscoverViewController>(sharedViewController());
  runStep("/found/showModular", "found_showModular", kit::Value{{"id", userId()}}, true,
          [screen](const std::optional<kit::Value>& reply, const ApiError* error) {
            if (error) {
              // Returns without the dismiss below, which would take the error text away again.
              kit::StatusOverlay::showErrorWithStatus(error->domain);
              return;
            }
            if (const kit::Value* records = kit::findValue(*reply, "allRecord"); records && records->is_array()) {
              auto modules = JsonRecord::makeArray<DiscoverBtnModularModel>(*records);
              kit::Rect frame = screen->headerView_->frame();
              // The count is read before the list is moved into the header view further down. Five
              // modules give 300, six give 400.
              frame.size.height = headerHeightForModuleCount(modules.size());
              screen->headerView_->setFrame(frame);
              // The header is handed to the table again once its frame has the new height.
              screen->tableView_->setTableHeaderView(screen->headerView_);
              screen->headerView_->setDataSourceBtnModula(std::move(modules));
            }
            // Also reached when the reply has no record list, so the loading overlay does not stay
            // up.
            kit::StatusOverlay::dismiss();
          });
}

// Asks for the ticket's page and files the answer under the same ticket. Page 1 alone is stored
// and can be filled from the cache; page 3, for instance, is sent as page "3" with pagesize "5"
// and neither reads nor writes the copy. A stale ticket returns before the refresh views are
// touched, leaving them to the load that replaced it.
void DiscoverViewController::loadAdverts(AdvertPages::Ticket ticket) {
  page_ = std::to_string(ticket.page);
  pagesize_ = kPageSize;
  std::weak_ptr<DiscoverViewController> weakSelf = std::static_pointer_cast<DiscoverViewController>(sharedViewController());
  runStep("/found/foundAdvert", "foundAdvert", kit::Value{{"id", userId()}, {"page", page_}, {"pagesize", pagesize_}},
          ticket.page == 1, [weakSelf, ticket](const std::optional<kit::Value>& reply, const ApiError* error) {
            auto screen = weakSelf.lock();
            // Asked for before a pull-down: its rows belong to a list no longer shown.
            if (!screen || !screen->adverts_.isCurrent(ticket)) return;
            // An error leaves reply empty, so records is null and both kinds of failure share the
            // else branch.
            const kit::Value* records = reply ? kit::findValue(*reply, "allRecord") : nullptr;
            if (records && records->is_array()) {
              screen->adverts_.arrived(ticket, JsonRecord::makeArray<DiscoverTableModel>(*records));
              if (screen->adverts_.rows().empty()) screen->tableView_->setTableFooterView(std::make_shared<kit::View>());
              screen->tableView_->reloadData();
            } else {
              // A transport error or a reply without rows (not JSON, a server error): the page
              // is asked again by a later load-more.
              if (error) kit::StatusOverlay::showErrorWithStatus(error->domain);
              screen->adverts_.failed(ticket, error ? error->domain : ApiRetObj::failureText(reply ? *reply : kit::Value()));
            }
            screen->header_->endRefreshing();
            // Comes after arrived or failed, because the footer's state is taken from what the
            // list now knows.
            screen->adverts_.settle(*screen->footer_);
          });
}

void DiscoverViewController::loadNewData() {
  // Checked before restart, so a pull-down without a network keeps the rows already shown.
  if (!D3Util::isConnectNetwork()) {
    kit::StatusOverlay::dismiss();
    kit::StatusOverlay::showErrorWithStatus(WJBaseModel::kNoNetworkText);
    header_->endRefreshing();
    return;
  }
  // Makes the tickets of earlier loads stale, so their late replies are ignored. Only the adverts
  // are loaded again here; banners and modules stay as they are.
  const auto first = adverts_.restart();
  // Rows follow the list, so emptying it empties the table at once.
  tableView_->reloadData();
  // The old list may have ended with the footer marked as finished; the new one starts from page 1
  // and can have more pages.
  footer_->resetNoMoreData();
  loadAdverts(first);
}

void DiscoverViewController::loadMoreData() {
  if (!D3Util::isConnectNetwork()) {
    kit::StatusOverlay::dismiss();
    kit::StatusOverlay::showErrorWithStatus(WJBaseModel::kNoNetworkText);
    footer_->endRefreshing();
    return;
  }
  // Without a ticket no request goes out and no reply will settle the footer, so it is settled
  // here.
  if (auto ticket = adverts_.next())
    loadAdverts(*ticket);
  else
    adverts_.settle(*footer_);
}

std::int64_t DiscoverViewController::numberOfRowsInSection(kit::TableView&, std::int64_t) {
  return static_cast<std::int64_t>(tableDataArr().size());
}

std::shared_ptr<kit::TableViewCell> DiscoverViewController::cellForRowAtIndexPath(kit::TableView& tableView,
                                                                                  const kit::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<DiscoverCell>(tableView.dequeueReusableCellWithIdentifier(DiscoverCell::kIdentifier));
  // Covers a dequeue that gives nothing or a cell of another class.
  if (!cell) cell = std::make_shared<DiscoverCell>();
  const auto row = static_cast<std::size_t>(indexPath.row);
  // An index outside the list, including a negative one made huge by the cast, leaves the cell
  // unfilled instead of reading past the rows.
  if (row < tableDataArr().size()) cell->setData(*tableDataArr()[row]);
  return cell;
}

std::optional<double> DiscoverViewController::heightForRowAtIndexPath(kit::TableView&, const kit::IndexPath&) {
  return kRowHeight;
}

void DiscoverViewController::pushToWebViewControllerWithWebModel(std::shared_ptr<D3WebModel> model) {
  auto page = std::make_shared<D3WebController>();
  page->setD3WebModel(std::move(model));
  // Outside a navigation controller the page is simply not shown.
  if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}

void DiscoverViewController::didSelectRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (row >= tableDataArr().size()) return;
  const auto& record = *tableDataArr()[row];
  auto model = std::make_shared<D3WebModel>();
  // Only an advert row's url is trimmed; banner and module urls are passed on as they came.
  model->setUrlString(MTDLib::trim(record.url));
  model->setTitleString(record.title);
  model->setShareTitle(record.sharetitle);
  model->setShareImageUrl(record.sharepic);
  model->setShareContent(record.shareinfo);
  pushToWebViewControllerWithWebModel(std::move(model));
}

void DiscoverViewController::discoverHeaderViewToNative(DiscoverHeaderView&, const DiscoverBtnModularModel& module) {
  auto navigation = navigationController();
  if (!navigation) return;
  // nativetype arrives as text, so "2" becomes 2 and opens the trailer page. A number outside 1 to
  // 3 opens nothing.
  switch (kit::intValue(std::string_view(module.nativetype))) {
    case 1: navigation->pushViewController(std::make_shared<MeetMeetingController>(), true); break;
    case 2: navigation->pushViewController(std::make_shared<MovieTrailerController>(), true); break;
    case 3: ContentRoutes::openMallGrid(*navigation); break;
    default: break;
  }
}

// Takes a banner or a module, with the other pointer null; a banner wins if both are given. With
// neither, it logs and opens nothing.
void DiscoverViewController::discoverHeaderViewToHtml(DiscoverHeaderView&, const DiscoverBannerModel* banner,
                                                      const DiscoverBtnModularModel* module) {
  auto model = std::make_shared<D3WebModel>();
  if (banner) {
    model->setUrlString(banner->url);
    // A banner has no name field, so its share title serves as the page title; a module uses its
    // name and passes the share title separately.
    model->setTitleString(banner->sharetitle);
    model->setShareImageUrl(banner->sharepic);
    model->setShareContent(banner->shareinfo);
  } else if (module) {
    model->setUrlString(module->url);
    model->setTitleString(module->name);
    model->setShareTitle(module->sharetitle);
    model->setShareImageUrl(module->sharepic);
    model->setShareContent(module->shareinfo);
  } else {
    for (int i = 0; i < 10; ++i) kit::Log::line("异常数据类型");
    return;
  }
  pushToWebViewControllerWithWebModel(std::move(model));
}
