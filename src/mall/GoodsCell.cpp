/*
 * Builds the views of one goods tile, fills them from a model and places them by hand. The
 * constructor creates the views once; setGoodsModel copies the model's texts and picture into them
 * and requests a layout. layoutSubviews then works from the texts in the labels, so the fill has
 * to come before the layout that is meant to show it.
 */
#include "mall/GoodsCell.h"

#include "core/WJUtility.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/WebImage.h"
#include "mall/GoodsModel.h"
#include "mall/MallText.h"
#include "ui/categories/UIColor+Help.h"

GoodsCell::GoodsCell() {
  goodsIcon_ = std::make_shared<kit::ImageView>();
  goodsIcon_->setClipsToBounds(true);
  goodsBrief_ = std::make_shared<kit::Label>();
  goodsBrief_->setFont(kit::Font::systemFont(12));
  goodsBrief_->setNumberOfLines(2);
  goodsBrief_->setTextColor(Help::colorWithHexString("333333"));
  point_ = std::make_shared<kit::Label>();
  point_->setFont(kit::Font::systemFont(13));
  point_->setTextColor(Help::colorWithHexString("f19614"));
  pointImage_ = std::make_shared<kit::ImageView>();
  pointImage_->setImage(kit::NamedImage::named("积分"));
  price_ = std::make_shared<kit::Label>();
  for (const auto& view : std::initializer_list<std::shared_ptr<kit::View>>{goodsIcon_, goodsBrief_, point_,
                                                                           pointImage_, price_}) {
    addSubview(view);
  }
}

void GoodsCell::setGoodsModel(std::shared_ptr<GoodsModel> model) {
  goodsModel_ = std::move(model);
  // A null model is stored, but the views keep the texts and picture of the model before it.
  if (!goodsModel_) return;
  kit::setImageWithURL(goodsIcon_, goodsModel_->smallpic(), kit::NamedImage::named("image_holder9"));
  goodsBrief_->setText(goodsModel_->name());
  point_->setText(goodsModel_->point());
  price_->setAttributedText(MallText::struckPrice(goodsModel_->price()));
  setNeedsLayout();
}

void GoodsCell::layoutSubviews() {
  kit::CollectionViewCell::layoutSubviews();
  const auto utility = WJUtility::sharedInstance();
  const double sx = utility->autoSizeScaleX();
  const double sy = utility->autoSizeScaleY();
  goodsIcon_->setFrame(kit::Rect(0, 0, kWidth * sx, 136.5 * sy));
  const double nameHeight = MallText::measure(goodsBrief_->text(), goodsBrief_->font(), 80 * sx).height;
  goodsBrief_->setFrame(kit::Rect(goodsIcon_->frame().x() + 8, 136.5 * sy + 15, kWidth * sx - 16, nameHeight));
  // The points text is measured so that the icon and price can follow it. At scale 1, a text 40
  // wide starts at x 8 and ends at 48; the icon then stands at 53 and the price at 53 + 15 + 20 =
  // 88.
  const kit::Size pointSize = MallText::measure(point_->text(), point_->font(), 80 * sx);
  point_->setFrame(kit::Rect(goodsBrief_->frame().x(), goodsBrief_->frame().maxY(), pointSize.width, pointSize.height));
  pointImage_->setFrame(kit::Rect(point_->frame().maxX() + 5, point_->frame().y(), 15, 15));
  price_->setFrame(kit::Rect(pointImage_->frame().maxX() + 20, point_->frame().y(), 80 * sx, 15));
}
