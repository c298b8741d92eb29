#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kit/ui/DisplayLink.h"
#include "kit/ui/View.h"

namespace kit {

class ScrollView;
class PanGestureRecognizer;
class PinchGestureRecognizer;

// What a scroll view tells whoever watches it. Held weakly; every call optional.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  // `velocity` in points per second; `targetContentOffset` may be changed.
  virtual void scrollViewWillEndDragging(ScrollView&, Point /*velocity*/, Point& /*targetContentOffset*/) {}
  virtual void scrollViewDidEndDragging(ScrollView&, bool /*decelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
  virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
  virtual void scrollViewWillBeginZooming(ScrollView&, View* /*view*/) {}
  virtual void scrollViewDidZoom(ScrollView&) {}
  virtual void scrollViewDidEndZooming(ScrollView&, View* /*view*/, double /*scale*/) {}
};

// Watches a scroll view beside its one delegate: pull-to-refresh controls follow the list this
// way while the screen stays its delegate. Gets the delegate's calls (after the delegate) and
// hears of content size changes.
class ScrollViewObserver : public ScrollViewDelegate {
 public:
  virtual void scrollViewDidChangeContentSize(ScrollView&) {}
};

// A view whose bounds origin (the content offset) moves over a larger content area: dragged with
// a finger, flung with deceleration, snapped to pages, rubber-banded past the edges, zoomed with
// two fingers. Motion is timed on the Clock at 60 steps per second. Every change of the offset
// asks for layout, so subclasses can place what came into view in layoutSubviews.
class ScrollView : public View {
 public:
  ScrollView();
  explicit ScrollView(const Rect& frame);
  ~ScrollView() override;

  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  // Held weakly; an observer that is gone is dropped.
  void addObserver(std::weak_ptr<ScrollViewObserver> observer);
  void removeObserver(const ScrollViewObserver* observer);

  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(EdgeInsets insets);
  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point offset);
  void setContentOffset(Point offset, bool animated);
  // Scrolls the least needed to show `rect` (content coordinates), within the content.
  void scrollRectToVisible(const Rect& rect, bool animated);
  // The allowed offsets when not dragging.
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;

  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool on) { pagingEnabled_ = on; }
  bool bounces() const { return bounces_; }
  void setBounces(bool on) { bounces_ = on; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool on) { scrollEnabled_ = on; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool on);
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool on);
  // Velocity kept per millisecond while decelerating (0.998 normal, 0.99 fast).
  double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double rate);

  double minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(double scale);
  double maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(double scale);
  double zoomScale() const { return zoomScale_; }
  void setZoomScale(double scale, bool animated = false);
  // Zooms so that `rect` (in the zooming view's coordinates) fills the view.
  void zoomToRect(const Rect& rect, bool animated);

  bool isTracking() const { return tracking_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  bool isZooming() const { return zooming_; }

  std::shared_ptr<PanGestureRecognizer> panGestureRecognizer() const { return pan_; }
  std::shared_ptr<PinchGestureRecognizer> pinchGestureRecognizer() const { return pinch_; }

  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
  void touchesBegan(const TouchList& touches, const Event& event) override;
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void touchesCancelled(const TouchList& touches, const Event& event) override;
  void drawOverlay(Context& context, const Rect& rect) override;

 protected:
  // Called whenever the content offset changed.
  virtual void didScroll();

 private:
  enum class Motion { None, Deceleration, Animation, Zoom };
  void handlePan();
  void handlePinch();
  void step();
  void startMotion(Motion kind, Point target, double duration, std::function<double(double)> curve);
  void stopMotion();
  void finishMotion();
  bool canScrollHorizontally() const;
  bool canScrollVertically() const;
  Point clampOffset(Point offset) const;
  std::shared_ptr<View> zoomingView();
  void applyZoom(double scale, Point anchorInZoomView, Point anchorInVisible);
  // Calls `call` on the delegate, then on each live observer.
  void notify(const std::function<void(ScrollViewDelegate&)>& call);

  std::weak_ptr<ScrollViewDelegate> delegate_;
  std::vector<std::weak_ptr<ScrollViewObserver>> observers_;
  Size contentSize_;
  EdgeInsets contentInset_;
  bool pagingEnabled_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool scrollEnabled_ = true;
  bool showsHorizontal_ = true;
  bool showsVertical_ = true;
  double decelerationRate_ = 0.998;
  double minimumZoomScale_ = 1, maximumZoomScale_ = 1, zoomScale_ = 1;
  bool tracking_ = false, dragging_ = false, decelerating_ = false, zooming_ = false;

  std::shared_ptr<PanGestureRecognizer> pan_;
  std::shared_ptr<PinchGestureRecognizer> pinch_;
  Point dragStartOffset_;
  double zoomStartScale_ = 1;
  Point zoomAnchor_;

  // The motion the display link drives: offset (or zoom scale) from → to over a duration.
  DisplayLink link_;
  Motion motion_ = Motion::None;
  Clock::TimePoint motionStart_{};
  double motionDuration_ = 0;
  Point motionFrom_, motionTo_;
  double zoomFrom_ = 1, zoomTo_ = 1;
  std::function<double(double)> motionCurve_;
};

}  // namespace kit
