#pragma once

#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"

namespace Alpha {

// Whether the bitmap carries an alpha channel (decoded JPEGs and opaque PNGs do not).
bool hasAlpha(const kit::ImagePtr& image);

// The receiver when it has alpha; else the same pixels with an alpha channel (scale and
// orientation kept).
kit::ImagePtr imageWithAlpha(const kit::ImagePtr& image);

// The picture enlarged by a fully transparent border of `borderSize` on every side (scale 1,
// upright).
kit::ImagePtr transparentBorderImage(const kit::ImagePtr& image, unsigned borderSize);

// A greyscale mask of `size` pixels: black, with a white rectangle inset by `borderSize`. Opaque,
// grey level in every colour component.
kit::ImagePtr newBorderMask(unsigned borderSize, kit::Size size);

}  // namespace Alpha
