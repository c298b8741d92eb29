#pragma once

#include "kit/graphics/Geometry.h"

namespace kit {

// The phone screen the app believes it runs on: 375 x 667 points at scale 2 unless the host or a
// test configures another. Main thread only.
class Screen {
 public:
  static Screen& main();

  Rect bounds() const { return bounds_; }
  void setSize(Size size) { bounds_ = Rect({0, 0}, size); }
  double scale() const { return scale_; }
  void setScale(double scale) { scale_ = scale > 0 ? scale : 1; }
  // Back to 375 x 667 at scale 2.
  void reset();

 private:
  Screen() = default;
  Rect bounds_{0, 0, 375, 667};
  double scale_ = 2;
};

}  // namespace kit
