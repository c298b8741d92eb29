/*
 * Shows one redeemed order, from the record passed in the page data, in whichever of four prebuilt
 * layouts fits its type and state. viewDidLoad builds the layouts and fills the model before it
 * calls updateUI, which needs both. updateUI writes the order into the blocks of all the layouts,
 * shown or not, and then fits the receiver's panel to the address. Confirming receipt goes from
 * the button through an alert to a request, and success greys the button out; confirming_ keeps a
 * second request from starting while one is running.
 */
#include "mall/MyOrderDetailViewController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/JsonRecord.h"
#include "core/LSUserModel.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TextView.h"
#include "kit/ui/WebImage.h"
#include "mall/MallViews.h"
#include "mall/OrderDetailModel.h"
#include "mall/OrderReply.h"
#include "ui/alert/UIViewController+alertView.h"
#include "ui/categories/UIColor+MTDLib.h"

namespace {

const kit::Color kText = kit::Color::fromRGBA8(51, 51, 51);
const kit::Color kGrey = MallViews::kQuietText;

// The new label is added to its parent before it is returned, so callers may drop the result for a
// fixed caption and keep it only for text that is filled in later.
std::shared_ptr<kit::Label> addLabel(kit::View& parent, const kit::Rect& frame, const std::string& text, double size,
                                     kit::Color color) {
  auto label = std::make_shared<kit::Label>(frame);
  label->setText(text);
  label->setFont(kit::Font::systemFont(size));
  label->setTextColor(color);
  parent.addSubview(label);
  return label;
}

// A caption with its value label beside it; the value label is returned.
std::shared_ptr<kit::Label> addRow(kit::View& parent, double y, const std::string& caption) {
  // The parent needs its final width by now, because the value's width is worked out once. At 320
  // the value runs from 95 to 305, which leaves the same 15 points free as on the left.
  const double w = parent.bounds().width();
  addLabel(parent, kit::Rect(15, y, 80, 22), caption, 14, kGrey);
  auto value = addLabel(parent, kit::Rect(95, y, w - 110, 22), "", 14, kText);
  return value;
}

// The model holds its codes as text, so the layout and state checks convert them here before
// comparing.
long long number(const std::string& text) { return kit::intValue(std::string_view(text)); }

constexpr const char* kEverywhere = "全国通用";

// "北京#上海" reads "限北京、上海"; a coupon without cities is good everywhere.
std::string rangeText(const std::string& effectivearea) {
  std::string cities;
  std::size_t start = 0;
  while (start <= effectivearea.size()) {
    // After the last '#' find returns npos, which the clamp turns into the end of the text. The
    // last city is thus taken like the others, and start then lands one past the size, which ends
    // the loop.
    const std::size_t end = std::min(effectivearea.find('#', start), effectivearea.size());
    // Empty pieces are skipped, so "#北京##" still gives "限北京". Splitting on a single byte cannot
    // cut a Chinese character, since no byte of a multi-byte UTF-8 character equals '#'.
    if (end > start) cities += (cities.empty() ? "" : "、") + effectivearea.substr(start, end - start);
    start = end + 1;
  }
  return cities.empty() ? kEverywhere : "限" + cities;
}

}  // namespace

// A type of 0 means a coupon, and a nonzero sfgq then picks the expired layout. For goods, state 1
// alone gives the layout with the receipt button; the other states share the plain one.
int MyOrderDetailViewController::layoutIndex(const OrderDetailModel& model) {
  if (number(model.type) == 0) return number(model.sfgq) != 0 ? kExpiredCouponLayout : kCouponLayout;
  return number(model.state) == 1 ? kShippedLayout : kGoodsLayout;
}

void MyOrderDetailViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText("兑换详情");
  loadLayouts();
  // The model exists even when the page data has no "model" entry, because updateUI dereferences
  // it unchecked. The fields then keep the values of a new model.
  orderDetailModel_ = std::make_shared<OrderDetailModel>();
  if (const auto& query = pageQueryData()) {
    if (const kit::Value* model = kit::findValue(*query, "model")) JsonRecord::fill(*orderDetailModel_, *model);
  }
  updateUI();
}

