#pragma once

#include "kit/ui/RefreshComponent.h"

namespace kit {

// Sits above the content; pulled down past its height and let go, it refreshes and stays in view
// (the scroll view's top inset grows by its height) until the refresh ends.
class RefreshHeader : public RefreshComponent {
 public:
  static constexpr double kDefaultHeight = 54;

  RefreshHeader() = default;
  void setState(RefreshState state) override;

 protected:
  void prepare() override;
  void placeInScrollView() override;
  void scrollViewContentOffsetDidChange() override;

 private:
  double insetAdded_ = 0;  // what this header added to the top inset while refreshing
};

}  // namespace kit
