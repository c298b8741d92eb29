#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ui/base/BaseViewController.h"

namespace kit {
class Button;
class ImageView;
class Label;
class TextView;
class View;
}  // namespace kit

class OrderDetailModel;

// One order as the list fetched it (query "model": the detail record, "uuid": the order's key),
// titled "兑换详情". Four layouts are built side by side and one is shown: a valid coupon, an
// expired coupon, shipped goods with the receipt button, and goods waiting or received. A coupon
// has a rules panel that its open button folds away.
class MyOrderDetailViewController : public BaseViewController {
 public:
  static constexpr const char* kIdentifier = "MyOrderDetailViewController";
  static constexpr const char* kReceivedTitle = "已收货";

  // The layouts in the order they are built; `layoutIndex` picks one.
  enum Layout { kCouponLayout = 0, kExpiredCouponLayout = 1, kShippedLayout = 2, kGoodsLayout = 3 };
  static int layoutIndex(const OrderDetailModel& model);

  // The goods block every layout holds.
  struct GoodsBlock {
    std::shared_ptr<kit::View> view;
    std::shared_ptr<kit::ImageView> icon;
    std::shared_ptr<kit::Label> name, content, integral, price, exchangeTime;
  };
  // The coupon's panel of the two coupon layouts.
  struct CouponBlock {
    std::shared_ptr<kit::Label> money, name, content, dateUntil, city;
    std::shared_ptr<kit::Button> openBtn;
    std::shared_ptr<kit::View> view;  // the rules panel
    std::shared_ptr<kit::TextView> rule;
    double goodsTop = 10;  // spacing between the panel and the goods block
  };
  // The delivery and receiver of the two goods layouts.
  struct DeliveryBlock {
    std::shared_ptr<kit::Label> method, wayBill, time, person, address, phone;
    // The receiver's panel, which grows with the address.
    std::shared_ptr<kit::View> receiver;
  };

  const std::vector<std::shared_ptr<kit::View>>& views() const { return views_; }
  const std::shared_ptr<OrderDetailModel>& orderDetailModel() const { return orderDetailModel_; }
  const std::array<GoodsBlock, 4>& goods() const { return goods_; }
  // [0]: the expired coupon's outlets ending without a digit, [1]: those ending in 2.
  const std::array<CouponBlock, 2>& coupons() const { return coupons_; }
  const std::array<DeliveryBlock, 2>& deliveries() const { return deliveries_; }
  const std::shared_ptr<kit::Label>& kj_city() const { return coupons_[0].city; }
  const std::shared_ptr<kit::Button>& confirmBtn() const { return confirmBtn_; }

  void viewDidLoad() override;
  void updateUI();
  void kjOpenBtnClick(kit::Button& sender);
  void confirmRecBtnClick(kit::Button& sender);

 private:
  void loadLayouts();
  std::shared_ptr<kit::View> makeCouponLayout(CouponBlock& coupon, GoodsBlock& goods, kit::Color panelColor);
  std::shared_ptr<kit::View> makeGoodsLayout(GoodsBlock& goods, DeliveryBlock& delivery, bool withConfirm);
  void placeGoodsUnderPanel(CouponBlock& coupon, GoodsBlock& goods);
  void showReceived();
  // Lets the address take as many lines as it needs; the panel and the button below follow.
  void fitAddress(DeliveryBlock& delivery);
  void confirmReceipt();

  std::vector<std::shared_ptr<kit::View>> views_;
  std::shared_ptr<OrderDetailModel> orderDetailModel_;
  std::array<GoodsBlock, 4> goods_;
  std::array<CouponBlock, 2> coupons_;
  std::array<DeliveryBlock, 2> deliveries_;
  std::shared_ptr<kit::Button> confirmBtn_;
  bool confirming_ = false;
};
