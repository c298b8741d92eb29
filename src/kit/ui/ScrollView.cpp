/*
 * Scrolls content by moving the origin of the view's own bounds, which is the content offset.
 * Dragging sets the offset directly; on release a target is worked out and a timed motion carries
 * the offset there, with a display link calling step() until the curve ends. Animated scrolls and
 * zooms use that same single motion slot, so starting one replaces whatever was running. Scroll
 * events go to the delegate first and then to the observers, while zoom events go to the delegate
 * alone. Callbacks can run app code in the middle of a method, which is why state is settled
 * before some of them and observer lists are copied.
 */
#include "kit/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "kit/graphics/Context.h"
#include "kit/ui/PanGestureRecognizer.h"
#include "kit/ui/PinchGestureRecognizer.h"

namespace kit {
namespace {

constexpr double kPagingFlickVelocity = 200;  // points per second that turn the page
// An axis released more slowly than this, in points per second, does not glide.
constexpr double kFlingMinimumVelocity = 20;
constexpr double kSnapDuration = 0.35;
constexpr double kAnimatedScrollDuration = 0.3;
constexpr double kIndicatorThickness = 2.5;
constexpr double kIndicatorInset = 2.5;
// Keeps the bar visible for very long content.
constexpr double kIndicatorMinimumLength = 36;

// Fast at first, then settling: halfway through the time, 0.875 of the distance is done.
double easeOut(double t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

}  // namespace

ScrollView::ScrollView() : ScrollView(Rect()) {}

ScrollView::ScrollView(const Rect& frame) : View(frame), link_([this] { step(); }) {
  setClipsToBounds(true);
  pan_ = std::make_shared<PanGestureRecognizer>();
  pan_->addTarget([this](GestureRecognizer& g) {
    // The recogniser is shared and could be attached to another view; its events are then not this
    // view's to handle.
    if (g.viewPtr() == this) handlePan();
  });
  pinch_ = std::make_shared<PinchGestureRecognizer>();
  pinch_->addTarget([this](GestureRecognizer& g) {
    if (g.viewPtr() == this) handlePinch();
  });
  addGestureRecognizer(pan_);
  addGestureRecognizer(pinch_);
}

// The link's callback captures `this`, so it must not fire once destruction begins.
ScrollView::~ScrollView() { link_.stop(); }

// Leaves the offset where it is, even if it now lies past the new limits. Only observers hear of
// the change, through a copy of the list so that they may detach during the call.
void ScrollView::setContentSize(Size size) {
  if (size == contentSize_) return;
  contentSize_ = size;
  setNeedsDisplay();
  for (const auto& weak : std::vector<std::weak_ptr<ScrollViewObserver>>(observers_)) {
    if (auto o = weak.lock()) o->scrollViewDidChangeContentSize(*this);
  }
}

// Expired entries are dropped here, so the list does not grow with dead observers. Duplicates are
// kept: an observer added twice is told twice.
void ScrollView::addObserver(std::weak_ptr<ScrollViewObserver> observer) {
  std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
  observers_.push_back(std::move(observer));
}

void ScrollView::removeObserver(const ScrollViewObserver* observer) {
  std::erase_if(observers_, [observer](const auto& weak) {
    auto o = weak.lock();
    return !o || o.get() == observer;
  });
}

// Each observer is locked just before its call, so one destroyed by an earlier callback is
// skipped. One that was removed but is still alive is told this last time, because the loop runs
// over the copy.
void ScrollView::notify(const std::function<void(ScrollViewDelegate&)>& call) {
  if (auto d = delegate()) call(*d);
  if (observers_.empty()) return;
  // An observer may detach itself (or others) while being told.
  for (const auto& weak : std::vector<std::weak_ptr<ScrollViewObserver>>(observers_)) {
    if (auto o = weak.lock()) call(*o);
  }
}

void ScrollView::setContentInset(EdgeInsets insets) {
  contentInset_ = insets;
  setNeedsDisplay();
}

void ScrollView::setShowsHorizontalScrollIndicator(bool on) {
  showsHorizontal_ = on;
  setNeedsDisplay();
}

void ScrollView::setShowsVerticalScrollIndicator(bool on) {
  showsVertical_ = on;
  setNeedsDisplay();
}

// Must stay below 1: handlePan divides by 1 - rate and by log(rate), both of which are zero at 1.
void ScrollView::setDecelerationRate(double rate) { decelerationRate_ = std::clamp(rate, 0.5, 0.9999); }

// An inset opens room before the content: with 64 at the top, the resting offset is -64.
Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

// Never below the minimum, which std::clamp in clampOffset requires. With content 1000 high, a
// bottom inset of 50 and a view 480 high the limit is 570; with content 100 high and a top inset
// of 64 it is -64, so the content rests at the top.
Point ScrollView::maximumContentOffset() const {
  const Point min = minimumContentOffset();
  const Size size = bounds().size;
  return {std::max(min.x, contentSize_.width + contentInset_.right - size.width),
          std::max(min.y, contentSize_.height + contentInset_.bottom - size.height)};
}

Point ScrollView::clampOffset(Point offset) const {
  const Point min = minimumContentOffset(), max = maximumContentOffset();
  return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

// With bounce forced on, content that fits can still be dragged, though the limits bring it back
// on release.
bool ScrollView::canScrollHorizontally() const {
  return scrollEnabled_ && (alwaysBounceHorizontal_ || maximumContentOffset().x > minimumContentOffset().x);
}

bool ScrollView::canScrollVertically() const {
  return scrollEnabled_ && (alwaysBounceVertical_ || maximumContentOffset().y > minimumContentOffset().y);
}

// Neither clamps nor stops a running motion: step() calls it for each frame, and a drag past the
// edge relies on offsets outside the limits.
void ScrollView::setContentOffset(Point offset) {
  const Rect b = bounds();
  if (b.origin == offset) return;
  setBounds(Rect(offset, b.size));
  // Lists lay out the rows that came into view.
  setNeedsLayout();
  didScroll();
}

void ScrollView::didScroll() {
  setNeedsDisplay();
  notify([this](ScrollViewDelegate& d) { d.scrollViewDidScroll(*this); });
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  if (!animated) {
    // Without this the next step() would overwrite the new offset with a point on the old path.
    stopMotion();
    setContentOffset(offset);
    return;
  }
  // Nothing to travel, so no motion starts and no end-of-animation call follows.
  if (offset == contentOffset()) return;
  startMotion(Motion::Animation, offset, kAnimatedScrollDuration, [](double t) {
    return Animator::ease(AnimationCurve::EaseInOut, t);
  });
}

// Moves as little as possible on each axis: with 0 to 480 visible, a row from 500 to 544 gives an
// offset of 64. A rectangle larger than the view is aligned by its near edge, since both edges
// cannot fit.
void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  const Rect visible(contentOffset(), bounds().size);
  Point target = visible.origin;
  if (rect.minX() < visible.minX() || rect.width() > visible.width()) {
    target.x = rect.minX();
  } else if (rect.maxX() > visible.maxX()) {
    target.x = rect.maxX() - visible.width();
  }
  if (rect.minY() < visible.minY() || rect.height() > visible.height()) {
    target.y = rect.minY();
  } else if (rect.maxY() > visible.maxY()) {
    target.y = rect.maxY() - visible.height();
  }
  setContentOffset(clampOffset(target), animated);
}

// --- Touches and gestures ----------------------------------------------------------------------

bool ScrollView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  if (&recognizer == pan_.get()) {
    if (!scrollEnabled_) return false;
    // Only along an axis that scrolls, so a vertical list inside a horizontal pager still works.
    const Point t = pan_->translationInView(this);
    // The longer component of the movement picks the axis, and a tie counts as vertical.
    return std::abs(t.x) > std::abs(t.y) ? canScrollHorizontally() : canScrollVertically();
  }
  // A pinch needs both a range of scales and a view to zoom; otherwise it fails and leaves the
  // touches to others.
  if (&recognizer == pinch_.get()) return maximumZoomScale_ > minimumZoomScale_ && zoomingView() != nullptr;
  return View::gestureRecognizerShouldBegin(recognizer);
}

void ScrollView::touchesBegan(const TouchList& touches, const Event& event) {
  tracking_ = true;
  // A finger on a moving list stops it where it is.
  if (motion_ == Motion::Deceleration) {
    // stopMotion() sends no end notice. The clamp matters when the list was caught while still
    // outside its limits, as it would otherwise stay there.
    stopMotion();
    setContentOffset(clampOffset(contentOffset()));
  }
  View::touchesBegan(touches, event);
}

void ScrollView::touchesEnded(const TouchList& touches, const Event& event) {
  tracking_ = false;
  View::touchesEnded(touches, event);
}

void ScrollView::touchesCancelled(const TouchList& touches, const Event& event) {
  tracking_ = false;
  View::touchesCancelled(touches, event);
}

void ScrollView::handlePan() {
  using State = GestureRecognizer::State;
  // A callback may release the last other reference to this view; holding one here keeps the
  // members valid until the method returns.
  auto keep = weak_from_this().lock();
  const State state = pan_->state();
  if (state == State::Began) {
    stopMotion();
    tracking_ = true;
    dragging_ = true;
    dragStartOffset_ = contentOffset();
    // From here on the translation counts from the offset just saved, so the distance the finger
    // covered before recognition does not make the content jump.
    pan_->setTranslation({0, 0}, this);
    notify([this](ScrollViewDelegate& d) { d.scrollViewWillBeginDragging(*this); });
    setNeedsDisplay();
    return;
  }
  if (state == State::Changed) {
    const Point t = pan_->translationInView(this);
    // The offset moves against the finger: 30 points up is a translation of -30 and adds 30 to the
    // offset. Working from the drag's start rather than the last event keeps errors from adding
    // up.
    Point p{dragStartOffset_.x - t.x, dragStartOffset_.y - t.y};
    if (!canScrollHorizontally()) p.x = dragStartOffset_.x;
    if (!canScrollVertically()) p.y = dragStartOffset_.y;
    const Point min = minimumContentOffset(), max = maximumContentOffset();
    // Past an edge the content follows the finger at half speed (or not at all without bounce).
    const auto band = [&](double v, double lo, double hi) {
      // With an upper limit of 570, a drag that would reach 600 shows 585.
      if (v < lo) return bounces_ ? lo - (lo - v) / 2 : lo;
      if (v > hi) return bounces_ ? hi + (v - hi) / 2 : hi;
      return v;
    };
    setContentOffset({band(p.x, min.x, max.x), band(p.y, min.y, max.y)});
    return;
  }
  if (state != State::Ended && state != State::Cancelled) return;

  dragging_ = false;
  tracking_ = false;
  Point v = pan_->velocityInView(this);
  // Turned from finger velocity into offset velocity, with locked axes at zero. A cancelled pan
  // gets none, so it only settles to a page or back inside the limits.
  v = {canScrollHorizontally() ? -v.x : 0, canScrollVertically() ? -v.y : 0};
  if (state == State::Cancelled) v = {0, 0};
  const Point offset = contentOffset();
  Point target = offset;
  if (pagingEnabled_) {
    // Picks the page to rest on. With pages 320 wide and an offset of 350, a slow release rounds
    // 1.09 to page 1, at 320; a forward flick takes page 2, at 640; a backward flick returns to
    // page 1. The 1e-9 keeps an offset a hair short of a page boundary from counting as the page
    // before, which would make a forward flick go nowhere.
    const auto page = [&](double pos, double velocity, double size, double lo, double hi) {
      if (size <= 0) return pos;
      const double at = pos / size;
      double n = std::round(at);
      if (velocity > kPagingFlickVelocity) n = std::floor(at + 1e-9) + 1;
      if (velocity < -kPagingFlickVelocity) n = std::ceil(at - 1e-9) - 1;
      return std::clamp(n * size, lo, hi);
    };
    const Point min = minimumContentOffset(), max = maximumContentOffset();
    target = {page(offset.x, v.x, bounds().width(), min.x, max.x), page(offset.y, v.y, bounds().height(), min.y, max.y)};
  } else {
    // Where exponential slowing (decelerationRate per millisecond) comes to rest.
    const double k = decelerationRate_ / (1 - decelerationRate_) / 1000.0;
    if (std::abs(v.x) >= kFlingMinimumVelocity) target.x += v.x * k;
    if (std::abs(v.y) >= kFlingMinimumVelocity) target.y += v.y * k;
    target = clampOffset(target);
  }
  notify([&](ScrollViewDelegate& d) { d.scrollViewWillEndDragging(*this, v, target); });
  // Clamped once more after the callbacks, so the motion ends inside the limits whatever target
  // they leave.
  target = clampOffset(target);
  // Half a point or less is not worth a motion: the offset is set at once and no deceleration is
  // announced.
  const bool decelerate = std::hypot(target.x - offset.x, target.y - offset.y) > 0.5;
  notify([&](ScrollViewDelegate& d) { d.scrollViewDidEndDragging(*this, decelerate); });
  if (!decelerate) {
    setContentOffset(target);
    setNeedsDisplay();
    return;
  }
  decelerating_ = true;
  notify([this](ScrollViewDelegate& d) { d.scrollViewWillBeginDecelerating(*this); });
  // Released past an edge, the content springs back over a fixed short time instead of following
  // the slowing curve.
  const bool outside = clampOffset(offset) != offset;
  if (pagingEnabled_ || outside) {
    startMotion(Motion::Deceleration, target, kSnapDuration, easeOut);
    return;
  }
  // More than 0.5 here, so both logarithms below are negative and the time is positive. At a rate
  // of 0.998, 20 points take about 1843 ms, while 100 points would take about 2646 and are held to
  // 2500.
  const double distance = std::hypot(target.x - offset.x, target.y - offset.y);
  const double rate = decelerationRate_;
  // Time until less than half a point is left, bounded so a fling never runs for ages.
  const double ms = std::clamp(std::log(0.5 / distance) / std::log(rate), 100.0, 2500.0);
  // Dividing by the value at the end makes the curve reach exactly 1, even when the time was cut
  // by the bounds above.
  startMotion(Motion::Deceleration, target, ms / 1000.0, [rate, ms](double t) {
    return (1 - std::pow(rate, t * ms)) / (1 - std::pow(rate, ms));
  });
}

// --- Motion -------------------------------------------------------------------------------------

void ScrollView::startMotion(Motion kind, Point target, double duration, std::function<double(double)> curve) {
  // Ends any earlier motion and clears `decelerating_` with it, which is why the flag that
  // handlePan has already set is set again below.
  stopMotion();
  if (kind == Motion::Deceleration) decelerating_ = true;
  motion_ = kind;
  motionFrom_ = contentOffset();
  motionTo_ = target;
  motionStart_ = Clock::current()->now();
  motionDuration_ = duration;
  motionCurve_ = std::move(curve);
  link_.start();
}

// Ends a motion without telling anyone. Only one that runs its full course reports its end,
// through finishMotion().
void ScrollView::stopMotion() {
  if (motion_ == Motion::None) return;
  motion_ = Motion::None;
  decelerating_ = false;
  link_.stop();
}

void ScrollView::step() {
  if (motion_ == Motion::None) return;
  // Scrolling calls out to the delegate and observers, which may let go of this view.
  auto keep = weak_from_this().lock();
  const double elapsed = std::chrono::duration<double>(Clock::current()->now() - motionStart_).count();
  // Progress comes from the clock, not from a count of frames, so late frames do not stretch the
  // motion. A duration of zero goes straight to the end.
  const double t = motionDuration_ > 0 ? std::clamp(elapsed / motionDuration_, 0.0, 1.0) : 1.0;
  // Forces the last frame exactly onto the target, whatever the curve returns there.
  const double e = t >= 1 ? 1.0 : motionCurve_(t);
  // A zoom changes only the scale here; applyZoom works out the offset that keeps the anchor in
  // the middle of the view.
  if (motion_ == Motion::Zoom) {
    const Point visibleCenter{bounds().width() / 2, bounds().height() / 2};
    applyZoom(zoomFrom_ + (zoomTo_ - zoomFrom_) * e, zoomAnchor_, visibleCenter);
  } else {
    setContentOffset(lerp(motionFrom_, motionTo_, e));
  }
  if (t >= 1) finishMotion();
}

void ScrollView::finishMotion() {
  const Motion kind = motion_;
  // Cleared before the callbacks, so that a delegate can start a new motion from one of them
  // without it being wiped out here.
  motion_ = Motion::None;
  link_.stop();
  setNeedsDisplay();
  switch (kind) {
    case Motion::Deceleration:
      decelerating_ = false;
      notify([this](ScrollViewDelegate& d) { d.scrollViewDidEndDecelerating(*this); });
      break;
    case Motion::Animation:
      notify([this](ScrollViewDelegate& d) { d.scrollViewDidEndScrollingAnimation(*this); });
      break;
    case Motion::Zoom:
      if (auto d = delegate()) d->scrollViewDidEndZooming(*this, zoomingView().get(), zoomScale_);
      break;
    case Motion::None:
      break;
  }
}

// --- Zoom ---------------------------------------------------------------------------------------

void ScrollView::setMinimumZoomScale(double scale) { minimumZoomScale_ = std::max(scale, 1e-3); }

// Kept above zero so the zoom transform can be inverted. The two limits are not checked against
// each other, so setZoomScale takes the larger as its upper bound.
void ScrollView::setMaximumZoomScale(double scale) { maximumZoomScale_ = std::max(scale, 1e-3); }

// Asks the delegate afresh each time and accepts only a direct subview, since applyZoom places the
// view in this one's content coordinates.
std::shared_ptr<View> ScrollView::zoomingView() {
  auto d = delegate();
  auto view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
  return view && view->superviewPtr() == this ? view : nullptr;
}

// The one place where a scale takes effect, for pinches, animations and direct calls alike.
// Without a view to zoom, the scale is just remembered.
void ScrollView::applyZoom(double scale, Point anchorInZoomView, Point anchorInVisible) {
  auto view = zoomingView();
  if (!view) {
    zoomScale_ = scale;
    return;
  }
  zoomScale_ = scale;
  view->setTransform(AffineTransform::scale(scale, scale));
  // Bounds do not change with the transform, so the scale is absolute and repeated calls do not
  // compound. Centring at half the scaled size puts the top left corner at the origin: 200x100 at
  // scale 2 gets its centre at (200, 100).
  const Size base = view->bounds().size;
  const Size scaled{base.width * scale, base.height * scale};
  view->setCenter({scaled.width / 2, scaled.height / 2});
  // Set directly, so observers get no content size call for each zoom step. It must come before
  // the clamp below, whose limits depend on it.
  contentSize_ = scaled;
  // Keep the anchor under the same spot of the visible area.
  const Point content = view->convertPoint(anchorInZoomView, this);
  // An anchor now at x 300 in the content that should show at 160 needs an offset of 140. Near the
  // edges the clamp wins and the anchor drifts.
  setContentOffset(clampOffset({content.x - anchorInVisible.x, content.y - anchorInVisible.y}));
  if (auto d = delegate()) d->scrollViewDidZoom(*this);
}

void ScrollView::setZoomScale(double scale, bool animated) {
  scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  auto view = zoomingView();
  if (!view) {
    zoomScale_ = scale;
    return;
  }
  const Point visibleCenter{bounds().width() / 2, bounds().height() / 2};
  // The offset plus half the view is the middle of what shows, in content coordinates. Converting
  // it before the scale changes fixes the spot that must stay in the middle.
  const Point anchor = view->convertPointFrom(contentOffset() + visibleCenter, this);
  if (!animated) {
    stopMotion();
    applyZoom(scale, anchor, visibleCenter);
    return;
  }
  zoomFrom_ = zoomScale_;
  zoomTo_ = scale;
  zoomAnchor_ = anchor;
  // The target offset passed is not used for a zoom, as step() derives the offset from the scale.
  startMotion(Motion::Zoom, contentOffset(), kAnimatedScrollDuration, [](double t) {
    return Animator::ease(AnimationCurve::EaseInOut, t);
  });
}

// The rectangle is in the zoomed view's own coordinates. The smaller ratio makes all of it fit:
// 100x100 in a 320x480 view gives min(3.2, 4.8), so 3.2 before the limits apply.
void ScrollView::zoomToRect(const Rect& rect, bool animated) {
  auto view = zoomingView();
  if (!view || rect.width() <= 0 || rect.height() <= 0) return;
  const double scale = std::clamp(std::min(bounds().width() / rect.width(), bounds().height() / rect.height()),
                                  minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  const Point visibleCenter{bounds().width() / 2, bounds().height() / 2};
  if (!animated) {
    stopMotion();
    applyZoom(scale, rect.center(), visibleCenter);
    return;
  }
  zoomFrom_ = zoomScale_;
  zoomTo_ = scale;
  zoomAnchor_ = rect.center();
  startMotion(Motion::Zoom, contentOffset(), kAnimatedScrollDuration, [](double t) {
    return Animator::ease(AnimationCurve::EaseInOut, t);
  });
}

void ScrollView::handlePinch() {
  using State = GestureRecognizer::State;
  auto view = zoomingView();
  if (!view) return;
  auto keep = weak_from_this().lock();
  const State state = pinch_->state();
  if (state == State::Began) {
    stopMotion();
    zooming_ = true;
    zoomStartScale_ = zoomScale_;
    // The content point under the fingers, taken once so that it stays under them for the whole
    // pinch.
    zoomAnchor_ = pinch_->locationInView(view.get());
    if (auto d = delegate()) d->scrollViewWillBeginZooming(*this, view.get());
  }
  if (state == State::Began || state == State::Changed) {
    // The recogniser's scale is relative to the start of the pinch, hence the saved scale:
    // starting at 2 and spreading by 1.5 gives 3.
    const double scale = std::clamp(zoomStartScale_ * pinch_->scale(), minimumZoomScale_, maximumZoomScale_);
    // A location in this view includes the offset, so subtracting it leaves the place on screen.
    // It is read at each change, so moving both fingers also drags the content.
    const Point visible = pinch_->locationInView(this) - contentOffset();
    applyZoom(scale, zoomAnchor_, visible);
  } else if (state == State::Ended || state == State::Cancelled) {
    zooming_ = false;
    setContentOffset(clampOffset(contentOffset()));
    if (auto d = delegate()) d->scrollViewDidEndZooming(*this, view.get(), zoomScale_);
  }
}

// --- Indicators ---------------------------------------------------------------------------------

void ScrollView::drawOverlay(Context& context, const Rect& rect) {
  // Indicators show only while the content is dragged or in motion, so the ends of both must ask
  // for a redraw to remove them.
  if (!dragging_ && !decelerating_ && motion_ == Motion::None) return;
  const Color color(0, 0, 0, 0.35);
  const Point offset = contentOffset();
  const Point min = minimumContentOffset(), max = maximumContentOffset();
  if (showsVertical_ && max.y > min.y) {
    const double track = rect.height() - 2 * kIndicatorInset;
    // The bar's share of the track matches the visible share of the content: 480 of 1920 points
    // gives 118.75 of a 475 point track. The tiny addend avoids dividing by zero when insets alone
    // make an empty view scrollable.
    const double length = std::max(kIndicatorMinimumLength, track * rect.height() / (contentSize_.height + 1e-9));
    // Clamped so the bar stops at the end of its track while the content is pulled past an edge.
    const double f = std::clamp((offset.y - min.y) / (max.y - min.y), 0.0, 1.0);
    const Rect bar(rect.maxX() - kIndicatorInset - kIndicatorThickness, rect.y() + kIndicatorInset + (track - length) * f,
                   kIndicatorThickness, std::min(length, track));
    context.fillPath(Path::roundedRect(bar, kIndicatorThickness / 2), color);
  }
  if (showsHorizontal_ && max.x > min.x) {
    const double track = rect.width() - 2 * kIndicatorInset;
    const double length = std::max(kIndicatorMinimumLength, track * rect.width() / (contentSize_.width + 1e-9));
    const double f = std::clamp((offset.x - min.x) / (max.x - min.x), 0.0, 1.0);
    // As with the vertical bar, the drawn length is capped at the track, which can be shorter than
    // the minimum length in a small view.
    const Rect bar(rect.x() + kIndicatorInset + (track - length) * f, rect.maxY() - kIndicatorInset - kIndicatorThickness,
                   std::min(length, track), kIndicatorThickness);
    context.fillPath(Path::roundedRect(bar, kIndicatorThickness / 2), color);
  }
}

}  // namespace kit
