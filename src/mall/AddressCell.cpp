/*
 * Shows one address as a table row and reports taps on its select button. A screen gets a cell
 * from addressCellWithTableView, and updateUI then copies the model from the cell's data object
 * into the labels and the button. The layout depends on whether the button is hidden and on how
 * wide the name is.
 */
#include "mall/AddressCell.h"

#include <algorithm>

#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "mall/AddressModel.h"
#include "mall/MallViews.h"
#include "ui/categories/UIColor+MTDLib.h"

AddressCell::AddressCell() : BaseTableViewCell(kit::TableViewCellStyle::Default, kIdentifier) {
  auto& content = *contentView();
  recPerName_ = MallViews::addLabel(content, 15, kit::Color::fromRGBA8(51, 51, 51));
  recPerPhone_ = MallViews::addLabel(content, 15, kit::Color::fromRGBA8(51, 51, 51));
  recPerPhone_->setTextAlignment(kit::TextAlignment::Right);
  recAddress_ = MallViews::addLabel(content, 13, kit::Color::fromRGBA8(102, 102, 102));
  recAddress_->setNumberOfLines(2);
  isDefault_ = MallViews::addLabel(content, 13, MTDLib::colorWithHexString("e84438", 1.0));
  isDefault_->setText(kDefaultMark);
  selectBtn2_ = std::make_shared<kit::Button>(kit::ButtonType::Custom);
  selectBtn2_->setImage(kit::NamedImage::named("收货地址-未选"));
  selectBtn2_->setImage(kit::NamedImage::named("收货地址-选中"), kit::ControlState::Selected);
  // The cell owns the button, so holding a shared pointer to the cell here would make a cycle.
  selectBtn2_->addTarget([this](kit::Control&) { selectAddress(); }, kit::ControlEvents::TouchUpInside);
  selectBtn2_->setHidden(true);
  content.addSubview(selectBtn2_);
}

std::shared_ptr<AddressCell> AddressCell::addressCellWithTableView(kit::TableView& tableView) {
  auto cell = tableView.dequeueReusableCell<AddressCell>(kIdentifier);
  // A reused cell is handed out without being cleared here; updateUI replaces its contents.
  return cell ? cell : std::make_shared<AddressCell>();
}

void AddressCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  const double w = contentView()->bounds().width();
  // The select button takes the left edge; the texts move over only while it shows.
  const double left = selectBtn2_->isHidden() ? 15 : 50;
  selectBtn2_->setFrame(kit::Rect(5, 22, 40, 40));
  recPerName_->setFrame(kit::Rect(left, 10, 150, 22));
  // The default mark follows the name's words: at a fixed x past the name's box it ran into the
  // right-aligned phone number on a narrow phone, the more so beside the select button.
  const double nameWidth = std::min(150.0, recPerName_->sizeThatFits({150, 22}).width);
  // A name 48 wide puts the mark at 15 + 48 + 8 = 71, or at 106 beside the select button. Long
  // names count as 150 at most.
  isDefault_->setFrame(kit::Rect(left + nameWidth + 8, 10, 50, 22));
  recPerPhone_->setFrame(kit::Rect(w - 135, 10, 120, 22));
  // At a width of 320 this leaves 290 for the address, or 255 beside the select button.
  recAddress_->setFrame(kit::Rect(left, 38, w - left - 15, 40));
}

void AddressCell::selectAddress() {
  if (!model_) return;
  // The model takes the button's state before the delegate is called, so the delegate reads the
  // two in agreement.
  model_->isSelected = selectBtn2_->isSelected();
  if (auto delegate = delegate_.lock()) delegate->addressCellDelegateWithAdressCell(*this, model_);
}

void AddressCell::updateUI() {
  // The pointer form of any_cast gives null instead of throwing when the data object holds another
  // type. Only exactly this shared_ptr type matches, not one to a base class.
  const auto* stored = std::any_cast<std::shared_ptr<AddressModel>>(&cellDataObj());
  model_ = stored ? *stored : nullptr;
  if (!model_) return;
  recPerName_->setText(model_->name);
  recPerPhone_->setText(model_->mobile);
  // An empty city is left out together with its space, so the text never has a double gap.
  recAddress_->setText(model_->city.empty() ? model_->province + " " + model_->address
                                            : model_->province + " " + model_->city + " " + model_->address);
  isDefault_->setHidden(kit::intValue(std::string_view(model_->type)) == 0);
  selectBtn2_->setSelected(model_->isSelected);
  // The mark's position follows the name's width, so a new name needs a new layout.
  setNeedsLayout();
}
