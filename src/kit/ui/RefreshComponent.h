#pragma once

#include <functional>
#include <memory>

#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"

namespace kit {

enum class RefreshState {
  Idle,
  Pulling,      // pulled far enough: letting go starts a refresh
  Refreshing,
  WillRefresh,  // asked to refresh while not in a window; refreshes once it is in one
  NoMoreData,
};

const char* describe(RefreshState state);

// A pull-to-refresh control: a subview of a scroll view that follows its offset, size and drag
// through a scroll-view observer (the screen stays the delegate) and moves through the states
// above. Subclasses draw it: `prepare` once when made, `placeSubviews` on every layout pass,
// `setState` and `setPullingPercent` to follow the state. Make one with `make<T>()` so that
// `prepare` runs on the finished object. Main thread only.
class RefreshComponent : public View {
 public:
  using RefreshingBlock = std::function<void()>;

  template <typename T, typename... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    auto control = std::make_shared<T>(std::forward<Args>(args)...);
    control->ensurePrepared();
    return control;
  }
  ~RefreshComponent() override;

  // Called once each time refreshing starts (from the main loop, after the state change settled),
  // even when the refresh has been ended by then; not once there is no more data.
  void setRefreshingBlock(RefreshingBlock block) { refreshingBlock_ = std::move(block); }
  template <typename Target>
  void setRefreshingTarget(const std::shared_ptr<Target>& target, void (Target::*action)()) {
    std::weak_ptr<Target> weak = target;
    refreshingBlock_ = [weak, action] {
      if (auto t = weak.lock()) ((*t).*action)();
    };
  }

  RefreshState state() const { return state_; }
  // A state equal to the current one is ignored.
  virtual void setState(RefreshState state);
  bool isRefreshing() const { return state_ == RefreshState::Refreshing || state_ == RefreshState::WillRefresh; }
  virtual void beginRefreshing();
  virtual void endRefreshing();

  // How far the control has been pulled into view: 0 hidden, 1 fully shown (more when pulled further).
  double pullingPercent() const { return pullingPercent_; }
  virtual void setPullingPercent(double percent) { pullingPercent_ = percent; }

  // The scroll view this control is attached to (its superview), if any.
  ScrollView* scrollView() const;

  void ensurePrepared();
  void layoutSubviews() override;

 protected:
  RefreshComponent();

  // Builds the control; runs once, before it is attached. Sets the height and the subviews.
  virtual void prepare();
  // Places the subviews on every layout pass.
  virtual void placeSubviews() {}
  // Puts the control where it belongs in the scroll view (size and offset changes call it).
  virtual void placeInScrollView() {}

  // The scroll view's offset, content size and drag changed.
  virtual void scrollViewContentOffsetDidChange() {}
  virtual void scrollViewContentSizeDidChange() { placeInScrollView(); }
  // Letting go while pulled far enough starts the refresh.
  virtual void scrollViewPanStateDidChange(GestureRecognizer::State state) {
    if (state == GestureRecognizer::State::Ended && state_ == RefreshState::Pulling) beginRefreshing();
  }

  // Adds `top`/`bottom` to the scroll view's insets (negative to give them back).
  void shiftScrollViewInsets(double top, double bottom);
  // Asks for the refreshing callback on the main loop.
  void executeRefreshingCallback();

  void didMoveToSuperview() override;
  void didMoveToWindow() override;

 private:
  class Observer;
  friend class Observer;
  void attach(ScrollView* scrollView);
  void detach();

  RefreshState state_ = RefreshState::Idle;
  double pullingPercent_ = 0;
  bool prepared_ = false;
  RefreshingBlock refreshingBlock_;
  // The superview, which owns this control; weak because it may go first while something else
  // (a timer) still holds the control, and then it does not say so.
  std::weak_ptr<ScrollView> scrollView_;
  std::shared_ptr<Observer> observer_;
};

}  // namespace kit
