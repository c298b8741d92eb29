/*
 * Cuts a picture into a three-by-three grid once, at construction, and draws that grid into
 * rectangles of other sizes. The constructor turns the picture upright, rounds the caps to whole
 * pixels and keeps both the pieces and the resulting caps in points. draw() lays the stored pieces
 * out from those caps, and imageOfSize() runs draw() on a new bitmap. If no upright bitmap can be
 * made, the pieces stay null and draw() leaves the context untouched.
 */
#include "ui/categories/StretchableImage.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Help {

namespace {

// The picture upright, at its own scale (the bitmap itself when it already is).
kit::ImagePtr uprightBitmap(const kit::ImagePtr& image) {
  if (image->orientation() == kit::ImageOrientation::Up) return image;
  const bool transposed = kit::isTransposed(image->orientation());
  // A transposed orientation swaps the sides: 40 by 20 stored pixels need a bitmap 20 wide and 40
  // high.
  const int w = transposed ? image->pixelHeight() : image->pixelWidth();
  const int h = transposed ? image->pixelWidth() : image->pixelHeight();
  kit::Context context(w, h, image->scale());
  context.drawImage(*image, kit::Rect({0, 0}, image->size()));
  const kit::ImagePtr upright = context.makeImage();
  return upright ? upright->withAlphaFlag(image->hasAlpha()) : nullptr;
}

kit::ImagePtr piece(const kit::Image& bitmap, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return nullptr;
  // Widening w before the multiplication keeps the pixel count from overflowing int.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) pixels[static_cast<std::size_t>(row) * w + col] = bitmap.pixel(x + col, y + row);
  }
  return kit::Image::fromPixels(w, h, std::move(pixels), bitmap.scale(), kit::ImageOrientation::Up, bitmap.hasAlpha());
}

// Lengths along one axis of a destination of `length` for caps `head` and `tail`: the caps,
// shrunk in proportion when they do not fit, and the middle.
std::array<double, 3> spans(double length, double head, double tail) {
  // With length 30 and caps 40 and 20, f is 0.5 and the spans are 20, 0 and 10. The second test
  // keeps the division away from zero when both caps are 0 and the length is negative.
  if (head + tail > length && head + tail > 0) {
    const double f = std::max(0.0, length) / (head + tail);
    return {head * f, 0, tail * f};
  }
  return {head, length - head - tail, tail};
}

}  // namespace

StretchableImage::StretchableImage(kit::ImagePtr image, int leftCapWidth, int topCapHeight)
    : image_(std::move(image)), leftCap_(leftCapWidth), topCap_(topCapHeight) {
  if (!image_) return;
  const kit::ImagePtr bitmap = uprightBitmap(image_);
  if (!bitmap) return;
  const double scale = bitmap->scale();
  const int pw = bitmap->pixelWidth(), ph = bitmap->pixelHeight();
  // Caps in whole pixels of the bitmap, leaving at least one point (when there is one) between.
  const int onePoint = std::max(1, static_cast<int>(std::lround(scale)));
  const auto cap = [&](int capPoints, int extent) {
    const int px = std::max(0, static_cast<int>(std::lround(capPoints * scale)));
    // At scale 2 a picture 20 pixels wide keeps 2 for the middle, so a cap of 15 points, 30
    // pixels, is cut to 18.
    return std::min(px, std::max(0, extent - onePoint));
  };
  const int left = cap(leftCap_, pw), top = cap(topCap_, ph);
  // The far caps take what the near cap and the middle leave: 40 pixels at scale 2 with a left cap
  // of 9 points split into 18, 2 and 20.
  const int right = std::max(0, pw - left - onePoint), bottom = std::max(0, ph - top - onePoint);
  // Taking the middle as the remainder makes the three parts add up to the full extent, even when
  // the picture is smaller than one point.
  const int midW = pw - left - right, midH = ph - top - bottom;
  // Back to points, because draw() measures its destination in points while the cutting below
  // works in pixels.
  caps_ = {top / scale, left / scale, bottom / scale, right / scale};
  const int xs[3] = {0, left, left + midW}, ws[3] = {left, midW, right};
  const int ys[3] = {0, top, top + midH}, hs[3] = {top, midH, bottom};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) pieces_[static_cast<std::size_t>(r * 3 + c)] = piece(*bitmap, xs[c], ys[r], ws[c], hs[r]);
  }
}

void StretchableImage::draw(kit::Context& context, const kit::Rect& dest) const {
  if (!image_ || dest.isEmpty()) return;
  const auto cols = spans(dest.width(), caps_.left, caps_.right);
  const auto rows = spans(dest.height(), caps_.top, caps_.bottom);
  double y = dest.minY();
  for (int r = 0; r < 3; ++r) {
    double x = dest.minX();
    for (int c = 0; c < 3; ++c) {
      const kit::ImagePtr& p = pieces_[static_cast<std::size_t>(r * 3 + c)];
      if (p && cols[c] > 0 && rows[r] > 0) context.drawImage(*p, kit::Rect(x, y, cols[c], rows[r]));
      // The offset advances past a skipped piece too, so the pieces after it keep their places.
      x += cols[c];
    }
    y += rows[r];
  }
}

kit::ImagePtr StretchableImage::imageOfSize(kit::Size size, double scale) const {
  if (!image_) return nullptr;
  if (size.isEmpty()) return image_;
  kit::Context context = kit::Context::forSize(size, scale);
  draw(context, kit::Rect({0, 0}, size));
  return context.makeImage();
}

}  // namespace Help
