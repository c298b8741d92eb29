/*
 * Turns a pull above the content into a refresh. During a drag the offset decides between Idle and
 * Pulling, and the base class starts the refresh when the drag ends in Pulling. setState adds the
 * header's height to the top inset on entering Refreshing and takes it off on leaving, so both
 * changes must go through it.
 */
#include "kit/ui/RefreshHeader.h"

#include <algorithm>

namespace kit {

void RefreshHeader::prepare() {
  RefreshComponent::prepare();
  setFrame(Rect(frame().x(), frame().y(), frame().width(), kDefaultHeight));
}

void RefreshHeader::placeInScrollView() {
  auto* scroll = scrollView();
  if (!scroll) return;
  // Just above the content, across the list's width.
  setFrame(Rect(0, -frame().height(), scroll->bounds().width(), frame().height()));
}

void RefreshHeader::scrollViewContentOffsetDidChange() {
  auto* scroll = scrollView();
  if (!scroll || isRefreshing()) return;
  const double insetTop = scroll->contentInset().top;
  const double offsetY = scroll->contentOffset().y;
  // The offset of a list resting at its top. With an inset of 64 and a height of 54, offset -91 is
  // a percent of 0.5, and a drag beyond -118 means Pulling.
  const double happenOffsetY = -insetTop;
  if (offsetY > happenOffsetY) {
    if (pullingPercent() != 0) setPullingPercent(0);
    return;
  }
  const double height = frame().height();
  const double percent = height > 0 ? (happenOffsetY - offsetY) / height : 0;
  if (scroll->isDragging()) {
    setPullingPercent(percent);
    const double pullingOffsetY = happenOffsetY - height;
    if (state() == RefreshState::Idle && offsetY < pullingOffsetY) {
      setState(RefreshState::Pulling);
    } else if (state() == RefreshState::Pulling && offsetY >= pullingOffsetY) {
      setState(RefreshState::Idle);
    }
  } else if (percent < 1) {
    setPullingPercent(percent);
  }
}

void RefreshHeader::setState(RefreshState state) {
  const RefreshState old = this->state();
  if (state == old) return;
  RefreshComponent::setState(state);
  auto* scroll = scrollView();
  if (!scroll) return;
  // A nonzero insetAdded_ means the room is already there, so it is not added twice.
  if (state == RefreshState::Refreshing && insetAdded_ == 0) {
    // Keep the header in view while the list refreshes.
    insetAdded_ = frame().height();
    shiftScrollViewInsets(insetAdded_, 0);
    if (!scroll->isDragging()) {
      const Point offset = scroll->contentOffset();
      // The inset already includes the header here: 64 + 54 puts the list at -118, with the header
      // just below the original inset.
      scroll->setContentOffset({offset.x, -scroll->contentInset().top}, true);
    }
  } else if (old == RefreshState::Refreshing && state != RefreshState::Refreshing) {
    shiftScrollViewInsets(-insetAdded_, 0);
    insetAdded_ = 0;
    setPullingPercent(0);
    const Point offset = scroll->contentOffset();
    // Taken from the reduced inset, so the list settles at its top without the header.
    const double top = -scroll->contentInset().top;
    // Also stops a scroll still on its way to show the header (a refresh ended at once).
    if (!scroll->isDragging() && offset.y <= top) scroll->setContentOffset({offset.x, top}, offset.y < top);
  }
}

}  // namespace kit
