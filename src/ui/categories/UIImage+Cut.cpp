/*
 * Scales a picture until it covers a target size and cuts off the overhang evenly on both sides,
 * by drawing it into a rectangle that may be larger than the bitmap. The second overload hands
 * that result on for rounded corners.
 */
#include "ui/categories/UIImage+Cut.h"

#include "kit/graphics/Context.h"
#include "ui/categories/UIImage+RoundedCorner.h"

namespace Cut {

kit::ImagePtr clipImageWithScaleWithsize(const kit::ImagePtr& image, kit::Size size) {
  if (!image || size.isEmpty()) return nullptr;
  const kit::Size own = image->size();
  // The ratios below divide by both heights, so empty sizes must be turned away first.
  if (own.isEmpty()) return nullptr;
  kit::Context context = kit::Context::forSize(size, 1, false);
  context.clipToRect(kit::Rect(0, 0, size.width, size.height));
  context.clearRect(kit::Rect(0, 0, size.width, size.height));
  kit::Rect dest;
  if (size.width / size.height <= own.width / own.height) {
    // The target is narrower than the picture: full height, the sides cut off.
    const double width = size.height * own.width / own.height;
    // A 400 x 300 picture for 100 x 100 becomes 133.3 wide and starts at x = -16.7.
    dest = kit::Rect((size.width - width) / 2, 0, width, size.height);
  } else {
    const double height = size.width * own.height / own.width;
    dest = kit::Rect(0, (size.height - height) / 2, size.width, height);
  }
  context.drawImage(*image, dest, kit::InterpolationQuality::Default);
  return context.makeImage();
}

kit::ImagePtr clipImageWithScaleWithsize(const kit::ImagePtr& image, kit::Size size, int roundedCornerImage,
                                         int borderSize) {
  return RoundedCorner::roundedCornerImage(clipImageWithScaleWithsize(image, size), roundedCornerImage, borderSize);
}

}  // namespace Cut
