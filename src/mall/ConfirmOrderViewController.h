#pragma once

#include <memory>
#include <string>

#include "ui/base/BaseViewController.h"

class OrderGoodsPanel;
class ShopDetailModel;
namespace kit {
class TextField;
}

// The second step of an exchange ("确认订单"): the member types the code the server texted, the
// screen compares it with the one the exchange reply carried and confirms the order. Goods sent
// by post go on to the delivery confirmation; a coupon is complete and My Orders opens on its
// coupon tab. "确认" stays off while a confirmation is under way and after it succeeded.
class ConfirmOrderViewController : public BaseViewController {
 public:
  static constexpr const char* kIdentifier = "ConfirmOrderViewController";
  static constexpr const char* kPath = "/found/sureOrder";
  static constexpr int kCodeFieldTag = 701;

  void viewDidLoad() override;
  void rightAction(kit::Responder* sender) override;
  // A touch outside the code field closes the keyboard, as on a phone.
  void touchesBegan(const kit::TouchList& touches, const kit::Event& event) override;

  const std::shared_ptr<ShopDetailModel>& detailModel() const { return detailModel_; }
  const std::string& picUrl() const { return picUrl_; }
  const std::string& code() const { return code_; }
  // The id the server gave the exchange; its confirmation names it.
  const std::string& exchangeId() const { return exchangeId_; }
  const std::shared_ptr<kit::TextField>& codeField() const { return codeField_; }
  const std::shared_ptr<OrderGoodsPanel>& goodsPanel() const { return goodsPanel_; }

 private:
  void sendOrder();

  std::shared_ptr<ShopDetailModel> detailModel_;
  std::string picUrl_;
  std::string code_;
  std::string exchangeId_;
  std::shared_ptr<kit::TextField> codeField_;
  std::shared_ptr<OrderGoodsPanel> goodsPanel_;
};
