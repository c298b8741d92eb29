/*
 * Cuts a picture to a rounded rectangle: roundedCornerImage builds the outline with
 * addRoundedRectToPath, clips an empty bitmap to it and then draws the picture through the clip.
 */
#include "ui/categories/UIImage+RoundedCorner.h"

#include <cmath>

#include "kit/graphics/Context.h"
#include "ui/categories/UIImage+Alpha.h"

namespace RoundedCorner {

void addRoundedRectToPath(const kit::Rect& rect, kit::Path& path, double ovalWidth, double ovalHeight) {
  if (ovalWidth == 0 || ovalHeight == 0) {
    path.addRect(rect);
    return;
  }
  // Built with corners of radius 1 in a space scaled by the oval size, then mapped back.
  const double fw = rect.width() / ovalWidth, fh = rect.height() / ovalHeight;
  kit::Path unit;
  // Starts halfway up the right side, so a straight run leads into each corner; a 100 by 60
  // rectangle with ovals of 10 has fw 10 and fh 6 and starts at (10, 3).
  unit.moveTo({fw, fh / 2});
  unit.arcTo({fw, fh}, {fw / 2, fh}, 1);
  unit.arcTo({0, fh}, {0, fh / 2}, 1);
  unit.arcTo({0, 0}, {fw / 2, 0}, 1);
  unit.arcTo({fw, 0}, {fw, fh / 2}, 1);
  unit.close();
  path.addPath(unit.transformed({ovalWidth, 0, 0, ovalHeight, rect.minX(), rect.minY()}));
}

kit::ImagePtr roundedCornerImage(const kit::ImagePtr& image, int cornerSize, int borderSize) {
  kit::ImagePtr withAlpha = Alpha::imageWithAlpha(image);
  if (!withAlpha) return nullptr;
  const kit::Size size = withAlpha->size();
  // Rounds a fractional size up to whole pixels; the 1e-6 absorbs rounding noise, so 100.0000001
  // gives 100 but 100.2 gives 101.
  const int w = static_cast<int>(std::ceil(size.width - 1e-6)), h = static_cast<int>(std::ceil(size.height - 1e-6));
  if (w <= 0 || h <= 0) return nullptr;
  kit::Context context(w, h, 1);
  kit::Path path;
  addRoundedRectToPath(kit::Rect(borderSize, borderSize, size.width - 2.0 * borderSize, size.height - 2.0 * borderSize),
                       path, cornerSize, cornerSize);
  path.close();
  context.clipToPath(path);
  context.drawImage(*withAlpha, kit::Rect(0, 0, size.width, size.height));
  return context.makeImage();
}

}  // namespace RoundedCorner
