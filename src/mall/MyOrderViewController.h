#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/TableView.h"
#include "mall/MyOrderCell.h"
#include "ui/base/BaseViewController.h"

namespace kit {
class Button;
class ImageView;
}  // namespace kit

class OrderModel;

// My orders: all, goods and coupon orders under three tabs laid on the shared navigation bar, one
// request per list. A shipped order's row offers the receipt confirmation; a row tap fetches the
// order's detail and opens it. The query key "typeButton" ("商品", "卡劵") opens a tab, and any
// query sends the back button to the personal centre.
class MyOrderViewController : public BaseViewController,
                              public kit::TableViewDataSource,
                              public kit::TableViewDelegate,
                              public OrderCellDelegate {
 public:
  static constexpr const char* kIdentifier = "MyOrderViewController";
  static constexpr const char* kAllTab = "全部";
  static constexpr const char* kGoodsTab = "商品";
  static constexpr const char* kCouponTab = "卡劵";
  static constexpr double kRowHeight = 80;
  static constexpr double kShippedRowHeight = 125;

  ~MyOrderViewController() override;

  const std::shared_ptr<kit::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<kit::Button>& btn() const { return btn_; }
  const std::shared_ptr<kit::Button>& btn2() const { return btn2_; }
  const std::shared_ptr<kit::Button>& btn3() const { return btn3_; }
  const std::shared_ptr<kit::Button>& selectedBtn() const { return selectedBtn_; }
  const std::shared_ptr<kit::ImageView>& selectedBtnImg() const { return selectedBtnImg_; }
  const std::optional<std::vector<std::shared_ptr<OrderModel>>>& dataArr() const { return dataArr_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void backAction(kit::Responder* sender) override;

  void btnClick(kit::Button& sender);
  void orderCellConfirmRec(MyOrderCell& cell, const std::string& uuid) override;

  std::int64_t numberOfSectionsInTableView(kit::TableView& tableView) override;
  std::int64_t numberOfRowsInSection(kit::TableView& tableView, std::int64_t section) override;
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tableView,
                                                            const kit::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) override;
  std::optional<double> heightForHeaderInSection(kit::TableView& tableView, std::int64_t section) override;
  void didSelectRowAtIndexPath(kit::TableView& tableView, const kit::IndexPath& indexPath) override;

 private:
  // "qb", "sp" or "kq" for a tab.
  static std::string typeOfTab(const kit::Button& tab);
  void requestOrders(const std::string& type);
  void confirmReceipt(const std::shared_ptr<OrderModel>& order);
  void openOrder(const std::shared_ptr<OrderModel>& order);
  void moveUnderline();
  void setTabControlsHidden(bool hidden);

  std::shared_ptr<kit::TableView> tableView_;
  std::shared_ptr<kit::Button> btn_;
  std::shared_ptr<kit::Button> btn2_;
  std::shared_ptr<kit::Button> btn3_;
  std::shared_ptr<kit::Button> selectedBtn_;
  std::shared_ptr<kit::ImageView> selectedBtnImg_;
  std::optional<std::vector<std::shared_ptr<OrderModel>>> dataArr_;
  bool confirming_ = false;
};
