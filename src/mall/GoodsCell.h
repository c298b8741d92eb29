#pragma once

#include <memory>

#include "kit/ui/CollectionViewCell.h"

namespace kit {
class ImageView;
class Label;
}  // namespace kit
class GoodsModel;

// The mall grid's large cell (173 x 230 design points): picture, name on up to two lines, the
// price in points with the points icon, and the struck market price.
class GoodsCell : public kit::CollectionViewCell {
 public:
  static constexpr const char* kIdentifier = "GoodsCell";
  static constexpr double kWidth = 173;
  static constexpr double kHeight = 230;

  GoodsCell();

  const std::shared_ptr<GoodsModel>& goodsModel() const { return goodsModel_; }
  void setGoodsModel(std::shared_ptr<GoodsModel> model);
  void layoutSubviews() override;

  const std::shared_ptr<kit::ImageView>& goodsIcon() const { return goodsIcon_; }
  const std::shared_ptr<kit::Label>& goodsBrief() const { return goodsBrief_; }
  const std::shared_ptr<kit::Label>& point() const { return point_; }
  const std::shared_ptr<kit::ImageView>& pointImage() const { return pointImage_; }
  const std::shared_ptr<kit::Label>& price() const { return price_; }

 private:
  std::shared_ptr<GoodsModel> goodsModel_;
  std::shared_ptr<kit::ImageView> goodsIcon_;
  std::shared_ptr<kit::Label> goodsBrief_;
  std::shared_ptr<kit::Label> point_;
  std::shared_ptr<kit::ImageView> pointImage_;
  std::shared_ptr<kit::Label> price_;
};
