#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "kit/ui/TableView.h"
#include "mall/AddressCell.h"
#include "ui/base/BaseViewController.h"

class AddressModel;
class MyRecAddViewCtroller;

// Receives the address chosen in choose mode.
class MyRecAddViewCtrollerDelegate {
 public:
  virtual ~MyRecAddViewCtrollerDelegate() = default;
  virtual void myRecAddViewCtrollerDelegate(MyRecAddViewCtroller& screen,
                                            const std::shared_ptr<AddressModel>& model) = 0;
};

// The address book ("我的地址"): the user's delivery addresses, fetched on every appearance, one
// per section, the default one marked. A row opens the address form; "添加" on the bar a new one.
// In choose mode (the caller sets isChooseAddress and the delegate before pushing it) every row
// shows a select button that hands its address to the delegate and goes back.
class MyRecAddViewCtroller : public BaseViewController,
                             public kit::TableViewDataSource,
                             public kit::TableViewDelegate,
                             public AddressCellDelegate {
 public:
  static constexpr const char* kIdentifier = "MyRecAddViewCtroller";
  static constexpr double kRowHeight = 85;
  static constexpr int kAddTag = 601;  // the bar's "添加" button

  bool isChooseAddress() const { return isChooseAddress_; }
  void setIsChooseAddress(bool choose) { isChooseAddress_ = choose; }
  std::shared_ptr<MyRecAddViewCtrollerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<MyRecAddViewCtrollerDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::optional<std::vector<std::shared_ptr<AddressModel>>>& dataArr() const { return dataArr_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void rightAction(kit::Responder* sender) override;

  void addressCellDelegateWithAdressCell(AddressCell& cell, const std::shared_ptr<AddressModel>& model) override;

  std::int64_t numberOfSectionsInTableView(kit::TableView& tableView) override;
  std::int64_t numberOfRowsInSection(kit::TableView& tableView, std::int64_t section) override;
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tableView,
                                                            const kit::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) override;
  std::optional<double> heightForHeaderInSection(kit::TableView& tableView, std::int64_t section) override;
  void didSelectRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) override;

 private:
  void requestAddresses();

  bool isChooseAddress_ = false;
  std::weak_ptr<MyRecAddViewCtrollerDelegate> delegate_;
  std::shared_ptr<kit::TableView> tableView_;
  std::optional<std::vector<std::shared_ptr<AddressModel>>> dataArr_;
};
