#pragma once

#include <memory>

#include "ui/base/BaseTableViewCell.h"

namespace kit {
class Button;
class Label;
class TableView;
}  // namespace kit

class AddressCell;
class AddressModel;

// Hears the select button of an address row (choose mode).
class AddressCellDelegate {
 public:
  virtual ~AddressCellDelegate() = default;
  virtual void addressCellDelegateWithAdressCell(AddressCell& cell, const std::shared_ptr<AddressModel>& model) = 0;
};

// The row of one address: recipient, phone, the area and street, the default mark, and the select
// button that only the choose mode shows.
class AddressCell : public BaseTableViewCell {
 public:
  static constexpr const char* kIdentifier = "AddressCell";
  static constexpr const char* kDefaultMark = "[默认]";

  AddressCell();
  static std::shared_ptr<AddressCell> addressCellWithTableView(kit::TableView& tableView);

  const std::shared_ptr<kit::Label>& recPerName() const { return recPerName_; }
  const std::shared_ptr<kit::Label>& recPerPhone() const { return recPerPhone_; }
  const std::shared_ptr<kit::Label>& recAddress() const { return recAddress_; }
  const std::shared_ptr<kit::Label>& isDefault() const { return isDefault_; }
  const std::shared_ptr<kit::Button>& selectBtn2() const { return selectBtn2_; }
  const std::shared_ptr<AddressModel>& model() const { return model_; }
  void setDelegate(std::weak_ptr<AddressCellDelegate> delegate) { delegate_ = std::move(delegate); }

  void selectAddress();
  void updateUI() override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<kit::Label> recPerName_;
  std::shared_ptr<kit::Label> recPerPhone_;
  std::shared_ptr<kit::Label> recAddress_;
  std::shared_ptr<kit::Label> isDefault_;
  std::shared_ptr<kit::Button> selectBtn2_;
  std::shared_ptr<AddressModel> model_;
  std::weak_ptr<AddressCellDelegate> delegate_;
};