void MyOrderDetailViewController::loadLayouts() {
  coupons_[0].goodsTop = coupons_[1].goodsTop = 10;
  // The order must match the Layout enum, since updateUI uses layoutIndex as a subscript here. The
  // coupon blocks are crossed on purpose of the outlets' numbering: the valid coupon takes
  // coupons_[1] with goods_[0], the expired one coupons_[0] with goods_[1]. Any code that pairs
  // the two arrays has to keep to this.
  views_ = {makeCouponLayout(coupons_[1], goods_[0], MTDLib::colorWithHexString("e84438", 1.0)),
            makeCouponLayout(coupons_[0], goods_[1], MallViews::kQuietText),
            makeGoodsLayout(goods_[2], deliveries_[0], true), makeGoodsLayout(goods_[3], deliveries_[1], false)};
}

// Stacks three blocks: the coloured ticket from 10 to 120, the rules panel from 130 to 240 and the
// goods block from 250. The labels stay empty until updateUI fills them.
std::shared_ptr<kit::View> MyOrderDetailViewController::makeCouponLayout(CouponBlock& coupon, GoodsBlock& goods,
                                                                         kit::Color panelColor) {
  const kit::Rect bounds = view()->bounds();
  const double w = bounds.width();
  auto layout = std::make_shared<kit::View>(bounds);
  layout->setBackgroundColor(kit::Color::fromRGBA8(245, 245, 245));

  auto ticket = std::make_shared<kit::View>(kit::Rect(10, 10, w - 20, 110));
  ticket->setBackgroundColor(panelColor);
  ticket->setCornerRadius(6);
  layout->addSubview(ticket);
  coupon.money = addLabel(*ticket, kit::Rect(10, 20, 100, 40), "", 28, kit::Color::white());
  coupon.name = addLabel(*ticket, kit::Rect(120, 12, w - 150, 22), "", 16, kit::Color::white());
  coupon.content = addLabel(*ticket, kit::Rect(120, 36, w - 150, 18), "", 12, kit::Color::white());
  addLabel(*ticket, kit::Rect(120, 58, 60, 18), "有效期至", 12, kit::Color::white());
  coupon.dateUntil = addLabel(*ticket, kit::Rect(180, 58, w - 210, 18), "", 12, kit::Color::white());
  coupon.city = addLabel(*ticket, kit::Rect(10, 80, w - 140, 20), kEverywhere, 12, kit::Color::white());
  coupon.openBtn = std::make_shared<kit::Button>(kit::Rect(w - 120, 78, 90, 26), kit::ButtonType::Custom);
  // The normal title belongs to the open panel and the selected one to the folded panel, so the
  // button's selected state doubles as the folded flag that kjOpenBtnClick reads.
  coupon.openBtn->setTitle(std::string("使用规则 ▲"));
  coupon.openBtn->setTitle(std::string("使用规则 ▼"), kit::ControlState::Selected);
  coupon.openBtn->setTitleColor(kit::Color::white());
  coupon.openBtn->titleLabel()->setFont(kit::Font::systemFont(12));
  // The screen owns the button through its coupon block, and the button keeps this action. A
  // shared pointer in the action would close that circle and the screen would never be freed.
  std::weak_ptr<MyOrderDetailViewController> weak =
      std::static_pointer_cast<MyOrderDetailViewController>(sharedViewController());
  coupon.openBtn->addTarget(
      weak,
      [weak](kit::Control& sender) {
        if (auto self = weak.lock()) self->kjOpenBtnClick(static_cast<kit::Button&>(sender));
      },
      kit::ControlEvents::TouchUpInside);
  ticket->addSubview(coupon.openBtn);

  coupon.view = std::make_shared<kit::View>(kit::Rect(10, 130, w - 20, 110));
  coupon.view->setBackgroundColor(kit::Color::white());
  layout->addSubview(coupon.view);
  addLabel(*coupon.view, kit::Rect(10, 6, 200, 20), "使用规则", 14, kText);
  coupon.rule = std::make_shared<kit::TextView>(kit::Rect(5, 28, w - 30, 78));
  coupon.rule->setEditable(false);
  coupon.rule->setUserInteractionEnabled(false);
  coupon.rule->setFont(kit::Font::systemFont(12));
  coupon.rule->setTextColor(kGrey);
  coupon.view->addSubview(coupon.rule);

  // The top of 0 is only a start value; placeGoodsUnderPanel sets the real one at the end.
  goods.view = std::make_shared<kit::View>(kit::Rect(10, 0, w - 20, 130));
  goods.view->setBackgroundColor(kit::Color::white());
  layout->addSubview(goods.view);
  goods.icon = std::make_shared<kit::ImageView>(kit::Rect(10, 10, 70, 70));
  goods.icon->setClipsToBounds(true);
  goods.view->addSubview(goods.icon);
  goods.name = addLabel(*goods.view, kit::Rect(90, 10, w - 120, 20), "", 15, kText);
  goods.content = addLabel(*goods.view, kit::Rect(90, 34, w - 120, 18), "", 12, kGrey);
  addLabel(*goods.view, kit::Rect(90, 58, 40, 18), "积分", 12, kGrey);
  goods.integral = addLabel(*goods.view, kit::Rect(130, 58, 80, 18), "", 13, kit::Color::fromRGBA8(232, 68, 56));
  addLabel(*goods.view, kit::Rect(210, 58, 40, 18), "价值", 12, kGrey);
  goods.price = addLabel(*goods.view, kit::Rect(250, 58, w - 280, 18), "", 13, kText);
  addLabel(*goods.view, kit::Rect(10, 95, 80, 22), "兑换时间", 13, kGrey);
  goods.exchangeTime = addLabel(*goods.view, kit::Rect(90, 95, w - 120, 22), "", 13, kText);
  placeGoodsUnderPanel(coupon, goods);
  return layout;
}

