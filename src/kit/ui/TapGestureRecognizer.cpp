/*
 * Counts taps across the touch callbacks and ends in one Recognized or Failed state. A landing
 * finger stores its start and stops the wait timer, moves are checked against that start, and the
 * lift of the last finger completes a tap. That lift either recognizes or starts the timer for the
 * next tap, and the tap count lasts until reset().
 */
#include "kit/ui/TapGestureRecognizer.h"

#include <cmath>

namespace kit {
namespace {

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::size_t stillDown(const TouchList& touches) {
  std::size_t n = 0;
  for (const auto& t : touches) {
    if (t->phase() != TouchPhase::Ended && t->phase() != TouchPhase::Cancelled) ++n;
  }
  return n;
}

}  // namespace

void TapGestureRecognizer::touchesBegan(const TouchList& touches, const Event&) {
  if (state() != State::Possible) return;
  stopTimer();  // the next tap came in time
  for (const auto& t : touches) {
    const Point p = t->locationInWindow();
    if (!firstTapPlaced_) {
      firstTapPlaced_ = true;
      firstTapLocation_ = p;
    } else if (distance(p, firstTapLocation_) > kAllowableDistanceBetweenTaps) {
      setState(State::Failed);
      return;
    }
    starts_[t.get()] = p;
  }
  // Fingers of one tap may land in separate calls, so the count adds up until the lift.
  touchesThisTap_ += static_cast<int>(touches.size());
  if (touchesThisTap_ > touchesRequired_) setState(State::Failed);
}

void TapGestureRecognizer::touchesMoved(const TouchList& touches, const Event&) {
  if (state() != State::Possible) return;
  for (const auto& t : touches) {
    auto it = starts_.find(t.get());
    if (it != starts_.end() && distance(t->locationInWindow(), it->second) > kAllowableMovement) {
      setState(State::Failed);
      return;
    }
  }
}

void TapGestureRecognizer::touchesEnded(const TouchList& touches, const Event& event) {
  // The lift may carry a new position, so it passes the movement check first, which can change the
  // state tested next.
  touchesMoved(touches, event);
  if (state() != State::Possible || stillDown(this->touches()) > 0) return;
  if (touchesThisTap_ != touchesRequired_) {
    setState(State::Failed);
    return;
  }
  ++tapsDone_;
  touchesThisTap_ = 0;
  starts_.clear();
  // With two taps required, the first lift gives 1 and starts the timer; the second gives 2 and
  // recognizes.
  if (tapsDone_ >= tapsRequired_) {
    setState(State::Recognized);
  } else {
    startTimer(kMaximumTapInterval, [](GestureRecognizer& g) {
      if (g.state() == State::Possible) static_cast<TapGestureRecognizer&>(g).setState(State::Failed);
    });
  }
}

void TapGestureRecognizer::touchesCancelled(const TouchList&, const Event&) { setState(State::Failed); }

void TapGestureRecognizer::reset() {
  tapsDone_ = 0;
  touchesThisTap_ = 0;
  firstTapPlaced_ = false;
  starts_.clear();
}

}  // namespace kit
