/*
 * Adds text, arrow and spinner to the pull-up footer: the base class handles pulling and insets,
 * and views_ follows its state and bounds.
 */
#include "kit/ui/RefreshBackNormalFooter.h"

namespace kit {

RefreshBackNormalFooter::RefreshBackNormalFooter()
    : views_({{RefreshState::Idle, "上拉可以加载更多"},
              {RefreshState::Pulling, "松开立即加载更多"},
              {RefreshState::Refreshing, "正在加载更多的数据..."},
              {RefreshState::WillRefresh, "正在加载更多的数据..."},
              {RefreshState::NoMoreData, "已经全部加载完毕"}},
             /*arrowUpWhenReady=*/false) {}

void RefreshBackNormalFooter::prepare() {
  RefreshBackFooter::prepare();
  views_.build(*this);
}

void RefreshBackNormalFooter::placeSubviews() {
  RefreshBackFooter::placeSubviews();
  views_.place(bounds());
}

void RefreshBackNormalFooter::setState(RefreshState state) {
  // The base class ignores a repeated state too, but without this check views_ would start its
  // arrow animation again.
  if (state == this->state()) return;
  RefreshBackFooter::setState(state);
  views_.apply(state);
}

}  // namespace kit
