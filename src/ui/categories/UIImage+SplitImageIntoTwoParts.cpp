/*
 * Tears a picture in two by drawing it twice, each time through a clip bounded by one side edge
 * and the same zigzag, so that the halves fit together.
 */
#include "ui/categories/UIImage+SplitImageIntoTwoParts.h"

#include <cmath>

#include "kit/graphics/Context.h"
#include "kit/graphics/Path.h"
#include "kit/ui/Screen.h"

namespace SplitImageIntoTwoParts {

namespace {

// The part of the picture between the edge at x = `edgeX` and the zigzag.
kit::ImagePtr part(const kit::ImagePtr& image, double edgeX) {
  const double scale = kit::Screen::main().scale();
  const double w = image->size().width, h = image->size().height;
  const double dx = w / 20, dy = h / 10;
  const int pw = static_cast<int>(std::floor(scale * w + 1e-6)), ph = static_cast<int>(std::floor(scale * h + 1e-6));
  if (pw <= 0 || ph <= 0) return nullptr;
  kit::Context context(pw, ph, scale);
  kit::Path zigzag;
  zigzag.moveTo({edgeX, 0});
  // Even points lie left of the middle, odd ones right: a 200 by 100 picture gives (90, 0), (110,
  // 10), (90, 20) and so on to (90, 100).
  for (int i = 0; i <= 10; ++i) zigzag.lineTo({i % 2 ? w / 2 + dx : w / 2 - dx, i * dy});
  zigzag.lineTo({edgeX, h});
  zigzag.close();
  context.clipToPath(zigzag);
  context.drawImage(*image, kit::Rect(0, 0, w, h));
  return context.makeImage();
}

}  // namespace

std::vector<kit::ImagePtr> splitImageIntoTwoParts(const kit::ImagePtr& image) {
  if (!image) return {};
  kit::ImagePtr left = part(image, 0);
  kit::ImagePtr right = part(image, image->size().width);
  // Both halves or none: callers never get a single part.
  if (!left || !right) return {};
  return {std::move(left), std::move(right)};
}

}  // namespace SplitImageIntoTwoParts
