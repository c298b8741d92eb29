#include "kit/ui/RefreshNormalHeader.h"

namespace kit {

RefreshNormalHeader::RefreshNormalHeader()
    : views_({{RefreshState::Idle, "Pull down to refresh"},
              {RefreshState::Pulling, "Release to refresh"},
              {RefreshState::Refreshing, "Refreshing..."},
              {RefreshState::WillRefresh, "Refreshing..."}},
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
  if (state == this->state()) return;
  RefreshHeader::setState(state);
  views_.apply(state);
}

}  // namespace kit
