#pragma once

#include <deque>
#include <limits>

#include "kit/ui/GestureRecognizer.h"

namespace kit {

// Continuous: begins once the fingers' centroid moved 10 points from where it went down.
// Translation counts from touch-down.
class PanGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  std::size_t minimumNumberOfTouches() const { return minTouches_; }
  void setMinimumNumberOfTouches(std::size_t n) { minTouches_ = n < 1 ? 1 : n; }
  std::size_t maximumNumberOfTouches() const { return maxTouches_; }
  void setMaximumNumberOfTouches(std::size_t n) { maxTouches_ = n; }

  // In the coordinates of `view` (the window's when null).
  Point translationInView(const View* view) const;
  void setTranslation(Point translation, const View* view);
  // Points per second over the last tenth of a second.
  Point velocityInView(const View* view) const;

  static constexpr double kHysteresis = 10;

 protected:
  void touchesBegan(const TouchList& touches, const Event& event) override;
  void touchesMoved(const TouchList& touches, const Event& event) override;
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void touchesCancelled(const TouchList& touches, const Event& event) override;
  void reset() override;

 private:
  Point translationInWindow() const;
  void rebase(Point newCentroid);
  void sample(Clock::TimePoint t);

  std::size_t minTouches_ = 1;
  std::size_t maxTouches_ = std::numeric_limits<std::size_t>::max();
  Point anchor_;       // centroid where the current finger set started counting
  Point accumulated_;  // translation gathered by earlier finger sets
  Point current_;      // latest centroid
  std::deque<std::pair<Clock::TimePoint, Point>> samples_;
};

}  // namespace kit
