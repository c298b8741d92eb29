/*
 * Holds what gestures of every kind share: the targets, the touches being followed, the state and
 * one timer. A subclass reports progress through setState, which hands the request to the window,
 * or without a window stores the state and runs the actions at once. Touch positions are gathered
 * in window coordinates and converted to a view's only when asked for. resetState clears the
 * touches and the timer for the next gesture but keeps targets, delegate and failure requirements.
 */
#include "kit/ui/GestureRecognizer.h"

#include <algorithm>

#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit {

GestureRecognizer::GestureRecognizer(Action action) { addTarget(std::move(action)); }

GestureRecognizer::~GestureRecognizer() { stopTimer(); }

void GestureRecognizer::addTarget(Action action) {
  if (action) targets_.push_back({false, {}, std::move(action)});
}

void GestureRecognizer::addTarget(std::weak_ptr<void> owner, Action action) {
  if (action) targets_.push_back({true, std::move(owner), std::move(action)});
}

void GestureRecognizer::removeAllTargets() { targets_.clear(); }

std::shared_ptr<View> GestureRecognizer::view() const {
  return view_ ? std::static_pointer_cast<View>(view_->weak_from_this().lock()) : nullptr;
}

void GestureRecognizer::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  if (!enabled) {
    // A gesture under way ends as Cancelled, one still undecided that holds touches as Failed; the
    // request goes out before enabled_ changes.
    if (state_ == State::Began || state_ == State::Changed) {
      setState(State::Cancelled);
    } else if (state_ == State::Possible && !touches_.empty()) {
      setState(State::Failed);
    }
  }
  enabled_ = enabled;
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
  if (other && other.get() != this) requiredToFail_.push_back(other);
}

bool GestureRecognizer::requiresToFail(const GestureRecognizer& other) const {
  // An expired entry locks to null and so matches no recogniser.
  return std::any_of(requiredToFail_.begin(), requiredToFail_.end(),
                     [&](const auto& w) { return w.lock().get() == &other; });
}

bool GestureRecognizer::canRecognizeSimultaneously(GestureRecognizer& a, GestureRecognizer& b) {
  if (auto d = a.delegate(); d && d->shouldRecognizeSimultaneously(a, b)) return true;
  if (auto d = b.delegate(); d && d->shouldRecognizeSimultaneously(b, a)) return true;
  return false;
}

bool GestureRecognizer::sharesTouchesWith(const GestureRecognizer& other) const {
  // Compares seen_, not touches_, so a finger that has already lifted still makes the two compete.
  return std::any_of(seen_.begin(), seen_.end(), [&](const auto& t) {
    return std::find(other.seen_.begin(), other.seen_.end(), t) != other.seen_.end();
  });
}

TouchList GestureRecognizer::fingersDown() const {
  TouchList out;
  for (const auto& t : touches_) {
    if (t->phase() != TouchPhase::Ended && t->phase() != TouchPhase::Cancelled) out.push_back(t);
  }
  return out;
}

Point GestureRecognizer::centroidInWindow() const {
  // With no touches left the mean would divide by zero, so the remembered point answers instead.
  if (touches_.empty()) return lastCentroid_;
  Point sum;
  for (const auto& t : touches_) sum = sum + t->locationInWindow();
  const double n = static_cast<double>(touches_.size());
  return {sum.x / n, sum.y / n};
}

Point GestureRecognizer::locationInView(const View* view) const {
  const Point p = centroidInWindow();
  return view ? view->convertPointFrom(p, nullptr) : p;
}

Point GestureRecognizer::locationOfTouch(std::size_t index, const View* view) const {
  if (index >= touches_.size()) return locationInView(view);
  return touches_[index]->locationInView(view);
}

Point GestureRecognizer::vectorInView(Point vector, Point anchor, const View* view) {
  if (!view) return vector;
  // Converts both ends and subtracts, so the view's offset drops out and only its scaling or
  // turning affects the vector.
  return view->convertPointFrom(anchor + vector, nullptr) - view->convertPointFrom(anchor, nullptr);
}

void GestureRecognizer::touchesBegan(const TouchList&, const Event&) {}
void GestureRecognizer::touchesMoved(const TouchList&, const Event&) {}
void GestureRecognizer::touchesEnded(const TouchList&, const Event&) {}
void GestureRecognizer::touchesCancelled(const TouchList&, const Event&) {}
void GestureRecognizer::reset() {}

void GestureRecognizer::setState(State state) {
  // Here state_ is left to the window, so a caller cannot count on the new state being in place on
  // return.
  if (auto window = window_.lock()) {
    window->recognizerRequestsState(*this, static_cast<int>(state));
    return;
  }
  // Outside a window nobody competes: take the state as it is.
  if (state == State::Possible) return;
  state_ = state;
  if (state != State::Failed) sendActions();
}

void GestureRecognizer::sendActions() {
  // An action may drop the last reference to this recogniser or change its targets; the held
  // pointer and the copied list keep the loop valid.
  auto keep = weak_from_this().lock();
  const auto targets = targets_;
  for (const auto& t : targets) {
    // An empty weak_ptr also counts as expired, so the owned flag is what tells a target without
    // an owner from one whose owner is gone.
    if (t.owned && t.owner.expired()) continue;
    t.action(*this);
  }
}

void GestureRecognizer::resetState() {
  stopTimer();
  // Runs before the lists are cleared, so a subclass's reset can still look at the old touches.
  reset();
  state_ = State::Possible;
  pending_.reset();
  touches_.clear();
  seen_.clear();
}

void GestureRecognizer::startTimer(double seconds, std::function<void(GestureRecognizer&)> fire) {
  stopTimer();
  std::weak_ptr<GestureRecognizer> weak = weak_from_this();
  // Without a shared_ptr owner, as during construction, no timer is set.
  if (weak.expired()) return;
  const auto delay = std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds));
  timer_ = RunLoop::main().scheduleAfter(delay, [weak, fire = std::move(fire)] {
    if (auto g = weak.lock()) {
      // Cleared before the callback, which may start the next timer and must not have its id
      // overwritten.
      g->timer_ = 0;
      fire(*g);
    }
  });
}

void GestureRecognizer::stopTimer() {
  if (timer_) RunLoop::main().cancel(timer_);
  timer_ = 0;
}

}  // namespace kit
