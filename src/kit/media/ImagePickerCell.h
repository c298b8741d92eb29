#pragma once

#include <memory>

#include "kit/graphics/Image.h"
#include "kit/ui/CollectionViewCell.h"

namespace kit {

class ImageView;

// A photo of the picker's grid: grey until its thumbnail comes. Its tag is the photo's index.
class ImagePickerCell : public CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "photo";

  explicit ImagePickerCell(const Rect& frame = Rect());

  void setPicture(ImagePtr picture);
  ImagePtr picture() const;
  void prepareForReuse() override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<ImageView> imageView_;
};

}  // namespace kit
