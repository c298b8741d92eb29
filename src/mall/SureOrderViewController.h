#pragma once

#include <memory>
#include <string>

#include "mall/MyRecAddViewCtroller.h"
#include "ui/base/BaseViewController.h"

class AddressModel;
class OrderGoodsPanel;
class ShopDetailModel;
namespace kit {
class Button;
class ImageView;
class Label;
}  // namespace kit

// The last step of exchanging goods sent by post ("确认订单"): the delivery address the server
// proposes (or one picked in the address book), the goods and a help text; "确认" places the
// order, and after a toast My Orders opens on its goods tab. "确认" stays off while an order is
// under way and after it succeeded.
class SureOrderViewController : public BaseViewController, public MyRecAddViewCtrollerDelegate {
 public:
  static constexpr const char* kIdentifier = "SureOrderViewController";
  static constexpr const char* kProposalPath = "/found/sureOrder";
  static constexpr const char* kOrderPath = "/found/payForOrder";
  static constexpr const char* kReceiverPrefix = "收 货 人：";
  static constexpr const char* kAddressPrefix = "收货地址：";

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void rightAction(kit::Responder* sender) override;
  void myRecAddViewCtrollerDelegate(MyRecAddViewCtroller& screen, const std::shared_ptr<AddressModel>& model) override;

  const std::shared_ptr<AddressModel>& addressModel() const { return addressModel_; }
  bool noFrash() const { return noFrash_; }
  const std::shared_ptr<kit::View>& addressPanel() const { return addressPanel_; }
  const std::shared_ptr<kit::Label>& receiverLabel() const { return receiverLabel_; }
  const std::shared_ptr<kit::Label>& phoneLabel() const { return phoneLabel_; }
  const std::shared_ptr<kit::Label>& addressLabel() const { return addressLabel_; }
  const std::shared_ptr<kit::Label>& messageLabel() const { return messageLabel_; }
  const std::shared_ptr<OrderGoodsPanel>& goodsPanel() const { return goodsPanel_; }

  // The address line: province, city (when there is one) and address.
  static std::string addressText(const AddressModel& address);

 private:
  void requestProposedAddress();
  void fill();
  void layout();
  void openAddressBook();
  bool hasAddress() const;

  std::shared_ptr<ShopDetailModel> model_;
  std::string count_;
  std::string pic_;
  std::string exchangeId_;
  std::shared_ptr<AddressModel> addressModel_;
  bool noFrash_ = false;
  bool filled_ = false;

  std::shared_ptr<kit::View> addressPanel_;
  std::shared_ptr<kit::ImageView> addressIcon_;
  std::shared_ptr<kit::Label> receiverLabel_;
  std::shared_ptr<kit::Label> phoneLabel_;
  std::shared_ptr<kit::Label> addressLabel_;
  std::shared_ptr<kit::Button> arrowButton_;
  std::shared_ptr<kit::Label> messageLabel_;
  std::shared_ptr<OrderGoodsPanel> goodsPanel_;
};
