#pragma once

#include <memory>

#include "kit/ui/CollectionViewCell.h"

namespace kit {
class ImageView;
class Label;
}  // namespace kit
class GoodsModel;

// The mall grid's small cell (172 x 110 design points) of a Featured item: picture on the left, name,
// price in points with the points icon and the struck market price beside it.
class GoodsCell2 : public kit::CollectionViewCell {
 public:
  static constexpr const char* kIdentifier = "GoodsCell2";
  static constexpr double kWidth = 172;
  static constexpr double kHeight = 110;

  GoodsCell2();

  const std::shared_ptr<GoodsModel>& goodsModel() const { return goodsModel_; }
  void setGoodsModel(std::shared_ptr<GoodsModel> model);
  void layoutSubviews() override;

  const std::shared_ptr<kit::ImageView>& goodsIcon() const { return goodsIcon_; }
  const std::shared_ptr<kit::Label>& goodsName() const { return goodsName_; }
  const std::shared_ptr<kit::Label>& point() const { return point_; }
  const std::shared_ptr<kit::ImageView>& pointImage() const { return pointImage_; }
  const std::shared_ptr<kit::Label>& price() const { return price_; }

 private:
  std::shared_ptr<GoodsModel> goodsModel_;
  std::shared_ptr<kit::ImageView> goodsIcon_;
  std::shared_ptr<kit::Label> goodsName_;
  std::shared_ptr<kit::Label> point_;
  std::shared_ptr<kit::ImageView> pointImage_;
  std::shared_ptr<kit::Label> price_;
};
