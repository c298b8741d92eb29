#pragma once

#include "kit/ui/RefreshComponent.h"

namespace kit {

// Sits after the end of the content (or at the bottom of a list shorter than its view); pulled up
// past its height and let go, it loads more and stays in view until the load ends.
class RefreshBackFooter : public RefreshComponent {
 public:
  static constexpr double kDefaultHeight = 44;

  RefreshBackFooter() = default;
  void setState(RefreshState state) override;

  // The load ended and there is nothing more: pulling no longer loads.
  void endRefreshingWithNoMoreData();
  void resetNoMoreData();

 protected:
  void prepare() override;
  void placeInScrollView() override;
  void scrollViewContentOffsetDidChange() override;

 private:
  // How much of the content does not fit in the view (negative when it all fits).
  double overflowHeight() const;
  // The offset past which the footer comes into view.
  double happenOffsetY() const;

  double insetAdded_ = 0;
};

}  // namespace kit
