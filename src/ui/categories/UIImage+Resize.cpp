/*
 * Crops, resizes, straightens and rotates pictures, giving new bitmaps at scale 1. Resizing runs
 * through one drawing function, the resizedImage overload that takes a transform; the other
 * overload and fixOrientation prepare its whole-pixel size and the transform that stands the
 * bitmap upright. thumbnailImage chains the steps: fill, crop, optional border, rounded corners.
 * Cropping copies pixels directly and rotation draws in its own context.
 */
#include "ui/categories/UIImage+Resize.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "kit/graphics/Context.h"
#include "ui/categories/UIImage+Alpha.h"
#include "ui/categories/UIImage+RoundedCorner.h"

namespace Resize {

namespace {

// Whole pixels for a length in points drawn at scale 1. A length a rounding error above a whole
// number (750.0000000001 from 2448 x 750 / 2448) stays that number.
int wholePixels(double v) { return v > 0 ? static_cast<int>(std::ceil(v - 1e-6)) : 0; }

}  // namespace

kit::ImagePtr croppedImage(const kit::ImagePtr& image, const kit::Rect& bounds) {
  if (!image) return nullptr;
  // Edges move outwards to whole pixels, so 10.2 to 20.7 becomes 10 to 21, which is 11 pixels. The
  // 1e-9 keeps a rounding error from adding a row or column: a right edge at 20.0000000001 stays
  // 20.
  const double x0 = std::floor(bounds.minX() + 1e-9), y0 = std::floor(bounds.minY() + 1e-9);
  const double x1 = std::ceil(bounds.maxX() - 1e-9), y1 = std::ceil(bounds.maxY() - 1e-9);
  // Cutting to the bitmap keeps the pixel reads below in range. A rectangle partly outside gives a
  // smaller picture, and one wholly outside gives nullptr.
  const kit::Rect inside = kit::Rect(x0, y0, x1 - x0, y1 - y0)
                               .intersection(kit::Rect(0, 0, image->pixelWidth(), image->pixelHeight()));
  if (inside.isEmpty()) return nullptr;
  const int left = static_cast<int>(inside.x()), top = static_cast<int>(inside.y());
  const int w = static_cast<int>(inside.width()), h = static_cast<int>(inside.height());
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y) * w + x] = image->pixel(left + x, top + y);
  }
  // Pixels are copied in bitmap order and marked upright, so the bounds must be in bitmap pixels
  // and a stored orientation is dropped without being applied.
  return kit::Image::fromPixels(w, h, std::move(pixels), 1, kit::ImageOrientation::Up, image->hasAlpha());
}

kit::AffineTransform transformForOrientation(const kit::ImagePtr& image, kit::Size newSize) {
  if (!image) return {};
  // The bitmap is drawn into the rectangle of the new size, with width and height exchanged when
  // the orientation turns it a quarter; the orientation's own mapping then stands it upright.
  const bool transposed = kit::isTransposed(image->orientation());
  // For a quarter-turned picture and a new size of 300 x 400, the mapping is built for a bitmap
  // drawn 400 wide and 300 high.
  return kit::orientationTransform(image->orientation(), transposed ? newSize.height : newSize.width,
                                   transposed ? newSize.width : newSize.height);
}

// The transform and drawTransposed must both fit the image's orientation and the rounded new size,
// as transformForOrientation and kit::isTransposed supply them.
kit::ImagePtr resizedImage(const kit::ImagePtr& image, kit::Size newSize, const kit::AffineTransform& transform,
                           bool drawTransposed, kit::InterpolationQuality quality) {
  if (!image) return nullptr;
  const int w = wholePixels(newSize.width), h = wholePixels(newSize.height);
  if (w <= 0 || h <= 0) return nullptr;
  kit::Context context(w, h, 1);
  // The transform has to be in place before drawing. It already carries the orientation, which is
  // why the raw bitmap is drawn: drawImage would apply the orientation a second time.
  context.concat(transform);
  const kit::Rect target = drawTransposed ? kit::Rect(0, 0, h, w) : kit::Rect(0, 0, w, h);
  context.drawBitmap(*image, target, quality);
  kit::ImagePtr result = context.makeImage();
  // The source's alpha flag is carried over, so an opaque picture stays marked as opaque after the
  // redraw.
  return result ? result->withAlphaFlag(image->hasAlpha()) : nullptr;
}