// Moves only the top of the goods block. The panel ends at 240, so a goodsTop of 10 puts the goods
// at 250. Both views must have been created before the call.
void MyOrderDetailViewController::placeGoodsUnderPanel(CouponBlock& coupon, GoodsBlock& goods) {
  const kit::Rect panel = coupon.view->frame();
  kit::Rect frame = goods.view->frame();
  goods.view->setFrame(kit::Rect(frame.x(), panel.maxY() + coupon.goodsTop, frame.width(), frame.height()));
}

// Builds the goods, shipping and receiver panels from top to bottom. With withConfirm it adds the
// delivery method, the waybill and the receipt button; without it those two labels stay null,
// which updateUI has to check.
std::shared_ptr<kit::View> MyOrderDetailViewController::makeGoodsLayout(GoodsBlock& goods, DeliveryBlock& delivery,
                                                                        bool withConfirm) {
  const kit::Rect bounds = view()->bounds();
  const double w = bounds.width();
  auto layout = std::make_shared<kit::View>(bounds);
  layout->setBackgroundColor(kit::Color::fromRGBA8(245, 245, 245));

  goods.view = std::make_shared<kit::View>(kit::Rect(0, 10, w, 130));
  goods.view->setBackgroundColor(kit::Color::white());
  layout->addSubview(goods.view);
  goods.icon = std::make_shared<kit::ImageView>(kit::Rect(15, 10, 70, 70));
  goods.icon->setClipsToBounds(true);
  goods.view->addSubview(goods.icon);
  goods.name = addLabel(*goods.view, kit::Rect(95, 10, w - 110, 20), "", 15, kText);
  goods.content = addLabel(*goods.view, kit::Rect(95, 34, w - 110, 18), "", 12, kGrey);
  addLabel(*goods.view, kit::Rect(95, 58, 40, 18), "积分", 12, kGrey);
  goods.integral = addLabel(*goods.view, kit::Rect(135, 58, 80, 18), "", 13, kit::Color::fromRGBA8(232, 68, 56));
  addLabel(*goods.view, kit::Rect(215, 58, 40, 18), "价值", 12, kGrey);
  goods.price = addLabel(*goods.view, kit::Rect(255, 58, w - 270, 18), "", 13, kText);
  goods.exchangeTime = addRow(*goods.view, 95, "兑换时间");

  // Rows are 22 high and 30 apart with 7 points above and below: three rows need 7 + 60 + 22 + 7 =
  // 96, a single one 7 + 22 + 7 = 36.
  auto shipping = std::make_shared<kit::View>(kit::Rect(0, 150, w, withConfirm ? 96 : 36));
  shipping->setBackgroundColor(kit::Color::white());
  layout->addSubview(shipping);
  double y = 7;
  if (withConfirm) {
    delivery.method = addRow(*shipping, y, "配送方式");
    delivery.wayBill = addRow(*shipping, y += 30, "运单号");
    y += 30;
  }
  delivery.time = addRow(*shipping, y, "发货时间");

  auto receiver = std::make_shared<kit::View>(kit::Rect(0, shipping->frame().maxY() + 10, w, 96));
  receiver->setBackgroundColor(kit::Color::white());
  layout->addSubview(receiver);
  // Kept because fitAddress resizes this panel once the address is known.
  delivery.receiver = receiver;
  delivery.person = addRow(*receiver, 7, "收货人");
  delivery.phone = addRow(*receiver, 37, "联系电话");
  delivery.address = addRow(*receiver, 67, "收货地址");
  // Zero lifts the line limit, so that fitAddress can measure the wrapped height.
  delivery.address->setNumberOfLines(0);

  if (withConfirm) {
    // There is one confirmBtn_ for the whole screen, set by the single call that passes
    // withConfirm as true. showReceived uses it without a check and so relies on loadLayouts
    // having run.
    confirmBtn_ = std::make_shared<kit::Button>(kit::Rect(15, receiver->frame().maxY() + 30, w - 30, 44),
                                                kit::ButtonType::Custom);
    confirmBtn_->setTitle(std::string("确认收货"));
    confirmBtn_->setTitleColor(kit::Color::white());
    confirmBtn_->setBackgroundColor(MallViews::kActionBlue);
    confirmBtn_->setCornerRadius(4);
    std::weak_ptr<MyOrderDetailViewController> weak =
        std::static_pointer_cast<MyOrderDetailViewController>(sharedViewController());
    confirmBtn_->addTarget(
        weak,
        [weak](kit::Control& sender) {
          if (auto self = weak.lock()) self->confirmRecBtnClick(static_cast<kit::Button&>(sender));
        },
        kit::ControlEvents::TouchUpInside);
    layout->addSubview(confirmBtn_);
  }
  return layout;
}

