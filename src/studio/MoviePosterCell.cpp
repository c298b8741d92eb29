/*
 * Builds a table row whose picture fills the content area and is covered by a framed veil once
 * tapped. The picker dequeues a cell through the static method, then gives it a tap recogniser, a
 * block and a still. A tap goes from the recogniser to tapClick and on to the block.
 */
#include "studio/MoviePosterCell.h"

#include "kit/graphics/NamedImage.h"
#include "kit/ui/Nib.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/WebImage.h"

MoviePosterCell::MoviePosterCell() : kit::TableViewCell(kit::TableViewCellStyle::Default, kIdentifier) {
  imgView_ = std::make_shared<kit::ImageView>();
  // The recogniser from addGesTure sits on this view, so it has to accept touches.
  imgView_->setUserInteractionEnabled(true);
  imgView_->setClipsToBounds(true);
  contentView()->addSubview(imgView_);
  // The mark of the chosen still: a veil over the picture with a bright frame.
  bgView_ = std::make_shared<kit::View>();
  bgView_->setBackgroundColor(kit::Color(0, 0, 0, 0.35));
  bgView_->setBorderColor(kit::Color::fromHex("84ccc9"));
  bgView_->setBorderWidth(4);
  // The veil lies on top of the picture and must let taps through to it.
  bgView_->setUserInteractionEnabled(false);
  bgView_->setHidden(true);
  contentView()->addSubview(bgView_);
}

std::shared_ptr<MoviePosterCell> MoviePosterCell::moviePosterCellWithTableView(kit::TableView& tableView) {
  if (!kit::Nib::hasNib(kIdentifier)) kit::Nib::registerNib<MoviePosterCell>(kIdentifier);
  tableView.registerCellFactory(kIdentifier, [] {
    return std::static_pointer_cast<kit::TableViewCell>(kit::Nib::instantiateAs<MoviePosterCell>(kIdentifier));
  });
  // Null if the table hands back a cell of another class; the picker checks for that.
  return std::dynamic_pointer_cast<MoviePosterCell>(tableView.dequeueReusableCellWithIdentifier(kIdentifier));
}

void MoviePosterCell::setJz(std::shared_ptr<JuZhao> jz) {
  jz_ = std::move(jz);
  contentView()->setClipsToBounds(true);
  imgView_->setContentMode(kit::ContentMode::ScaleToFill);
  kit::setImageWithURL(imgView_, jz_ ? jz_->pic() : std::string(), kit::NamedImage::named(kPlaceholderImage));
}

void MoviePosterCell::addGesTure() {
  // The picker asks again each time it hands out a reused cell; one recogniser is enough.
  if (tapAdded_) return;
  tapAdded_ = true;
  // Weak, because the cell owns the picture and the picture holds the recogniser: a strong capture
  // would be a cycle that keeps the cell alive.
  std::weak_ptr<MoviePosterCell> weakSelf = std::static_pointer_cast<MoviePosterCell>(sharedView());
  auto tap = std::make_shared<kit::TapGestureRecognizer>();
  tap->addTarget(weakSelf, [weakSelf](kit::GestureRecognizer&) {
    if (auto cell = weakSelf.lock()) cell->tapClick();
  });
  imgView_->addGestureRecognizer(tap);
}

void MoviePosterCell::tapClick() {
  bgView_->setHidden(false);
  if (block_) block_(*this);
}

// The constructor gives neither view a frame, so their size comes from here, after the base layout
// has run.
void MoviePosterCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const kit::Rect area = contentView()->bounds();
  imgView_->setFrame(area);
  bgView_->setFrame(area);
}
