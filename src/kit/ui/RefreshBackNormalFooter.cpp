#include "kit/ui/RefreshBackNormalFooter.h"

namespace kit {

RefreshBackNormalFooter::RefreshBackNormalFooter()
    : views_({{RefreshState::Idle, "Pull up to load more"},
              {RefreshState::Pulling, "Release to load more"},
              {RefreshState::Refreshing, "Loading more..."},
              {RefreshState::WillRefresh, "Loading more..."},
              {RefreshState::NoMoreData, "No more data"}},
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
  if (state == this->state()) return;
  RefreshBackFooter::setState(state);
  views_.apply(state);
}

}  // namespace kit
