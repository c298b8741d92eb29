#pragma once

#include <memory>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/graphics/Geometry.h"

namespace kit {

class View;
class Window;
class GestureRecognizer;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen, from touch-down to lift-off. The window that received it updates it
// in place, so a responder may keep it for the duration of the touch.
class Touch {
 public:
  Touch(int identifier, Point locationInWindow, Clock::TimePoint timestamp, int tapCount);

  int identifier() const { return id_; }
  TouchPhase phase() const { return phase_; }
  Clock::TimePoint timestamp() const { return timestamp_; }
  // Consecutive taps at about the same place: 1 for a first touch, 2 for the second of a double tap.
  int tapCount() const { return tapCount_; }

  // In the coordinates of `view` (the window's when null or when the view is in no window).
  Point locationInView(const View* view) const;
  Point previousLocationInView(const View* view) const;
  Point locationInWindow() const { return location_; }
  Point previousLocationInWindow() const { return previous_; }

  // The view the touch began on, and its window.
  std::shared_ptr<View> view() const { return view_.lock(); }
  std::shared_ptr<Window> window() const { return window_.lock(); }
  // The recognisers that receive this touch.
  std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers() const;

 private:
  friend class Window;
  int id_;
  TouchPhase phase_ = TouchPhase::Began;
  Point location_, previous_;
  Clock::TimePoint timestamp_;
  int tapCount_ = 1;
  std::weak_ptr<View> view_;
  std::weak_ptr<Window> window_;
  std::vector<std::weak_ptr<GestureRecognizer>> recognizers_;
};

using TouchList = std::vector<std::shared_ptr<Touch>>;

// The touches of one input step: those that changed and every other finger still down.
struct Event {
  TouchList allTouches;
  Clock::TimePoint timestamp;

  TouchList touchesForView(const View* view) const;
};

}  // namespace kit
