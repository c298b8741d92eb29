/*
 * Turns a pull past the end of the content into a load and keeps room for the footer while it
 * runs. Offset changes during a drag switch between Idle and Pulling; the base class starts the
 * refresh when a drag ends in Pulling. setState then grows the bottom inset, and gives the same
 * amount back on leaving Refreshing, with insetAdded_ remembering how much.
 */
#include "kit/ui/RefreshBackFooter.h"

#include <algorithm>

namespace kit {

void RefreshBackFooter::prepare() {
  RefreshComponent::prepare();
  setFrame(Rect(frame().x(), frame().y(), frame().width(), kDefaultHeight));
}

// The footer's own share is taken out of the bottom inset, so the result is the same during a
// load. A 600 high view with insets 64 and 34 shows 502: content of 1000 gives 498, content of 300
// gives -202.
double RefreshBackFooter::overflowHeight() const {
  const auto* scroll = scrollView();
  if (!scroll) return 0;
  const EdgeInsets inset = scroll->contentInset();
  const double visible = scroll->bounds().height() - inset.top - (inset.bottom - insetAdded_);
  return scroll->contentSize().height - visible;
}

double RefreshBackFooter::happenOffsetY() const {
  const auto* scroll = scrollView();
  if (!scroll) return 0;
  const double overflow = overflowHeight();
  const double top = scroll->contentInset().top;
  // In that example the long list gives 498 - 64 = 434, where the content's end meets the bottom
  // inset; the short one gives its resting offset, -64.
  return overflow > 0 ? overflow - top : -top;
}

void RefreshBackFooter::placeInScrollView() {
  auto* scroll = scrollView();
  if (!scroll) return;
  const EdgeInsets inset = scroll->contentInset();
  const double visible = scroll->bounds().height() - inset.top - (inset.bottom - insetAdded_);
  const double y = std::max(scroll->contentSize().height, visible);
  setFrame(Rect(0, y, scroll->bounds().width(), frame().height()));
}

void RefreshBackFooter::scrollViewContentOffsetDidChange() {
  auto* scroll = scrollView();
  if (!scroll || isRefreshing()) return;
  const double offsetY = scroll->contentOffset().y;
  const double happen = happenOffsetY();
  if (offsetY <= happen) {
    if (pullingPercent() != 0) setPullingPercent(0);
    return;
  }
  // At height 44 and a happen offset of 434, a drag beyond 478 means Pulling, and going back to
  // 478 or less means Idle again.
  const double height = frame().height();
  const double percent = height > 0 ? (offsetY - happen) / height : 0;
  // With nothing more to load the pull is still measured, but cannot lead to Pulling.
  if (state() == RefreshState::NoMoreData) {
    setPullingPercent(percent);
    return;
  }
  if (scroll->isDragging()) {
    setPullingPercent(percent);
    const double pullingOffsetY = happen + height;
    if (state() == RefreshState::Idle && offsetY > pullingOffsetY) {
      setState(RefreshState::Pulling);
    } else if (state() == RefreshState::Pulling && offsetY <= pullingOffsetY) {
      setState(RefreshState::Idle);
    }
  } else if (percent < 1) {
    setPullingPercent(percent);
  }
}

void RefreshBackFooter::setState(RefreshState state) {
  const RefreshState old = this->state();
  if (state == old) return;
  RefreshComponent::setState(state);
  auto* scroll = scrollView();
  if (!scroll) return;
  if (state == RefreshState::Refreshing && insetAdded_ == 0) {
    // Room for the footer below the content; on a short list also the gap up to the view's end.
    const double overflow = overflowHeight();
    // The short list above gets 44 + 202 = 246, which makes offset -20 its new end: just the -64 +
    // 44 scrolled to below.
    insetAdded_ = frame().height() + (overflow < 0 ? -overflow : 0);
    shiftScrollViewInsets(0, insetAdded_);
    if (!scroll->isDragging()) {
      const Point offset = scroll->contentOffset();
      scroll->setContentOffset({offset.x, happenOffsetY() + frame().height()}, true);
    }
  } else if (old == RefreshState::Refreshing && state != RefreshState::Refreshing) {
    shiftScrollViewInsets(0, -insetAdded_);
    insetAdded_ = 0;
    setPullingPercent(0);
    const Point offset = scroll->contentOffset();
    // Read after the inset is given back, so it is the end of the list without the footer's room.
    const double bottom = scroll->maximumContentOffset().y;
    // Also stops a scroll still on its way to show the footer (a load ended at once).
    if (!scroll->isDragging() && offset.y >= bottom) scroll->setContentOffset({offset.x, bottom}, offset.y > bottom);
  }
  placeInScrollView();
}

void RefreshBackFooter::endRefreshingWithNoMoreData() { setState(RefreshState::NoMoreData); }

void RefreshBackFooter::resetNoMoreData() {
  if (state() == RefreshState::NoMoreData) setState(RefreshState::Idle);
}

}  // namespace kit
