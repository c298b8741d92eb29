/*
 * Turns the centroid of the fingers in contact into a running translation and a velocity. The
 * translation is what earlier finger sets gathered plus the distance from anchor_ to current_. A
 * move updates the centroid, records a sample and only then changes state, so anything that reacts
 * to the state reads fresh values.
 */
#include "kit/ui/PanGestureRecognizer.h"

#include <cmath>

#include "kit/ui/View.h"

namespace kit {
namespace {

Point centroid(const TouchList& touches, Point fallback) {
  if (touches.empty()) return fallback;
  Point sum;
  for (const auto& t : touches) sum = sum + t->locationInWindow();
  return {sum.x / touches.size(), sum.y / touches.size()};
}

}  // namespace

Point PanGestureRecognizer::translationInWindow() const { return accumulated_ + (current_ - anchor_); }

Point PanGestureRecognizer::translationInView(const View* view) const {
  return vectorInView(translationInWindow(), anchor_, view);
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
  Point inWindow = translation;
  if (view) inWindow = view->convertPoint(translation, nullptr) - view->convertPoint(Point{}, nullptr);
  // Solved so that translationInWindow() returns the requested value right now: with the centroid
  // 30 points past the anchor, asking for 0 stores -30. The samples hold translations from before
  // the jump, which would otherwise count as speed.
  accumulated_ = inWindow - (current_ - anchor_);
  samples_.clear();
}

Point PanGestureRecognizer::velocityInView(const View* view) const {
  if (samples_.size() < 2) return {};
  const auto& first = samples_.front();
  const auto& last = samples_.back();
  const double dt = std::chrono::duration<double>(last.first - first.first).count();
  if (dt <= 0) return {};
  const Point v{(last.second.x - first.second.x) / dt, (last.second.y - first.second.y) / dt};
  return vectorInView(v, anchor_, view);
}

void PanGestureRecognizer::rebase(Point newCentroid) {
  // A finger joining or leaving moves the centroid; the translation must not jump with it.
  accumulated_ = translationInWindow();
  anchor_ = newCentroid;
  current_ = newCentroid;
}

void PanGestureRecognizer::sample(Clock::TimePoint t) {
  // Samples hold translations, not centroids, so a finger joining adds no false speed. With
  // samples at 0, 40, 90 and 150 ms, the horizon is 50 ms: the first is dropped and the one at 40
  // ms stays as baseline.
  samples_.emplace_back(t, translationInWindow());
  // Keep a tenth of a second, plus the sample just before it as the baseline.
  const auto horizon = t - std::chrono::milliseconds(100);
  while (samples_.size() > 2 && samples_[1].first <= horizon) samples_.pop_front();
}

void PanGestureRecognizer::touchesBegan(const TouchList&, const Event& event) {
  const auto fingers = fingersDown();
  // Too many fingers fail the gesture only before it has begun; later ones just rebase it.
  if (state() == State::Possible && fingers.size() > maxTouches_) {
    setState(State::Failed);
    return;
  }
  rebase(centroid(fingers, current_));
  sample(event.timestamp);
}

void PanGestureRecognizer::touchesMoved(const TouchList&, const Event& event) {
  const auto fingers = fingersDown();
  current_ = centroid(fingers, current_);
  sample(event.timestamp);
  if (state() == State::Possible) {
    const Point t = translationInWindow();
    if (fingers.size() >= minTouches_ && fingers.size() <= maxTouches_ && std::hypot(t.x, t.y) >= kHysteresis) {
      setState(State::Began);
    }
  } else if (state() == State::Began || state() == State::Changed) {
    setState(State::Changed);
  }
}

void PanGestureRecognizer::touchesEnded(const TouchList&, const Event& event) {
  const auto fingers = fingersDown();
  // Sampled before the state changes, so a finger that rested before lifting lowers the final
  // velocity.
  sample(event.timestamp);
  const bool active = state() == State::Began || state() == State::Changed;
  if (fingers.empty() || (active && fingers.size() < minTouches_)) {
    setState(active ? State::Ended : State::Failed);
    return;
  }
  rebase(centroid(fingers, current_));
}

void PanGestureRecognizer::touchesCancelled(const TouchList&, const Event&) {
  const bool active = state() == State::Began || state() == State::Changed;
  setState(active ? State::Cancelled : State::Failed);
}

void PanGestureRecognizer::reset() {
  anchor_ = accumulated_ = current_ = Point{};
  samples_.clear();
}

}  // namespace kit
