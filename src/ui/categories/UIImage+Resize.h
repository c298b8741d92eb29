#pragma once

#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"
#include "kit/ui/View.h"

// Resizing, cropping and turning of photos for the cameras. Every operation returns a new image
// and leaves the receiver as it is; nullptr in gives nullptr out. Safe on any thread.
namespace Resize {

// The rectangle of the bitmap in bitmap pixels (orientation and scale not applied), widened to
// whole pixels and cut to the bitmap; scale 1, orientation Up. nullptr when nothing is left.
kit::ImagePtr croppedImage(const kit::ImagePtr& image, const kit::Rect& bounds);

// The picture redrawn upright at `newSize` (pixels = points, scale 1, orientation Up).
kit::ImagePtr resizedImage(const kit::ImagePtr& image, kit::Size newSize, kit::InterpolationQuality quality);

// The picture scaled by one ratio to fit into (AspectFit) or cover (AspectFill) `bounds`, then
// resized as above. Other content modes throw std::invalid_argument("Unsupported content mode: N").
kit::ImagePtr resizedImageWithContentMode(const kit::ImagePtr& image, kit::ContentMode contentMode, kit::Size bounds,
                                          kit::InterpolationQuality quality);

// The drawing step of the two above: a bitmap of `newSize` (whole pixels) in which the bitmap is
// drawn, under `transform`, into (0, 0, newSize) or, when `drawTransposed`, into the rectangle
// with width and height exchanged. The result keeps the receiver's alpha layout.
kit::ImagePtr resizedImage(const kit::ImagePtr& image, kit::Size newSize, const kit::AffineTransform& transform,
                           bool drawTransposed, kit::InterpolationQuality quality);

// The transform that draws the bitmap upright into a picture of `newSize` (y downward).
kit::AffineTransform transformForOrientation(const kit::ImagePtr& image, kit::Size newSize);

// A square thumbnail `thumbnailSize` pixels wide: the picture covering the square, its centre
// cut out, a transparent border of `borderSize` and corners rounded by `cornerRadius`.
kit::ImagePtr thumbnailImage(const kit::ImagePtr& image, int thumbnailSize, unsigned borderSize, unsigned cornerRadius,
                             kit::InterpolationQuality quality);

// The receiver itself when upright; else the picture redrawn upright at its point size (scale 1).
kit::ImagePtr fixOrientation(const kit::ImagePtr& image);

// The picture turned clockwise by `degrees` inside its turned bounding box (scale 1, the corners
// transparent).
kit::ImagePtr rotatedByDegrees(const kit::ImagePtr& image, double degrees);

}  // namespace Resize