void MyOrderDetailViewController::updateUI() {
  const OrderDetailModel& model = *orderDetailModel_;
  // The chosen layout becomes the screen's root view. The layouts take their size from the root
  // view's bounds, so they are built before this replacement.
  setView(views_[static_cast<std::size_t>(layoutIndex(model))]);
  for (auto& coupon : coupons_) {
    coupon.money->setText("￥" + model.price);
    coupon.name->setText(model.name);
    coupon.content->setText(model.brief);
    coupon.dateUntil->setText(model.validityperiod);
    coupon.rule->setText(model.exchange);
    coupon.city->setText(rangeText(model.effectivearea));
  }
  for (auto& goods : goods_) {
    kit::setImageWithURL(goods.icon, model.smallpic, kit::NamedImage::named("image_holder4"));
    goods.name->setText(model.name);
    goods.content->setText(model.brief);
    goods.integral->setText(model.point);
    goods.price->setText(model.price);
    goods.exchangeTime->setText(model.createtime);
  }
  for (auto& delivery : deliveries_) {
    // Null in the layout built without the confirm button.
    if (delivery.method) delivery.method->setText(model.fahuofangshi);
    if (delivery.wayBill) delivery.wayBill->setText(model.yundanhao);
    delivery.time->setText(model.updatetime);
    delivery.person->setText(model.personname);
    delivery.address->setText(model.address);
    delivery.phone->setText(model.mobile);
    // Must follow the address text, which it measures.
    fitAddress(delivery);
  }
  coupons_[0].city->setHidden(number(model.type) != 0);
  if (number(model.state) == 2) showReceived();
}

