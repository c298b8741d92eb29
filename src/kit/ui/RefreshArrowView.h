#pragma once

#include "kit/ui/View.h"

namespace kit {

// The arrow of the plain refresh controls: points down (or up, turned by a transform) at the
// middle of its bounds. Takes no touches.
class RefreshArrowView : public View {
 public:
  RefreshArrowView();
  void draw(Context& context, const Rect& rect) override;
  Size sizeThatFits(Size) const override { return {15, 40}; }
};

}  // namespace kit
