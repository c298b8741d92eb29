#include "kit/ui/RefreshAutoFooter.h"

namespace kit {

RefreshAutoFooter::RefreshAutoFooter()
    : views_({{RefreshState::Idle, "上拉可以加载更多"},
              {RefreshState::Pulling, "上拉可以加载更多"},
              {RefreshState::Refreshing, "正在加载更多的数据..."},
              {RefreshState::WillRefresh, "正在加载更多的数据..."},
              {RefreshState::NoMoreData, "已经全部加载完毕"}},
             /*arrowUpWhenReady=*/false) {}

void RefreshAutoFooter::prepare() {
  RefreshComponent::prepare();
  setFrame(Rect(frame().x(), frame().y(), frame().width(), kDefaultHeight));
  views_.build(*this);
}

void RefreshAutoFooter::placeSubviews() { views_.place(bounds()); }

void RefreshAutoFooter::didMoveToSuperview() {
  // The room below the content belongs to the footer only while it is in that scroll view.
  if (insetAdded_ != 0 && scrollView()) shiftScrollViewInsets(0, -insetAdded_);
  insetAdded_ = 0;
  RefreshComponent::didMoveToSuperview();
  if (auto* scroll = scrollView()) {
    insetAdded_ = frame().height();
    shiftScrollViewInsets(0, insetAdded_);
    lastOffsetY_ = scroll->contentOffset().y;
  }
}

void RefreshAutoFooter::placeInScrollView() {
  auto* scroll = scrollView();
  if (!scroll) return;
  setFrame(Rect(0, scroll->contentSize().height, scroll->bounds().width(), frame().height()));
}

void RefreshAutoFooter::scrollViewContentOffsetDidChange() {
  auto* scroll = scrollView();
  if (!scroll) return;
  const double offsetY = scroll->contentOffset().y;
  const bool downward = offsetY > lastOffsetY_;
  lastOffsetY_ = offsetY;
  if (state() != RefreshState::Idle || !downward || isHidden()) return;
  // The end of the content (the footer's top) has come into view.
  const double visibleBottom = offsetY + scroll->bounds().height();
  if (visibleBottom >= scroll->contentSize().height) beginRefreshing();
}

void RefreshAutoFooter::setState(RefreshState state) {
  if (state == this->state()) return;
  RefreshComponent::setState(state);
  views_.apply(state);
}

void RefreshAutoFooter::endRefreshingWithNoMoreData() { setState(RefreshState::NoMoreData); }

void RefreshAutoFooter::resetNoMoreData() {
  if (state() == RefreshState::NoMoreData) setState(RefreshState::Idle);
}

}  // namespace kit
