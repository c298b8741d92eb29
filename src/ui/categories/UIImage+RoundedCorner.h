#pragma once

#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/Path.h"

namespace RoundedCorner {

// The picture (upright, at its point size, scale 1) with everything outside the rounded
// rectangle inset by `borderSize` made transparent; corners of radius `cornerSize`.
kit::ImagePtr roundedCornerImage(const kit::ImagePtr& image, int cornerSize, int borderSize);

// Adds to `path` the rectangle with elliptic corners of ovalWidth by ovalHeight; a plain rectangle
// when either is 0.
void addRoundedRectToPath(const kit::Rect& rect, kit::Path& path, double ovalWidth, double ovalHeight);

}  // namespace RoundedCorner
