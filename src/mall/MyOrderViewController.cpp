/*
 * Lists the user's orders under three tabs placed on the shared navigation bar, and opens or
 * confirms single orders. The marked tab decides the type that requestOrders asks for; the reply
 * replaces dataArr_ and reloads the table, which shows each order as a section of its own.
 * viewDidLoad must have created the tabs and marked one before viewWillAppear requests a list. A
 * row's confirm button comes back through orderCellConfirmRec, then an alert, then confirmReceipt,
 * which changes the order in place and reloads.
 */
#include "mall/MyOrderViewController.h"

#include "core/JsonRecord.h"
#include "core/LSUserModel.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"
#include "mall/MallViews.h"
#include "mall/OrderModel.h"
#include "mall/OrderReply.h"
#include "ui/alert/UIViewController+alertView.h"

namespace {

// Gives an empty id when none is stored.
std::string userId() { return kit::UserDefaults::standard().stringForKey("userid").value_or(""); }

}  // namespace

MyOrderViewController::~MyOrderViewController() {
  // The tabs live on the shared bar; they go with the screen that put them there.
  for (const auto& view : {std::static_pointer_cast<kit::View>(btn_), std::static_pointer_cast<kit::View>(btn2_),
                           std::static_pointer_cast<kit::View>(btn3_),
                           std::static_pointer_cast<kit::View>(selectedBtnImg_)}) {
    // The pointers are still null if the view was never loaded.
    if (view) view->removeFromSuperview();
  }
}

void MyOrderViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto self = std::static_pointer_cast<MyOrderViewController>(sharedViewController());
  tableView_ = MallViews::addListTable(*view(), self, self);
  tableView_->registerCellClass<MyOrderCell>(MyOrderCell::kIdentifier);

  const float s = WJUtility::sharedInstance()->autoSizeScaleX();
  const double W = navTitleLabel()->frame().width();
  const double x0 = 105 * s;
  // The tabs share what is left between two equal margins. With a scale of 1 and a title width of
  // 375, x0 is 105 and w is (375 - 210) / 3 = 55, so the tabs start at 105, 160 and 215 and end at
  // 270.
  const double w = (W - 2 * x0) / 3;
  selectedBtnImg_ = std::make_shared<kit::ImageView>();
  selectedBtnImg_->setImage(kit::NamedImage::named("进度条"));
  // The tabs outlive the screen on the shared bar, so their actions hold it weakly.
  std::weak_ptr<MyOrderViewController> weakSelf = self;
  // The helper borrows the local values by reference and is used only within this method. The
  // action inside it outlives the method and therefore copies its weak pointer.
  auto makeTab = [&](const char* title, double x) {
    auto tab = std::make_shared<kit::Button>(kit::Rect(x, 5, w, 40), kit::ButtonType::Custom);
    tab->setTitle(std::string(title));
    tab->setTitleColor(kit::Color::white());
    tab->addTarget(
        weakSelf,
        [weakSelf](kit::Control& sender) {
          if (auto screen = weakSelf.lock()) screen->btnClick(static_cast<kit::Button&>(sender));
        },
        kit::ControlEvents::TouchUpInside);
    return tab;
  };
  btn_ = makeTab(kAllTab, x0);
  btn2_ = makeTab(kGoodsTab, x0 + w);
  btn3_ = makeTab(kCouponTab, x0 + 2 * w);
  if (auto navigation = navigationController()) {
    auto bar = navigation->navigationBar();
    bar->addSubview(selectedBtnImg_);
    bar->addSubview(btn_);
    bar->addSubview(btn2_);
    bar->addSubview(btn3_);
  }
  btn_->setSelected(true);
  // Must be set before moveUnderline, which reads the marked tab's frame, and before
  // viewWillAppear, which asks for its type.
  selectedBtn_ = btn_;
  moveUnderline();
}

void MyOrderViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  setTabControlsHidden(false);
  const std::optional<kit::Value>& query = pageQueryData();
  // While the page data holds "typeButton", the tab it names is picked at each appearance, also
  // after a return from another page. btnClick sends the request itself, so the general one below
  // is skipped.
  if (query && kit::findValue(*query, "typeButton")) {
    const std::string tab = kit::describe(kit::valueForKey(*query, "typeButton"));
    if (tab == kCouponTab) btnClick(*btn3_);
    if (tab == kGoodsTab) btnClick(*btn2_);
    return;
  }
  // The marked tab's orders: the first time "全部", after a return the tab the user left marked.
  requestOrders(typeOfTab(*selectedBtn_));
}

void MyOrderViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  // The bar is shared, so the tabs would otherwise stay visible over the next screen's title.
  // viewWillAppear shows them again.
  setTabControlsHidden(true);
}

void MyOrderViewController::setTabControlsHidden(bool hidden) {
  for (const auto& view : {std::static_pointer_cast<kit::View>(btn_), std::static_pointer_cast<kit::View>(btn2_),
                           std::static_pointer_cast<kit::View>(btn3_),
                           std::static_pointer_cast<kit::View>(selectedBtnImg_)}) {
    if (view) view->setHidden(hidden);
  }
}

void MyOrderViewController::moveUnderline() {
  const kit::Rect tab = selectedBtn_->frame();
  // The line is inset by 5 on both sides and lies just inside the tab's lower edge: a tab at 105,
  // 5 of size 55 by 40 gives a line at 110, 40 that is 45 wide.
  selectedBtnImg_->setFrame(kit::Rect(tab.x() + 5, tab.maxY() - 5, tab.width() - 10, 2));
}

// Goes by the title, so the constants that name the tabs also decide the type sent. A title that
// matches neither constant asks for the full list.
std::string MyOrderViewController::typeOfTab(const kit::Button& tab) {
  const std::string title = tab.currentTitle();
  if (title == kGoodsTab) return "sp";
  if (title == kCouponTab) return "kq";
  return "qb";
}

// A tap on the tab already marked fetches its list again without changing the mark.
void MyOrderViewController::btnClick(kit::Button& sender) {
  requestOrders(typeOfTab(sender));
  if (&sender != selectedBtn_.get()) {
    selectedBtn_->setSelected(false);
    for (const auto& tab : {btn_, btn2_, btn3_}) {
      // The sender arrives as a plain reference; the loop finds the shared pointer that owns it,
      // which selectedBtn_ has to hold.
      if (tab.get() == &sender) selectedBtn_ = tab;
    }
  }
  selectedBtn_->setSelected(true);
  moveUnderline();
}

// The type travels with the callback, so the reply can be compared with the tab marked at the time
// it arrives. On an error the old list stays in place.
void MyOrderViewController::requestOrders(const std::string& type) {
  std::weak_ptr<MyOrderViewController> weak = std::static_pointer_cast<MyOrderViewController>(sharedViewController());
  LSUserModel::sharedModel()->GetOrvelDataMethod(
      "/set/getOrder", kit::Value{{"id", userId()}, {"type", type}},
      [weak, type](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
                   const std::shared_ptr<kit::HttpRequest>&) {
        auto self = weak.lock();
        if (!self) return;
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        // A tab tapped while this reply was on its way has its own request: this list is stale.
        if (type != typeOfTab(*self->selectedBtn_)) return;
        kit::StatusOverlay::dismiss();
        self->dataArr_ = JsonRecord::makeArray<OrderModel>(kit::valueForKey(reply, "allRecord"));
        self->tableView_->reloadData();
      });
}

// One section per order, so indexPath.section is the index into dataArr_ throughout. Before the
// first reply there is no array and the table is empty.
std::int64_t MyOrderViewController::numberOfSectionsInTableView(kit::TableView&) {
  return dataArr_ ? static_cast<std::int64_t>(dataArr_->size()) : 0;
}

std::int64_t MyOrderViewController::numberOfRowsInSection(kit::TableView&, std::int64_t) { return 1; }

std::shared_ptr<kit::TableViewCell> MyOrderViewController::cellForRowAtIndexPath(kit::TableView& tableView,
                                                                                 const kit::IndexPath& indexPath) {
  auto cell = MyOrderCell::myOrderCellWithTableView(tableView);
  cell->setDelegate(std::static_pointer_cast<MyOrderViewController>(sharedViewController()));
  // The table may ask for a section beyond a list that has since been replaced, so the index is
  // checked before it is used.
  if (dataArr_ && indexPath.section < static_cast<std::int64_t>(dataArr_->size())) {
    cell->setCellDataObj((*dataArr_)[static_cast<std::size_t>(indexPath.section)]);
  }
  return cell;
}

