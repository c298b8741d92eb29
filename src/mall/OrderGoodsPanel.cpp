/*
 * Builds, fills and lays out a goods panel and a separate help panel under it. The constructor
 * creates the views without frames, fill() puts in the goods' texts and picture, and layout()
 * measures those texts to place everything from top to bottom. So layout() has to follow each
 * fill(), or the frames still fit the former texts.
 */
#include "mall/OrderGoodsPanel.h"

#include <algorithm>

#include "kit/graphics/NamedImage.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextView.h"
#include "kit/ui/WebImage.h"
#include "mall/MallText.h"
#include "mall/ShopDetailModel.h"
#include "ui/categories/UIColor+Help.h"

namespace {

std::shared_ptr<kit::Label> makeLabel(double size, const char* color) {
  auto label = std::make_shared<kit::Label>();
  label->setFont(kit::Font::systemFont(size));
  label->setTextColor(Help::colorWithHexString(color));
  return label;
}

}  // namespace

OrderGoodsPanel::OrderGoodsPanel(Style style) : style_(std::move(style)) {
  setBackgroundColor(kit::Color::white());
  picture_ = std::make_shared<kit::ImageView>();
  picture_->setBackgroundColor(Help::colorWithHexString("fcfcfc"));
  // The square box shows the goods' detail picture, which is wider than high: filled and cut at the
  // sides, never squashed.
  picture_->setContentMode(kit::ContentMode::AspectFill);
  picture_->setClipsToBounds(true);
  name_ = makeLabel(style_.nameFontSize, "333333");
  // Zero sets no line limit, so a long name can use the whole height that layout() measures for
  // it.
  name_->setNumberOfLines(0);
  brief_ = makeLabel(13, "666666");
  brief_->setNumberOfLines(2);
  point_ = makeLabel(13, "f19614");
  pointIcon_ = std::make_shared<kit::ImageView>();
  price_ = std::make_shared<kit::Label>();
  price_->setFont(kit::Font::systemFont(12));
  for (const auto& view :
       std::initializer_list<std::shared_ptr<kit::View>>{picture_, name_, brief_, point_, pointIcon_, price_}) {
    addSubview(view);
  }
  // Not added to this view: layout() sets its frame in the superview's coordinates, so the screen
  // has to add it beside this panel.
  helpPanel_ = std::make_shared<kit::View>();
  helpPanel_->setBackgroundColor(kit::Color::white());
  helpTitle_ = makeLabel(style_.helpTitleFontSize, style_.helpTitleColor.c_str());
  helpTitle_->setText("帮助说明：");
  helpPanel_->addSubview(helpTitle_);
  helpText_ = std::make_shared<kit::TextView>();
  helpText_->setEditable(false);
  helpText_->setUserInteractionEnabled(false);
  helpText_->setFont(kit::Font::systemFont(13));
  helpText_->setTextColor(Help::colorWithHexString("666666"));
  helpText_->setText(kHelpText);
  helpPanel_->addSubview(helpText_);
}

// The picture's address comes in separately because the goods record has no picture field.
void OrderGoodsPanel::fill(const ShopDetailModel& goods, const std::string& pic) {
  kit::setImageWithURL(picture_, pic, kit::NamedImage::named(style_.placeholder));
  name_->setText(goods.name());
  brief_->setText(goods.brief());
  point_->setText(goods.point());
  pointIcon_->setImage(kit::NamedImage::named("积分"));
  price_->setAttributedText(MallText::struckPrice(goods.price()));
  helpTitle_->setText("帮助说明：");
}

double OrderGoodsPanel::layout(double top, double width) {
  // 103 is the name's left edge, 15 + 68 + 10 = 93, plus a right margin of 10. A width of 375
  // leaves 272 for the texts.
  const double w = width - 103;
  picture_->setFrame(kit::Rect(15, 8, 68, 68));
  const double nameHeight = MallText::measure(name_->text(), kit::Font::systemFont(14), w).height;
  name_->setFrame(kit::Rect(picture_->frame().maxX() + 10, 15, w, nameHeight));
  // The brief shows at most two lines, and is measured so.
  kit::Size briefSize = brief_->sizeThatFits({w, 0});
  brief_->setFrame(kit::Rect(name_->frame().x(), name_->frame().maxY() + 10, w, briefSize.height));
  // The points label is only as wide as its text, so the icon follows it closely. With a text 40
  // wide the icon starts at 93 + 40 + 5 = 138 and the price at 138 + 15 + 20 = 173.
  const kit::Size pointSize = MallText::measure(point_->text(), point_->font(), w);
  point_->setFrame(kit::Rect(name_->frame().x(), brief_->frame().maxY() + 10, pointSize.width, pointSize.height));
  pointIcon_->setFrame(kit::Rect(point_->frame().maxX() + 5, point_->frame().y(), 15, 15));
  price_->setFrame(kit::Rect(pointIcon_->frame().maxX() + 20, point_->frame().y(), 100, point_->frame().height()));
  // The panel's height follows from its lowest row, so this comes after the labels and before the
  // help panel, which reads frame().maxY().
  setFrame(kit::Rect(0, top, width, price_->frame().maxY() + 15));
  helpTitle_->setFrame(kit::Rect(15, 10, 100, style_.helpTitleHeight));
  // The help text takes no touches, so it cannot be scrolled: on a narrow phone its last line
  // wraps, and the text grows to hold it rather than cut it off.
  const double helpHeight = std::max(60.0, helpText_->sizeThatFits({width - 30, 0}).height);
  helpText_->setFrame(kit::Rect(15, helpTitle_->frame().maxY() + 5, width - 30, helpHeight));
  // With a title 20 high and the text at its minimum of 60, the text ends at 10 + 20 + 5 + 60 = 95
  // and the panel is 110 high.
  helpPanel_->setFrame(kit::Rect(0, frame().maxY() + 10, width, helpText_->frame().maxY() + 15));
  return helpPanel_->frame().maxY();
}
