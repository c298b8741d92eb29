#pragma once

#include "kit/ui/GestureRecognizer.h"

namespace kit {

// Continuous, two fingers: the scale is the fingers' distance over their distance at touch-down.
class PinchGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  double scale() const;
  void setScale(double scale);
  // Scale per second.
  double velocity() const { return velocity_; }

  static constexpr double kHysteresis = 8;  // points the distance must change before beginning

 protected:
  void touchesBegan(const TouchList& touches, const Event& event) override;
  void touchesMoved(const TouchList& touches, const Event& event) override;
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void touchesCancelled(const TouchList& touches, const Event& event) override;
  void reset() override;

 private:
  double distance() const;

  double initialDistance_ = 0;  // distance when the two fingers were down
  double referenceDistance_ = 0;
  double baseScale_ = 1;
  double lastDistance_ = 0;
  double velocity_ = 0;
  Clock::TimePoint lastTime_{};
};

}  // namespace kit
