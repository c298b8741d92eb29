#include "kit/ui/ScreenEdgePanGestureRecognizer.h"

#include "kit/ui/View.h"

namespace kit {

void ScreenEdgePanGestureRecognizer::touchesBegan(const TouchList& touches, const Event& event) {
  if (state() == State::Possible && numberOfTouches() == touches.size() && !touches.empty()) {
    // The gesture's first finger decides: it has to come in from the edge.
    const Point p = touches.front()->locationInView(viewPtr());
    if (p.x > edgeWidth_) {
      setState(State::Failed);
      return;
    }
  }
  PanGestureRecognizer::touchesBegan(touches, event);
}

}  // namespace kit
