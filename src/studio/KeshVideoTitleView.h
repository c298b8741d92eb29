#pragma once

#include "kit/ui/Label.h"

// The strip along a video thumbnail's bottom: a darkening gradient, the video icon at the left and
// the duration at the right, in white system 12.
class KeshVideoTitleView : public kit::Label {
 public:
  static constexpr double kHeight = 20;
  explicit KeshVideoTitleView(const kit::Rect& frame);
  void draw(kit::Context& context, const kit::Rect& rect) override;
};
