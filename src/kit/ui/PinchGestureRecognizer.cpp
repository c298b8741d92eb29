/*
 * Reports a pinch as a base scale times the distance between the first two fingers over a
 * reference distance. Once fewer than two fingers remain, the last measured distance stands in, so
 * the scale can still be read as the gesture ends.
 */
#include "kit/ui/PinchGestureRecognizer.h"

#include <cmath>

namespace kit {

double PinchGestureRecognizer::distance() const {
  const auto fingers = fingersDown();
  if (fingers.size() < 2) return lastDistance_;
  const Point a = fingers[0]->locationInWindow(), b = fingers[1]->locationInWindow();
  return std::hypot(a.x - b.x, a.y - b.y);
}

double PinchGestureRecognizer::scale() const {
  if (referenceDistance_ <= 0) return baseScale_;
  return baseScale_ * distance() / referenceDistance_;
}

void PinchGestureRecognizer::setScale(double scale) {
  baseScale_ = scale;
  // Makes the present distance the new reference: after setScale(1) at 150 points, spreading to
  // 300 gives 2.
  referenceDistance_ = distance();
}

void PinchGestureRecognizer::touchesBegan(const TouchList&, const Event& event) {
  // An initial distance of 0 means no pair has been measured yet, so a third finger does not
  // restart the measurement.
  if (fingersDown().size() >= 2 && initialDistance_ <= 0) {
    initialDistance_ = distance();
    if (initialDistance_ <= 0) initialDistance_ = 1;  // two fingers on one spot
    lastDistance_ = initialDistance_;
    if (state() == State::Possible) referenceDistance_ = initialDistance_;
    lastTime_ = event.timestamp;
  }
}

void PinchGestureRecognizer::touchesMoved(const TouchList&, const Event& event) {
  if (fingersDown().size() < 2 || initialDistance_ <= 0) return;
  const double d = distance();
  const double dt = std::chrono::duration<double>(event.timestamp - lastTime_).count();
  // Needs the previous distance and time, so both are updated afterwards. At base scale 1 and
  // reference 100, going from 100 to 110 in 0.05 s gives 2 per second.
  if (dt > 0 && referenceDistance_ > 0) velocity_ = baseScale_ * (d - lastDistance_) / referenceDistance_ / dt;
  lastDistance_ = d;
  lastTime_ = event.timestamp;
  if (state() == State::Possible) {
    if (std::abs(d - initialDistance_) >= kHysteresis) setState(State::Began);
  } else if (state() == State::Began || state() == State::Changed) {
    setState(State::Changed);
  }
}

void PinchGestureRecognizer::touchesEnded(const TouchList&, const Event&) {
  const auto left = fingersDown().size();
  const bool active = state() == State::Began || state() == State::Changed;
  if (active && left < 2) {
    setState(State::Ended);
  } else if (!active && left == 0) {
    setState(State::Failed);
  } else if (!active && left < 2) {
    initialDistance_ = 0;  // wait for a second finger again
  }
}

void PinchGestureRecognizer::touchesCancelled(const TouchList&, const Event&) {
  const bool active = state() == State::Began || state() == State::Changed;
  setState(active ? State::Cancelled : State::Failed);
}

void PinchGestureRecognizer::reset() {
  initialDistance_ = referenceDistance_ = lastDistance_ = 0;
  baseScale_ = 1;
  velocity_ = 0;
}

}  // namespace kit
