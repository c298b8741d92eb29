#pragma once

#include "kit/ui/PanGestureRecognizer.h"

namespace kit {

// A pan that only starts from near the left edge of its view (the swipe back of a navigation
// controller): a first finger further in than `edgeWidth` points makes it fail at once.
class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
 public:
  static constexpr double kDefaultEdgeWidth = 20;

  using PanGestureRecognizer::PanGestureRecognizer;

  double edgeWidth() const { return edgeWidth_; }
  void setEdgeWidth(double width) { edgeWidth_ = width; }

 protected:
  void touchesBegan(const TouchList& touches, const Event& event) override;

 private:
  double edgeWidth_ = kDefaultEdgeWidth;
};

}  // namespace kit
