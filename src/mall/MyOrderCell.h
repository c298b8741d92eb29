#pragma once

#include <memory>
#include <string>

#include "ui/base/BaseTableViewCell.h"

namespace kit {
class Button;
class ImageView;
class Label;
class TableView;
}  // namespace kit

class MyOrderCell;

// Hears the confirm-receipt button of a row.
class OrderCellDelegate {
 public:
  virtual ~OrderCellDelegate() = default;
  virtual void orderCellConfirmRec(MyOrderCell& cell, const std::string& uuid) = 0;
};

// The row of one order (an OrderModel): picture, name, brief, price, points and state on the top
// 80 points; the confirm-receipt button lies below them, so only a shipped order's 125-point row
// shows it.
class MyOrderCell : public BaseTableViewCell {
 public:
  static constexpr const char* kIdentifier = "MyOrderCell";
  static constexpr const char* kConfirmTitle = "确认收货";

  MyOrderCell();
  static std::shared_ptr<MyOrderCell> myOrderCellWithTableView(kit::TableView& tableView);

  const std::shared_ptr<kit::ImageView>& goodsIcon() const { return goodsIcon_; }
  const std::shared_ptr<kit::Label>& goodsName() const { return goodsName_; }
  const std::shared_ptr<kit::Label>& goodsAddress() const { return goodsAddress_; }
  const std::shared_ptr<kit::Label>& logisticsState() const { return logisticsState_; }
  const std::shared_ptr<kit::Label>& needIntegration() const { return needIntegration_; }
  const std::shared_ptr<kit::Label>& originalPrice() const { return originalPrice_; }
  const std::shared_ptr<kit::Button>& confirmButton() const { return confirmButton_; }
  void setDelegate(std::weak_ptr<OrderCellDelegate> delegate) { delegate_ = std::move(delegate); }

  void confirmRecieve();
  void updateUI() override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<kit::ImageView> goodsIcon_;
  std::shared_ptr<kit::Label> goodsName_;
  std::shared_ptr<kit::Label> goodsAddress_;
  std::shared_ptr<kit::Label> logisticsState_;
  std::shared_ptr<kit::Label> needIntegration_;
  std::shared_ptr<kit::Label> originalPrice_;
  std::shared_ptr<kit::Button> confirmButton_;
  std::weak_ptr<OrderCellDelegate> delegate_;
};