kit::ImagePtr resizedImage(const kit::ImagePtr& image, kit::Size newSize, kit::InterpolationQuality quality) {
  if (!image) return nullptr;
  // Rounded before the transform is built, so that transform and bitmap agree on the size: a width
  // of 100.4 makes both use 101.
  const kit::Size whole{static_cast<double>(wholePixels(newSize.width)), static_cast<double>(wholePixels(newSize.height))};
  return resizedImage(image, whole, transformForOrientation(image, whole), kit::isTransposed(image->orientation()),
                      quality);
}

kit::ImagePtr resizedImageWithContentMode(const kit::ImagePtr& image, kit::ContentMode contentMode, kit::Size bounds,
                                          kit::InterpolationQuality quality) {
  // Checked before the image, so an unsupported mode throws even when there is no picture.
  if (contentMode != kit::ContentMode::AspectFit && contentMode != kit::ContentMode::AspectFill) {
    throw std::invalid_argument("Unsupported content mode: " + std::to_string(static_cast<int>(contentMode)));
  }
  if (!image) return nullptr;
  const kit::Size size = image->size();
  const double horizontalRatio = bounds.width / size.width;
  const double verticalRatio = bounds.height / size.height;
  // For 400 x 200 in 100 x 100 the ratios are 0.25 and 0.5. Fill takes 0.5 and gives 200 x 100,
  // which covers the bounds; fit takes 0.25 and gives 100 x 50, which stays within them.
  const double ratio = contentMode == kit::ContentMode::AspectFill ? std::max(horizontalRatio, verticalRatio)
                                                                   : std::min(horizontalRatio, verticalRatio);
  return resizedImage(image, kit::Size{size.width * ratio, size.height * ratio}, quality);
}

kit::ImagePtr thumbnailImage(const kit::ImagePtr& image, int thumbnailSize, unsigned borderSize, unsigned cornerRadius,
                             kit::InterpolationQuality quality) {
  if (!image || thumbnailSize <= 0) return nullptr;
  const double side = thumbnailSize;
  kit::ImagePtr resized = resizedImageWithContentMode(image, kit::ContentMode::AspectFill, {side, side}, quality);
  if (!resized) return nullptr;
  // The corner must lie on whole pixels, because croppedImage rounds outwards. A 133-wide picture
  // and side 100 leave 16.5, rounded to 17, so the crop runs from 17 to 117; unrounded it would
  // run from 16 to 117 and be 101 wide.
  const kit::Rect square(std::round((resized->size().width - side) / 2), std::round((resized->size().height - side) / 2),
                         side, side);
  kit::ImagePtr thumbnail = croppedImage(resized, square);
  // The border is added outside the square, so a side of 100 with border 5 ends up 110 pixels
  // wide.
  if (borderSize) thumbnail = Alpha::transparentBorderImage(thumbnail, borderSize);
  return RoundedCorner::roundedCornerImage(thumbnail, static_cast<int>(cornerRadius), static_cast<int>(borderSize));
}

kit::ImagePtr fixOrientation(const kit::ImagePtr& image) {
  // An upright picture is returned as the same object and keeps its scale; others are redrawn at
  // one pixel per point.
  if (!image || image->orientation() == kit::ImageOrientation::Up) return image;
  const kit::Size size = image->size();
  const kit::Size whole{static_cast<double>(wholePixels(size.width)), static_cast<double>(wholePixels(size.height))};
  return resizedImage(image, whole, transformForOrientation(image, whole), kit::isTransposed(image->orientation()),
                      kit::InterpolationQuality::Default);
}

kit::ImagePtr rotatedByDegrees(const kit::ImagePtr& image, double degrees) {
  if (!image) return nullptr;
  const double radians = degrees * std::numbers::pi / 180;
  const kit::Size size = image->size();
  // The box around the turned picture sets the bitmap's size: 100 x 100 at 45 degrees needs 141.4
  // and gets 142 pixels each way.
  const kit::Rect box = kit::AffineTransform::rotation(radians).apply(kit::Rect(0, 0, size.width, size.height));
  const int w = wholePixels(box.width()), h = wholePixels(box.height());
  if (w <= 0 || h <= 0) return nullptr;
  kit::Context context(w, h, 1);
  // The origin moves to the bitmap's middle before the turn, and the picture is then drawn centred
  // on it, so it rotates about its own centre. In the other order the shift itself would be
  // rotated and the picture would land off centre.
  context.translate(w / 2.0, h / 2.0);
  context.rotate(radians);
  // Drawn upright, so a photo still carrying a camera orientation turns as it is shown.
  context.drawImage(*image, kit::Rect(-size.width / 2, -size.height / 2, size.width, size.height),
                    kit::InterpolationQuality::Default);
  return context.makeImage();
}

}  // namespace Resize
