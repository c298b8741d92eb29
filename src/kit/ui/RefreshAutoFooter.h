#pragma once

#include "kit/ui/RefreshComponent.h"
#include "kit/ui/RefreshStateViews.h"

namespace kit {

// The automatic load-more footer: it sits right after the content and starts loading by itself
// as soon as a downward move brings the end of the content into view, with no pull and let go.
// While idle at the end, every further downward move starts it again. Begun outside a window it
// loads once it is drawn. No-more-data stops it until reset.
class RefreshAutoFooter : public RefreshComponent {
 public:
  static constexpr double kDefaultHeight = 44;

  RefreshAutoFooter();

  void setState(RefreshState state) override;
  void endRefreshingWithNoMoreData();
  void resetNoMoreData();

  RefreshStateViews& stateViews() { return views_; }

 protected:
  void prepare() override;
  void placeSubviews() override;
  void placeInScrollView() override;
  void scrollViewContentOffsetDidChange() override;
  void didMoveToSuperview() override;

 private:
  RefreshStateViews views_;
  double lastOffsetY_ = 0;
  double insetAdded_ = 0;
};

}  // namespace kit
