#pragma once

#include "kit/ui/GestureRecognizer.h"

namespace kit {

// Continuous: begins when the fingers stayed down (within 10 points) for the minimum duration,
// measured on the Clock; changes while they move, ends when they lift.
class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  double minimumPressDuration() const { return minimumDuration_; }
  void setMinimumPressDuration(double seconds) { minimumDuration_ = seconds; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n < 1 ? 1 : n; }
  double allowableMovement() const { return allowableMovement_; }
  void setAllowableMovement(double points) { allowableMovement_ = points; }

 protected:
  void touchesBegan(const TouchList& touches, const Event& event) override;
  void touchesMoved(const TouchList& touches, const Event& event) override;
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void touchesCancelled(const TouchList& touches, const Event& event) override;
  void reset() override;

 private:
  double minimumDuration_ = 0.5;
  int touchesRequired_ = 1;
  double allowableMovement_ = 10;
  Point start_;
  bool waiting_ = false;
};

}  // namespace kit
