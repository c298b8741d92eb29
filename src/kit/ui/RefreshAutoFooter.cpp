/*
 * Turns scroll moves into loads: the base class's observer reports an offset change, which is
 * compared with the last offset, and reaching the end while going down calls beginRefreshing().
 * The footer's height joins the bottom inset when it enters a scroll view, so starting or ending a
 * load shifts no insets. A new state goes to the base class first, then to the text, arrow and
 * spinner.
 */
#include "kit/ui/RefreshAutoFooter.h"

namespace kit {

RefreshAutoFooter::RefreshAutoFooter()
    : views_({{RefreshState::Idle, kIdleText},
              {RefreshState::Pulling, kIdleText},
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
  // The base class prepares the footer and attaches it to the new scroll view, so the height and
  // scrollView() used below depend on this call.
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
  // Stored before the state checks, so the next move is measured from this one even when nothing
  // starts.
  lastOffsetY_ = offsetY;
  // The end of the content (the footer's top) is in view.
  const double visibleBottom = offsetY + scroll->bounds().height();
  // With 1000 of content in a view 600 high the end shows from offset 400: while idle and armed, a
  // move from 390 to 410 starts a load.
  const bool endInView = visibleBottom >= scroll->contentSize().height;
  if (!endInView || startsOnEveryMove_) armed_ = true;
  if (state() != RefreshState::Idle || !downward || isHidden() || !endInView || !armed_) return;
  // A failing page would otherwise be asked again on every frame of the glide that reached it.
  armed_ = false;
  beginRefreshing();
}

void RefreshAutoFooter::scrollViewPanStateDidChange(GestureRecognizer::State state) {
  if (state == GestureRecognizer::State::Began) armed_ = true;
  RefreshComponent::scrollViewPanStateDidChange(state);
}

void RefreshAutoFooter::setIdleText(const std::string& text) {
  views_.setTitle(text, RefreshState::Idle);
  views_.setTitle(text, RefreshState::Pulling);
}

void RefreshAutoFooter::setState(RefreshState state) {
  if (state == this->state()) return;
  RefreshComponent::setState(state);
  views_.apply(state);
}

void RefreshAutoFooter::endRefreshingWithNoMoreData() { setState(RefreshState::NoMoreData); }

void RefreshAutoFooter::resetNoMoreData() {
  // Other states stay as they are, so a reset does not end a load under way.
  if (state() == RefreshState::NoMoreData) setState(RefreshState::Idle);
}

}  // namespace kit
