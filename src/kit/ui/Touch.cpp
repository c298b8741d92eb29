/*
 * Converts a touch's stored window position to a view's coordinates, and answers which recognisers
 * and touches belong together from weak references taken at the time of the call.
 */
#include "kit/ui/Touch.h"

#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit {

Touch::Touch(int identifier, Point locationInWindow, Clock::TimePoint timestamp, int tapCount)
    : id_(identifier), location_(locationInWindow), previous_(locationInWindow), timestamp_(timestamp),
      tapCount_(tapCount) {}

Point Touch::locationInView(const View* view) const {
  // A null source stands for root coordinates, which are the window's for a view inside one.
  return view ? view->convertPointFrom(location_, nullptr) : location_;
}

Point Touch::previousLocationInView(const View* view) const {
  return view ? view->convertPointFrom(previous_, nullptr) : previous_;
}

std::vector<std::shared_ptr<GestureRecognizer>> Touch::gestureRecognizers() const {
  std::vector<std::shared_ptr<GestureRecognizer>> out;
  for (const auto& weak : recognizers_) {
    if (auto g = weak.lock()) out.push_back(std::move(g));
  }
  return out;
}

TouchList Event::touchesForView(const View* view) const {
  TouchList out;
  for (const auto& t : allTouches) {
    auto v = t->view();
    // Touches on descendants count too, and a touch whose view is gone is left out.
    if (v && (v.get() == view || v->isDescendantOf(view))) out.push_back(t);
  }
  return out;
}

}  // namespace kit
