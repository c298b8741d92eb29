/*
 * Keeps the settings and running counts of a tap recognizer, which the touch callbacks update and
 * reset() clears for the next attempt.
 */
#pragma once

#include <map>

#include "kit/ui/GestureRecognizer.h"

namespace kit {

// Discrete: n taps of n fingers, each finger staying within 10 points, the next tap starting
// within 0.35 s of the last lift.
class TapGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  int numberOfTapsRequired() const { return tapsRequired_; }
  // Values below 1 become 1, so 0 or -3 still asks for one tap.
  void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps < 1 ? 1 : taps; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

  static constexpr double kMaximumTapInterval = 0.35;
  static constexpr double kAllowableMovement = 10;
  static constexpr double kAllowableDistanceBetweenTaps = 45;

 protected:
  void touchesBegan(const TouchList& touches, const Event& event) override;
  void touchesMoved(const TouchList& touches, const Event& event) override;
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void touchesCancelled(const TouchList& touches, const Event& event) override;
  void reset() override;

 private:
  int tapsRequired_ = 1;
  int touchesRequired_ = 1;
  int tapsDone_ = 0;
  int touchesThisTap_ = 0;
  bool firstTapPlaced_ = false;
  // Set by the first touch of the whole sequence, not of each tap; later touches are measured from
  // it.
  Point firstTapLocation_;
  // Start of each finger in the current tap; the pointers serve as keys and own nothing.
  std::map<const Touch*, Point> starts_;
};

}  // namespace kit
