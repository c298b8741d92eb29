/*
 * Shows one photo in a grid cell through an image view that fills it; clearing the picture on
 * reuse uncovers the light grey background.
 */
#include "kit/media/ImagePickerCell.h"

#include "kit/ui/ImageView.h"

namespace kit {

ImagePickerCell::ImagePickerCell(const Rect& frame) : CollectionViewCell(frame) {
  setBackgroundColor(Color::lightGray());
  imageView_ = std::make_shared<ImageView>(bounds());
  addSubview(imageView_);
}

void ImagePickerCell::setPicture(ImagePtr picture) { imageView_->setImage(std::move(picture)); }

ImagePtr ImagePickerCell::picture() const { return imageView_->image(); }

void ImagePickerCell::prepareForReuse() {
  // Another photo's thumbnail must not show while this one's is read.
  imageView_->setImage(nullptr);
}

// The image view follows the cell's bounds, so a resized cell stays filled.
void ImagePickerCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  imageView_->setFrame(bounds());
}

}  // namespace kit
