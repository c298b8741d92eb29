/*
 * Adds an alpha channel to pictures and surrounds them with a transparent border. The border is
 * made in two steps: the picture is drawn, offset by the border, into a larger bitmap, and each
 * pixel is then scaled by the grey level of a mask of the same size. Black mask pixels clear the
 * border and white ones keep the picture.
 */
#include "ui/categories/UIImage+Alpha.h"

#include <algorithm>
#include <cmath>

#include "kit/graphics/Context.h"

namespace Alpha {

bool hasAlpha(const kit::ImagePtr& image) { return image && image->hasAlpha(); }

kit::ImagePtr imageWithAlpha(const kit::ImagePtr& image) {
  if (!image || image->hasAlpha()) return image;
  // An opaque bitmap already stores every alpha as 255; it only needs to say it has the channel.
  return image->withAlphaFlag(true);
}

kit::ImagePtr newBorderMask(unsigned borderSize, kit::Size size) {
  const int w = static_cast<int>(std::ceil(size.width - 1e-6)), h = static_cast<int>(std::ceil(size.height - 1e-6));
  if (w <= 0 || h <= 0) return nullptr;
  // Signed arithmetic lets w - b and h - b go negative for a wide border, so the loops do not run
  // and the mask stays black. A 10 x 8 mask with border 3 is white for x 3 to 6 and y 3 to 4.
  const auto b = static_cast<long long>(borderSize);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0xff000000u);
  for (long long y = b; y < h - b; ++y) {
    for (long long x = b; x < w - b; ++x) pixels[static_cast<std::size_t>(y * w + x)] = 0xffffffffu;
  }
  return kit::Image::fromPixels(w, h, std::move(pixels), 1, kit::ImageOrientation::Up, false);
}

kit::ImagePtr transparentBorderImage(const kit::ImagePtr& image, unsigned borderSize) {
  kit::ImagePtr withAlpha = imageWithAlpha(image);
  if (!withAlpha) return nullptr;
  const kit::Size size = withAlpha->size();
  const double b = borderSize;
  const kit::Size enlarged{size.width + 2 * b, size.height + 2 * b};
  const int w = static_cast<int>(std::ceil(enlarged.width - 1e-6)), h = static_cast<int>(std::ceil(enlarged.height - 1e-6));
  if (w <= 0 || h <= 0) return nullptr;
  kit::Context context(w, h, 1);
  context.drawImage(*withAlpha, kit::Rect(b, b, size.width, size.height));
  kit::ImagePtr drawn = context.makeImage();
  // The mask rounds the same enlarged size up in the same way as w and h, so both bitmaps share
  // pixel coordinates.
  kit::ImagePtr mask = newBorderMask(borderSize, enlarged);
  if (!drawn || !mask) return nullptr;
  // The mask's grey level scales every premultiplied component.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = drawn->pixel(x, y);
      const std::uint32_t m = mask->pixel(x, y) & 0xff;
      std::uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t c = (p >> shift) & 0xff;
        // Adding 127 rounds to nearest: m = 255 returns c unchanged and m = 0 gives 0.
        out |= ((c * m + 127) / 255) << shift;
      }
      pixels[static_cast<std::size_t>(y) * w + x] = out;
    }
  }
  return kit::Image::fromPixels(w, h, std::move(pixels), 1, kit::ImageOrientation::Up, true);
}

}  // namespace Alpha
