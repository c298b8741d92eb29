#pragma once

#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"

// The filter camera's aspect-fill crop.
namespace Cut {

// An image of exactly `size` (scale 1) holding the picture scaled to cover it and centred; what
// falls outside is cut off. nullptr for no image or an empty size.
kit::ImagePtr clipImageWithScaleWithsize(const kit::ImagePtr& image, kit::Size size);

// The same, then RoundedCorner::roundedCornerImage(result, roundedCornerImage, borderSize).
kit::ImagePtr clipImageWithScaleWithsize(const kit::ImagePtr& image, kit::Size size, int roundedCornerImage,
                                         int borderSize);

}  // namespace Cut
