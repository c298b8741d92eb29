/*
 * Stacks a clipped picture over a centred name line; both start empty, and whoever uses the cell
 * fills them through the accessors.
 */
#include "content/PianKuCell.h"

#include "kit/graphics/Font.h"

PianKuCell::PianKuCell() {
  imgView_ = std::make_shared<kit::ImageView>();
  imgView_->setClipsToBounds(true);
  imgView_->setBackgroundColor(kit::Color::white());
  addSubview(imgView_);
  filmName_ = std::make_shared<kit::Label>();
  filmName_->setFont(kit::Font::systemFont(12));
  filmName_->setTextColor(kit::Color::fromHex("333333"));
  filmName_->setTextAlignment(kit::TextAlignment::Center);
  addSubview(filmName_);
}

void PianKuCell::layoutSubviews() {
  kit::CollectionViewCell::layoutSubviews();
  const kit::Rect b = bounds();
  // The picture takes what the name leaves: a cell 150 high gives it 130, with the name at y =
  // 130.
  imgView_->setFrame(kit::Rect(0, 0, b.width(), b.height() - kNameHeight));
  filmName_->setFrame(kit::Rect(0, b.height() - kNameHeight, b.width(), kNameHeight));
}
