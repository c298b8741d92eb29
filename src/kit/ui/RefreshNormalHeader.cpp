/*
 * Adds text, arrow and spinner to the pull-down header, which itself handles pulling and insets.
 * No text is given for NoMoreData, so the label would be empty in that state.
 */
#include "kit/ui/RefreshNormalHeader.h"

namespace kit {

RefreshNormalHeader::RefreshNormalHeader()
    : views_({{RefreshState::Idle, "下拉可以刷新"},
              {RefreshState::Pulling, "松开立即刷新"},
              {RefreshState::Refreshing, "正在刷新数据中..."},
              {RefreshState::WillRefresh, "正在刷新数据中..."}},
             /*arrowUpWhenReady=*/true) {}

void RefreshNormalHeader::prepare() {
  RefreshHeader::prepare();
  views_.build(*this);
}

void RefreshNormalHeader::placeSubviews() {
  RefreshHeader::placeSubviews();
  views_.place(bounds());
}

void RefreshNormalHeader::setState(RefreshState state) {
  // Keeps a repeated state from animating the arrow again.
  if (state == this->state()) return;
  RefreshHeader::setState(state);
  views_.apply(state);
}

}  // namespace kit
