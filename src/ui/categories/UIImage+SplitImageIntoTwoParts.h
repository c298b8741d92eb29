#pragma once

#include <vector>

#include "kit/graphics/Image.h"

namespace SplitImageIntoTwoParts {

// The picture torn in two along a vertical zigzag through its middle: the left part first, then
// the right, each a picture of the full size (at the screen scale) that is transparent beyond the
// zigzag. The zigzag has ten legs, each a tenth of the height, swinging a twentieth of the width
// either side of the middle, starting left of it at the top. Empty for no picture.
std::vector<kit::ImagePtr> splitImageIntoTwoParts(const kit::ImagePtr& image);

}  // namespace SplitImageIntoTwoParts
