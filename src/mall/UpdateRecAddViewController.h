#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/TextField.h"
#include "mall/AreaSlectPickerView.h"
#include "ui/base/BaseTableViewController.h"

namespace kit {
class Button;
class TableViewCell;
}  // namespace kit

class AddressModel;

// The address form: recipient, mobile, telephone, e-mail, area and street in one section; when it
// edits an address (query "addressModel": the address as the book lists it) two more sections
// make it the default or delete it. The area comes from the area picker. "保存" checks the fields
// in order and sends the whole address; a request under way makes further saves and deletes wait
// for its reply.
class UpdateRecAddViewController : public BaseTableViewController,
                                   public AreaSlectPickerDelegate,
                                   public kit::TextFieldDelegate {
 public:
  static constexpr const char* kIdentifier = "UpdateRecAddViewController";
  static constexpr const char* kDefaultTitle = "设为默认地址";
  static constexpr const char* kDeleteTitle = "删除地址";
  static constexpr const char* kAreaTitle = "选择地点";
  // The six fields are tagged in order from here (recipient 611 … street 616).
  static constexpr int kFirstFieldTag = 611;

  // The first failing check's text, or empty when the fields may be sent.
  static std::string checkFields(const std::string& person, const std::string& phone, const std::string& email,
                                 const std::string& area, const std::string& street);

  const std::shared_ptr<kit::TextField>& recPerson() const { return recPerson_; }
  const std::shared_ptr<kit::TextField>& phoneNum() const { return phoneNum_; }
  const std::shared_ptr<kit::TextField>& telephoneNum() const { return telephoneNum_; }
  const std::shared_ptr<kit::TextField>& eMail() const { return eMail_; }
  const std::shared_ptr<kit::TextField>& province() const { return province_; }
  const std::shared_ptr<kit::TextField>& detailAddress() const { return detailAddress_; }
  const std::shared_ptr<AddressModel>& addressModel() const { return addressModel_; }
  const std::shared_ptr<AreaSlectPickerView>& areaPikcer() const { return areaPikcer_; }
  const std::vector<std::string>& arr_select() const { return arrSelect_; }
  bool isEditMode() const { return pageQueryData().has_value(); }

  void viewDidLoad() override;
  void rightAction(kit::Responder* sender) override;
  void provinceBtnAction();
  void setDefaultAddress();
  void deleteAddress();
  void confirmSelected(const std::string& result) override;
  bool textFieldShouldReturn(kit::TextField& field) override;

  std::int64_t numberOfSectionsInTableView(kit::TableView& tableView) override;
  std::int64_t numberOfRowsInSection(kit::TableView& tableView, std::int64_t section) override;
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tableView,
                                                            const kit::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) override;
  std::optional<double> heightForHeaderInSection(kit::TableView& tableView, std::int64_t section) override;
  std::optional<double> heightForFooterInSection(kit::TableView& tableView, std::int64_t section) override;
  void didSelectRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) override;
  void scrollViewWillBeginDecelerating(kit::ScrollView& scrollView) override;

 private:
  // Sends one of the form's requests unless one is under way; `done` runs for an accepted reply.
  void send(const std::string& path, kit::Value params, const std::string& successText, bool popWhenDone);
  void endEditing();

  std::shared_ptr<kit::TextField> recPerson_, phoneNum_, telephoneNum_, eMail_, province_, detailAddress_;
  std::vector<std::shared_ptr<kit::TableViewCell>> fieldCells_;
  std::shared_ptr<kit::TableViewCell> defaultCell_, deleteCell_;
  std::shared_ptr<AddressModel> addressModel_;
  std::shared_ptr<AreaSlectPickerView> areaPikcer_;
  std::vector<std::string> arrSelect_;
  bool busy_ = false;
};