std::optional<double> MyOrderViewController::heightForRowAtIndexPath(kit::TableView&, const kit::IndexPath& indexPath) {
  if (!dataArr_ || indexPath.section >= static_cast<std::int64_t>(dataArr_->size())) return kRowHeight;
  // The height follows the order's state, and it is the taller row that uncovers the confirm
  // button. A changed state therefore needs a reload to show.
  return (*dataArr_)[static_cast<std::size_t>(indexPath.section)]->state == OrderModel::kShipped ? kShippedRowHeight
                                                                                                 : kRowHeight;
}

std::optional<double> MyOrderViewController::heightForHeaderInSection(kit::TableView&, std::int64_t) { return 0.1; }

void MyOrderViewController::orderCellConfirmRec(MyOrderCell& cell, const std::string&) {
  const auto* order = std::any_cast<std::shared_ptr<OrderModel>>(&cell.cellDataObj());
  if (!order || !*order) return;
  std::weak_ptr<MyOrderViewController> weak = std::static_pointer_cast<MyOrderViewController>(sharedViewController());
  // The order is held by the alert's action, not looked up again through the cell. The cell may be
  // reused for another row while the alert is open, and the confirmation must still go to the
  // order that was tapped.
  std::shared_ptr<OrderModel> model = *order;
  alertView::showAlertWithBackgroundColor(
      *this, kit::Color::white(), "确认已收到商品", std::string("取消"), std::string("确定"),
      [weak] {
        if (auto self = weak.lock()) alertView::hideAlert(*self);
      },
      [weak, model] {
        if (auto self = weak.lock()) self->confirmReceipt(model);
      },
      kit::Rect());
}

void MyOrderViewController::confirmReceipt(const std::shared_ptr<OrderModel>& order) {
  // The alert stays up while the request runs; a second "确定" would only send it again.
  if (confirming_) return;
  confirming_ = true;
  std::weak_ptr<MyOrderViewController> weak = std::static_pointer_cast<MyOrderViewController>(sharedViewController());
  const bool sent = OrderReply::confirmReceipt(
      order->uuid, weak,
      [weak] {
        if (auto self = weak.lock()) self->confirming_ = false;
      },
      [weak, order] {
        // Changes the object the list shares, so the reload gives the row its short height and the
        // button disappears without a new fetch. If the list was fetched again meanwhile, this
        // object may no longer be in it and the fetched state stays.
        order->state = OrderModel::kReceived;
        if (auto self = weak.lock()) self->tableView_->reloadData();
      });
  // Offline nothing is sent and no reply will come.
  if (!sent) confirming_ = false;
}

void MyOrderViewController::didSelectRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (!dataArr_ || indexPath.section >= static_cast<std::int64_t>(dataArr_->size())) return;
  openOrder((*dataArr_)[static_cast<std::size_t>(indexPath.section)]);
}

// Fetches the details first and opens the page only with a complete record. The callback keeps
// just the uuid, so it does not depend on this screen still existing.
void MyOrderViewController::openOrder(const std::shared_ptr<OrderModel>& order) {
  const std::string uuid = order->uuid;
  LSUserModel::sharedModel()->GetOrvelDataMethod(
      "/set/orderDetail", kit::Value{{"uuid", uuid}},
      [uuid](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
             const std::shared_ptr<kit::HttpRequest>&) {
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        const kit::Value* record = kit::findValue(reply, "allRecord");
        // The detail page fills its model from this record, so a missing one or a value that is
        // not an object is treated as a failure even though the request itself succeeded.
        if (!record || !record->is_object()) {
          // Nothing to show: say why instead of opening an empty page.
          const kit::Value* comment = kit::findValue(reply, "comment");
          kit::StatusOverlay::showErrorWithStatus(comment ? kit::describe(*comment) : "订单详情获取失败");
          return;
        }
        kit::StatusOverlay::dismiss();
        // The uuid goes along separately because the detail page reads it from the page data when
        // it confirms receipt.
        WJUtility::sharedInstance()->pushControllerWithIdentifier("MyOrderDetailViewController",
                                                                  kit::Value{{"model", *record}, {"uuid", uuid}});
      });
}

void MyOrderViewController::backAction(kit::Responder* sender) {
  // A screen opened with page data leads to "MineViewController" instead of taking the usual way
  // back.
  if (pageQueryData()) {
    WJUtility::sharedInstance()->pushControllerWithIdentifier("MineViewController", std::nullopt);
    return;
  }
  BaseViewController::backAction(sender);
}