// Measures the address at its fixed width, never below one row, then resizes the panel around it.
// The label starts at 67, so one row gives 67 + 22 + 7 = 96, the height the panel was built with,
// and a text 40 high gives 114.
void MyOrderDetailViewController::fitAddress(DeliveryBlock& delivery) {
  constexpr double kRowHeight = 22, kBottomGap = 7, kButtonGap = 30;
  const kit::Rect line = delivery.address->frame();
  const double height = std::max(kRowHeight, std::ceil(delivery.address->sizeThatFits({line.width(), 0}).height));
  delivery.address->setFrame(kit::Rect(line.x(), line.y(), line.width(), height));
  const kit::Rect panel = delivery.receiver->frame();
  delivery.receiver->setFrame(kit::Rect(panel.x(), panel.y(), panel.width(), line.y() + height + kBottomGap));
  // Both delivery blocks come through here but the button lies in just one layout. Comparing the
  // parents keeps the other block's panel from moving it.
  if (confirmBtn_ && confirmBtn_->superviewPtr() == delivery.receiver->superviewPtr()) {
    const kit::Rect button = confirmBtn_->frame();
    confirmBtn_->setFrame(kit::Rect(button.x(), delivery.receiver->frame().maxY() + kButtonGap, button.width(),
                                    button.height()));
  }
}

// The grey colour and the new title are set for the disabled state, so they take effect together
// with the disabling, which also ends further taps.
void MyOrderDetailViewController::showReceived() {
  confirmBtn_->setEnabled(false);
  confirmBtn_->setTitleColor(kit::Color::fromRGBA8(153, 153, 153), kit::ControlState::Disabled);
  confirmBtn_->setTitle(std::string(kReceivedTitle), kit::ControlState::Disabled);
  confirmBtn_->setBackgroundColor(kit::Color::fromRGBA8(221, 221, 221));
}

// Flips the button and applies the result to both coupon layouts, of which at most one is on
// screen.
void MyOrderDetailViewController::kjOpenBtnClick(kit::Button& sender) {
  sender.setSelected(!sender.isSelected());
  const bool hidden = sender.isSelected();
  for (std::size_t i = 0; i < coupons_.size(); ++i) {
    CouponBlock& coupon = coupons_[i];
    coupon.view->setHidden(hidden);
    // Folding takes away the panel's height and the gap above it: 10 - (110 + 10) = -110. The
    // panel still ends at 240 while hidden, so the goods move up to 130, exactly where its top
    // was. Opening returns to the fixed 10.
    coupon.goodsTop = hidden ? coupon.goodsTop - (coupon.view->frame().height() + 10) : 10;
    // The same crossing of coupon and goods blocks as in loadLayouts.
    placeGoodsUnderPanel(coupon, goods_[i == 0 ? 1 : 0]);
  }
}

// Only asks; the request starts from the "确定" action. Both actions hold the screen weakly, so an
// answer given after it is gone has no effect.
void MyOrderDetailViewController::confirmRecBtnClick(kit::Button&) {
  std::weak_ptr<MyOrderDetailViewController> weak =
      std::static_pointer_cast<MyOrderDetailViewController>(sharedViewController());
  alertView::showAlertWithBackgroundColor(
      *this, kit::Color::white(), "确认已收到商品", std::string("取消"), std::string("确定"),
      [weak] {
        if (auto self = weak.lock()) alertView::hideAlert(*self);
      },
      [weak] {
        if (auto self = weak.lock()) self->confirmReceipt();
      },
      kit::Rect());
}

// Sends the uuid from the page data, not one from the model. The flag is raised before the
// request, so a repeated "确定" returns at once.
void MyOrderDetailViewController::confirmReceipt() {
  if (confirming_) return;
  confirming_ = true;
  const std::string uuid =
      pageQueryData() ? kit::describe(kit::valueForKey(*pageQueryData(), "uuid")) : std::string();
  std::weak_ptr<MyOrderDetailViewController> weak =
      std::static_pointer_cast<MyOrderDetailViewController>(sharedViewController());
  // The first callback lowers the flag so that another attempt is possible, and the second marks
  // the order as received.
  const bool sent = OrderReply::confirmReceipt(
      uuid, weak,
      [weak] {
        if (auto self = weak.lock()) self->confirming_ = false;
      },
      [weak] {
        if (auto self = weak.lock()) self->showReceived();
      });
  // When nothing was sent no callback will lower the flag, and leaving it up would block later
  // attempts.
  if (!sent) confirming_ = false;
}
