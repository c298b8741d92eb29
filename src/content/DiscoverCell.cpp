/*
 * Builds a row's four subviews once, places them on each layout pass and fills them per record, so
 * one cell can serve many adverts. The measures suit a row 80 points high.
 */
#include "content/DiscoverCell.h"

#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Screen.h"
#include "kit/ui/WebImage.h"

DiscoverCell::DiscoverCell() : kit::TableViewCell(kit::TableViewCellStyle::Value1, kIdentifier) {
  icon_ = std::make_shared<kit::ImageView>();
  subLbl_ = std::make_shared<kit::Label>();
  subLbl_->setFont(kit::Font::systemFont(14));
  detailLbl_ = std::make_shared<kit::Label>();
  detailLbl_->setFont(kit::Font::systemFont(10));
  detailLbl_->setNumberOfLines(2);
  detailLbl_->setTextColor(kit::Color::fromHex("808080"));
  arrowImageView_ = std::make_shared<kit::ImageView>();
  arrowImageView_->setImage(kit::NamedImage::named("个人中心-进入"));
  // The casts give the braced list one element type, which a range-for over it needs.
  for (const auto& view : {std::static_pointer_cast<kit::View>(icon_), std::static_pointer_cast<kit::View>(subLbl_),
                           std::static_pointer_cast<kit::View>(detailLbl_),
                           std::static_pointer_cast<kit::View>(arrowImageView_)}) {
    contentView()->addSubview(view);
  }
}

void DiscoverCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  // Widths follow the screen: at 375 the texts run from 80 to 350 and the arrow from 355 to 360.
  const double W = kit::Screen::main().bounds().width();
  icon_->setFrame(kit::Rect(10, 10, 60, 60));
  subLbl_->setFrame(kit::Rect(80, 10, W - 105, 24));
  detailLbl_->setFrame(kit::Rect(80, 30, W - 105, 40));
  arrowImageView_->setFrame(kit::Rect(W - 20, 35, 5, 10));
}

// Sets all three fields each time, because a reused cell still holds the last record.
void DiscoverCell::setData(const DiscoverTableModel& record) {
  kit::setImageWithURL(icon_, record.imageurl, kit::NamedImage::named("image_holder6"));
  subLbl_->setText(record.title);
  detailLbl_->setText(record.info);
}
