#include "kit/ui/LongPressGestureRecognizer.h"

#include <cmath>

namespace kit {

void LongPressGestureRecognizer::touchesBegan(const TouchList&, const Event&) {
  if (state() != State::Possible) return;
  const int n = static_cast<int>(touches().size());
  if (n > touchesRequired_) {
    setState(State::Failed);
    return;
  }
  if (n == touchesRequired_) {
    start_ = centroidInWindow();
    waiting_ = true;
    startTimer(minimumDuration_, [](GestureRecognizer& g) {
      auto& self = static_cast<LongPressGestureRecognizer&>(g);
      self.waiting_ = false;
      if (self.state() == State::Possible) self.setState(State::Began);
    });
  }
}

void LongPressGestureRecognizer::touchesMoved(const TouchList&, const Event&) {
  if (state() == State::Possible) {
    const Point d = centroidInWindow() - start_;
    if (waiting_ && std::hypot(d.x, d.y) > allowableMovement_) setState(State::Failed);
  } else if (state() == State::Began || state() == State::Changed) {
    setState(State::Changed);
  }
}

void LongPressGestureRecognizer::touchesEnded(const TouchList&, const Event&) {
  if (state() == State::Possible) {
    setState(State::Failed);
  } else if (state() == State::Began || state() == State::Changed) {
    setState(State::Ended);
  }
}

void LongPressGestureRecognizer::touchesCancelled(const TouchList&, const Event&) {
  if (state() == State::Possible) {
    setState(State::Failed);
  } else if (state() == State::Began || state() == State::Changed) {
    setState(State::Cancelled);
  }
}

void LongPressGestureRecognizer::reset() {
  waiting_ = false;
  start_ = Point{};
}

}  // namespace kit
