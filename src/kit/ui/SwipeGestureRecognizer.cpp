/*
 * Follows the centroid of the touches from touch-down and decides during movement, as soon as the
 * stroke is long enough, whether it is a swipe. Too many touches, too much time, a wrong direction
 * or lifting early end in Failed.
 */
#include "kit/ui/SwipeGestureRecognizer.h"

#include <cmath>

namespace kit {

void SwipeGestureRecognizer::touchesBegan(const TouchList&, const Event& event) {
  if (state() != State::Possible) return;
  if (static_cast<int>(touches().size()) > touchesRequired_) {
    setState(State::Failed);
    return;
  }
  if (!started_) {
    started_ = true;
    startTime_ = event.timestamp;
  }
  // Each added touch shifts the centroid, so the start point is taken again, while startTime_
  // keeps the first touch's time.
  start_ = centroidInWindow();
}

void SwipeGestureRecognizer::touchesMoved(const TouchList&, const Event& event) {
  if (state() != State::Possible || static_cast<int>(touches().size()) != touchesRequired_) return;
  const double elapsed = std::chrono::duration<double>(event.timestamp - startTime_).count();
  if (elapsed > kMaximumDuration) {
    setState(State::Failed);
    return;
  }
  const Point d = centroidInWindow() - start_;
  const double major = std::max(std::abs(d.x), std::abs(d.y));
  if (major < 10) return;  // no direction yet
  SwipeDirection dir;
  // The larger axis decides and a tie counts as horizontal: d = (30, -12) is Right with major 30,
  // still short of kMinimumDistance.
  if (std::abs(d.x) >= std::abs(d.y)) {
    dir = d.x > 0 ? SwipeDirection::Right : SwipeDirection::Left;
  } else {
    dir = d.y > 0 ? SwipeDirection::Down : SwipeDirection::Up;
  }
  if (!hasDirection(direction_, dir)) {
    setState(State::Failed);
    return;
  }
  if (major >= kMinimumDistance) {
    recognized_ = dir;
    setState(State::Recognized);
  }
}

void SwipeGestureRecognizer::touchesEnded(const TouchList&, const Event&) {
  if (state() == State::Possible) setState(State::Failed);
}

void SwipeGestureRecognizer::touchesCancelled(const TouchList&, const Event&) {
  if (state() == State::Possible) setState(State::Failed);
}

void SwipeGestureRecognizer::reset() {
  started_ = false;
  start_ = Point{};
}

}  // namespace kit
