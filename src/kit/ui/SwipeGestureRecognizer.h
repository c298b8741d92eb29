/*
 * Recognises a swipe by direction, distance and time. Directions are bit flags, so one recognizer
 * can accept several; the touch handlers move the state from Possible to Recognized or Failed, and
 * reset prepares the next stroke.
 */
#pragma once

#include "kit/ui/GestureRecognizer.h"

namespace kit {

// Each value is a separate bit, so Left | Up is 2 | 4 = 6.
enum class SwipeDirection : unsigned { Right = 1, Left = 2, Up = 4, Down = 8 };
constexpr SwipeDirection operator|(SwipeDirection a, SwipeDirection b) {
  return static_cast<SwipeDirection>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
// True when the two share a bit: for the set 6, Up gives 6 & 4 = 4 and Right gives 6 & 1 = 0.
constexpr bool hasDirection(SwipeDirection set, SwipeDirection d) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(d)) != 0;
}

// Discrete: a quick straight stroke of at least 50 points in one of the allowed directions,
// within half a second of touch-down.
class SwipeGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  SwipeDirection direction() const { return direction_; }
  void setDirection(SwipeDirection direction) { direction_ = direction; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n < 1 ? 1 : n; }
  // The direction of the stroke that was recognised.
  SwipeDirection recognizedDirection() const { return recognized_; }

  static constexpr double kMinimumDistance = 50;
  static constexpr double kMaximumDuration = 0.5;

 protected:
  void touchesBegan(const TouchList& touches, const Event& event) override;
  void touchesMoved(const TouchList& touches, const Event& event) override;
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void touchesCancelled(const TouchList& touches, const Event& event) override;
  void reset() override;

 private:
  SwipeDirection direction_ = SwipeDirection::Right;
  // Left alone by reset, so the last recognised direction can still be read after the gesture.
  SwipeDirection recognized_ = SwipeDirection::Right;
  int touchesRequired_ = 1;
  // Tells the first touch of a stroke, which sets startTime_, from later ones.
  bool started_ = false;
  Point start_;
  Clock::TimePoint startTime_{};
};

}  // namespace kit
