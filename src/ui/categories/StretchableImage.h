#pragma once

#include <array>

#include "kit/graphics/Context.h"
#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"

namespace Help {

// A picture that grows by stretching its middle only, for button backgrounds with rounded or
// bevelled edges. The left `leftCapWidth` points and the right (width - leftCapWidth - 1) points
// keep their size, and so do the top `topCapHeight` and bottom (height - topCapHeight - 1)
// points; the one-point middle column and row stretch to fill the rest. Caps wider than the
// picture are cut so that one point is left for the middle. Drawn into a rectangle too small for
// both caps, the caps shrink in proportion.
//
// kit's views draw a plain picture stretched as a whole, so until they know about caps, a
// stretchable picture reaches a view as imageOfSize() of the view's size.
class StretchableImage {
 public:
  StretchableImage() = default;
  StretchableImage(kit::ImagePtr image, int leftCapWidth, int topCapHeight);

  const kit::ImagePtr& image() const { return image_; }
  int leftCapWidth() const { return leftCap_; }
  int topCapHeight() const { return topCap_; }
  explicit operator bool() const { return image_ != nullptr; }
  // The caps actually used, in points (after cutting them to the picture).
  kit::EdgeInsets capInsets() const { return caps_; }

  // The picture stretched into `dest` (nothing for no picture or an empty rectangle).
  void draw(kit::Context& context, const kit::Rect& dest) const;
  // The picture stretched to `size` points at `scale`; the plain picture for an empty size.
  kit::ImagePtr imageOfSize(kit::Size size, double scale) const;

 private:
  kit::ImagePtr image_;
  int leftCap_ = 0, topCap_ = 0;
  kit::EdgeInsets caps_;
  // The nine pieces of the upright picture, row by row (top-left first); null where a piece is
  // empty. Each piece is drawn on its own, so stretching never blends in its neighbours' pixels.
  std::array<kit::ImagePtr, 9> pieces_;
};

}  // namespace Help
