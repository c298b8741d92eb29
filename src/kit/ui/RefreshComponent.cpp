#include "kit/ui/RefreshComponent.h"

#include "kit/foundation/RunLoop.h"

namespace kit {

const char* describe(RefreshState state) {
  switch (state) {
    case RefreshState::Idle: return "idle";
    case RefreshState::Pulling: return "pulling";
    case RefreshState::Refreshing: return "refreshing";
    case RefreshState::WillRefresh: return "will-refresh";
    case RefreshState::NoMoreData: return "no-more-data";
  }
  return "?";
}

// Hears the scroll view for the control without taking the delegate's place. Held by the control,
// weakly by the scroll view.
class RefreshComponent::Observer : public ScrollViewObserver {
 public:
  explicit Observer(RefreshComponent& control) : control_(control) {}
  void scrollViewDidScroll(ScrollView&) override { control_.scrollViewContentOffsetDidChange(); }
  void scrollViewDidChangeContentSize(ScrollView&) override { control_.scrollViewContentSizeDidChange(); }
  void scrollViewWillBeginDragging(ScrollView&) override {
    control_.scrollViewPanStateDidChange(GestureRecognizer::State::Began);
  }
  void scrollViewWillEndDragging(ScrollView& scrollView, Point, Point& target) override {
    const bool wasRefreshing = control_.isRefreshing();
    control_.scrollViewPanStateDidChange(GestureRecognizer::State::Ended);
    // A refresh started by letting go: glide from where the finger left the list to where the
    // control stays in view (the scroll view keeps the target within its new insets).
    if (!wasRefreshing && control_.isRefreshing()) target = scrollView.contentOffset();
  }

 private:
  RefreshComponent& control_;
};

RefreshComponent::RefreshComponent() { setBackgroundColor(Color::clear()); }

// The scroll view holds the observer weakly and drops it once it is gone; it may itself be half
// destroyed here (it owns this control), so it is not called.
RefreshComponent::~RefreshComponent() = default;

void RefreshComponent::ensurePrepared() {
  if (prepared_) return;
  prepared_ = true;
  prepare();
}

void RefreshComponent::prepare() { setAutoresizingMask(AutoresizingMask::FlexibleWidth); }

void RefreshComponent::layoutSubviews() { placeSubviews(); }

void RefreshComponent::didMoveToSuperview() {
  ensurePrepared();
  detach();
  if (auto* scroll = dynamic_cast<ScrollView*>(superviewPtr())) attach(scroll);
}

ScrollView* RefreshComponent::scrollView() const {
  auto scroll = scrollView_.lock();
  return scroll && scroll.get() == superviewPtr() ? scroll.get() : nullptr;
}

void RefreshComponent::attach(ScrollView* scrollView) {
  scrollView_ = std::dynamic_pointer_cast<ScrollView>(scrollView->weak_from_this().lock());
  auto scroll = scrollView_.lock();
  if (!scroll) return;
  // Whatever is pulled past an edge shows the control, even on a short list.
  scroll->setAlwaysBounceVertical(true);
  observer_ = std::make_shared<Observer>(*this);
  scroll->addObserver(observer_);
  placeInScrollView();
}

void RefreshComponent::detach() {
  if (auto scroll = scrollView_.lock(); scroll && observer_) scroll->removeObserver(observer_.get());
  observer_.reset();
  scrollView_.reset();
}

void RefreshComponent::didMoveToWindow() {
  if (state_ == RefreshState::WillRefresh && window()) setState(RefreshState::Refreshing);
}

void RefreshComponent::setState(RefreshState state) {
  if (state == state_) return;
  state_ = state;
  setNeedsLayout();
  setNeedsDisplay();
  if (state == RefreshState::Refreshing) executeRefreshingCallback();
}

void RefreshComponent::beginRefreshing() {
  animate(0.25, [this] { setAlpha(1); });
  setPullingPercent(1);
  if (window()) {
    setState(RefreshState::Refreshing);
  } else if (state_ != RefreshState::Refreshing) {
    setState(RefreshState::WillRefresh);
    setNeedsDisplay();
  }
}

void RefreshComponent::endRefreshing() { setState(RefreshState::Idle); }

void RefreshComponent::shiftScrollViewInsets(double top, double bottom) {
  auto* scroll = scrollView();
  if (!scroll) return;
  EdgeInsets insets = scroll->contentInset();
  insets.top += top;
  insets.bottom += bottom;
  scroll->setContentInset(insets);
}

void RefreshComponent::executeRefreshingCallback() {
  // Not from inside the state change: the callback may well end the refresh at once.
  // A refresh that began loads once even when something ended it before its turn on the loop: the
  // reply of an earlier load ends every refresh of the list, and one that came back quickly would
  // otherwise swallow the load just asked for. Only "no more data" stops it.
  std::weak_ptr<View> weak = sharedView();
  RunLoop::main().post([weak] {
    auto self = std::static_pointer_cast<RefreshComponent>(weak.lock());
    if (!self || self->state_ == RefreshState::NoMoreData || !self->refreshingBlock_) return;
    auto block = self->refreshingBlock_;
    block();
  });
}

}  // namespace kit
