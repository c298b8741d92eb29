/*
 * Fills and lays out one order's row and passes a tap on its confirm button to a delegate. The
 * constructor builds the subviews once, updateUI copies the order's fields into them, and
 * layoutSubviews places them from the current width. Both updateUI and confirmRecieve read the
 * order from the cell data held by the base class, so the button acts on whichever order the cell
 * carries when it is tapped.
 */
#include "mall/MyOrderCell.h"

#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/WebImage.h"
#include "mall/MallViews.h"
#include "mall/OrderModel.h"
#include "ui/categories/UIColor+MTDLib.h"

MyOrderCell::MyOrderCell() : BaseTableViewCell(kit::TableViewCellStyle::Default, kIdentifier) {
  auto& content = *contentView();
  // Clipping is what hides the confirm button in a short row. Without it the button would still be
  // drawn below the row's edge, over the next one.
  content.setClipsToBounds(true);
  goodsIcon_ = std::make_shared<kit::ImageView>();
  goodsIcon_->setClipsToBounds(true);
  content.addSubview(goodsIcon_);
  goodsName_ = MallViews::addLabel(content, 15, kit::Color::fromRGBA8(51, 51, 51));
  goodsAddress_ = MallViews::addLabel(content, 12, MallViews::kQuietText);
  needIntegration_ = MallViews::addLabel(content, 13, kit::Color::fromRGBA8(232, 68, 56));
  originalPrice_ = MallViews::addLabel(content, 13, MallViews::kQuietText);
  originalPrice_->setTextAlignment(kit::TextAlignment::Right);
  logisticsState_ = MallViews::addLabel(content, 13, MTDLib::colorWithHexString("#84ccc9", 1.0));
  logisticsState_->setTextAlignment(kit::TextAlignment::Right);
  confirmButton_ = std::make_shared<kit::Button>(kit::ButtonType::Custom);
  confirmButton_->setTitle(std::string(kConfirmTitle));
  confirmButton_->setTitleColor(kit::Color::white());
  confirmButton_->titleLabel()->setFont(kit::Font::systemFont(14));
  confirmButton_->setBackgroundColor(MallViews::kActionBlue);
  confirmButton_->setCornerRadius(4);
  // A reused cell keeps its one target; the cell outlives no table that could still tap it.
  confirmButton_->addTarget([this](kit::Control&) { confirmRecieve(); }, kit::ControlEvents::TouchUpInside);
  content.addSubview(confirmButton_);
}

std::shared_ptr<MyOrderCell> MyOrderCell::myOrderCellWithTableView(kit::TableView& tableView) {
  auto cell = tableView.dequeueReusableCell<MyOrderCell>(kIdentifier);
  // An empty reuse queue gives a null cell, so a new one is built and the caller gets a usable
  // cell either way.
  return cell ? cell : std::make_shared<MyOrderCell>();
}

void MyOrderCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  const double w = contentView()->bounds().width();
  goodsIcon_->setFrame(kit::Rect(10, 10, 60, 60));
  // The texts end where the right column starts: at a width of 320 they run from 80 to 220, and
  // price and state from 220 to 310.
  goodsName_->setFrame(kit::Rect(80, 10, w - 180, 20));
  goodsAddress_->setFrame(kit::Rect(80, 33, w - 180, 18));
  needIntegration_->setFrame(kit::Rect(80, 54, w - 180, 18));
  originalPrice_->setFrame(kit::Rect(w - 100, 10, 90, 20));
  logisticsState_->setFrame(kit::Rect(w - 100, 52, 90, 20));
  // Under the 80-point line: only a tall row shows it.
  confirmButton_->setFrame(kit::Rect(w - 100, 85, 90, 30));
}

void MyOrderCell::confirmRecieve() {
  // The pointer form of any_cast gives null, not an exception, when the cell holds no data or
  // another type. A tap then does nothing, as it does once the delegate is gone.
  const auto* order = std::any_cast<std::shared_ptr<OrderModel>>(&cellDataObj());
  auto delegate = delegate_.lock();
  if (!delegate || !order || !*order) return;
  delegate->orderCellConfirmRec(*this, (*order)->uuid);
}

void MyOrderCell::updateUI() {
  const auto* stored = std::any_cast<std::shared_ptr<OrderModel>>(&cellDataObj());
  // Without an order the subviews keep what they showed before.
  if (!stored || !*stored) return;
  const OrderModel& order = **stored;
  kit::setImageWithURL(goodsIcon_, order.smallpic, kit::NamedImage::named("image_holder4"));
  goodsName_->setText(order.name);
  goodsAddress_->setText(order.brief);
  originalPrice_->setText("￥" + order.price);
  logisticsState_->setText(order.state);
  logisticsState_->setTextColor(MTDLib::colorWithHexString("#84ccc9", 1.0));
  needIntegration_->setText(order.point);
  setNeedsLayout();
}
