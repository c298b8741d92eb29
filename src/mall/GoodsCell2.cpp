/*
 * Builds, fills and places a goods tile with the picture on the left and the texts in a column
 * beside it. The views are made once in the constructor, and setGoodsModel puts a new model's
 * values into them and requests a layout. layoutSubviews measures the texts held by the labels, so
 * each row's position depends on the row above it.
 */
#include "mall/GoodsCell2.h"

#include "core/WJUtility.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/WebImage.h"
#include "mall/GoodsModel.h"
#include "mall/MallText.h"
#include "ui/categories/UIColor+Help.h"

GoodsCell2::GoodsCell2() {
  goodsIcon_ = std::make_shared<kit::ImageView>();
  // The placeholder is shaped for the film library's cells, a little wider than this one.
  goodsIcon_->setContentMode(kit::ContentMode::AspectFill);
  goodsIcon_->setClipsToBounds(true);
  goodsName_ = std::make_shared<kit::Label>();
  goodsName_->setFont(kit::Font::systemFont(12));
  goodsName_->setNumberOfLines(2);
  goodsName_->setTextColor(Help::colorWithHexString("333333"));
  point_ = std::make_shared<kit::Label>();
  point_->setFont(kit::Font::systemFont(13));
  point_->setTextColor(Help::colorWithHexString("f19614"));
  pointImage_ = std::make_shared<kit::ImageView>();
  pointImage_->setImage(kit::NamedImage::named("积分"));
  price_ = std::make_shared<kit::Label>();
  price_->setFont(kit::Font::systemFont(12));
  for (const auto& view : std::initializer_list<std::shared_ptr<kit::View>>{goodsIcon_, goodsName_, point_,
                                                                           pointImage_, price_}) {
    addSubview(view);
  }
}

void GoodsCell2::setGoodsModel(std::shared_ptr<GoodsModel> model) {
  goodsModel_ = std::move(model);
  // Null clears the stored model only; what the views showed before remains on them.
  if (!goodsModel_) return;
  kit::setImageWithURL(goodsIcon_, goodsModel_->smallpic(), kit::NamedImage::named("image_holder3"));
  goodsName_->setText(goodsModel_->name());
  point_->setText(goodsModel_->point());
  price_->setAttributedText(MallText::struckPrice(goodsModel_->price()));
  setNeedsLayout();
}

void GoodsCell2::layoutSubviews() {
  kit::CollectionViewCell::layoutSubviews();
  const auto utility = WJUtility::sharedInstance();
  const double sx = utility->autoSizeScaleX();
  const double sy = utility->autoSizeScaleY();
  goodsIcon_->setFrame(kit::Rect(0, 0, 80 * sx, 100 * sy));
  // The height is measured at the same 80 * sx width the label gets, so wrapping in the
  // measurement and on screen agree. At scale 1 the column starts at x 80 + 5 = 85; a name 28 high
  // ends at y 38, the points start at 39, and the price stands under the 15 high icon at 54.
  const double nameHeight = MallText::measure(goodsName_->text(), goodsName_->font(), 80 * sx).height;
  goodsName_->setFrame(kit::Rect(goodsIcon_->frame().maxX() + 5, 10, 80 * sx, nameHeight));
  const kit::Size pointSize = MallText::measure(point_->text(), point_->font(), 80 * sx);
  point_->setFrame(kit::Rect(goodsName_->frame().x(), goodsName_->frame().maxY() + 1, pointSize.width, pointSize.height));
  pointImage_->setFrame(kit::Rect(point_->frame().maxX() + 5, point_->frame().y(), 15, 15));
  price_->setFrame(kit::Rect(goodsName_->frame().x(), pointImage_->frame().maxY(), 80 * sx, 15));
}
