#pragma once

#include "kit/ui/RefreshComponent.h"
#include "kit/ui/RefreshStateViews.h"

namespace kit {

// The automatic load-more footer: it sits right after the content and starts loading by itself
// as soon as a downward move brings the end of the content into view, with no pull and let go.
// It starts once per stretch at the end: a load that brought nothing (it failed, or nothing was
// added) is not started again by the same glide or bounce, but by the next drag or once the end
// has left the view and come back. Begun outside a window it loads once it is drawn. No-more-data
// stops it until reset.
class RefreshAutoFooter : public RefreshComponent {
 public:
  static constexpr double kDefaultHeight = 44;
  static constexpr const char* kIdleText = "上拉可以加载更多";

  RefreshAutoFooter();

  void setState(RefreshState state) override;
  void endRefreshingWithNoMoreData();
  void resetNoMoreData();
  // What it says while idle (and pulled): the invitation to load more, or another line where that
  // would be untrue (an empty list).
  void setIdleText(const std::string& text);
  // Starts on every downward move at the end instead, for a footer that measures how far the end
  // is dragged rather than loading anything.
  void setStartsOnEveryMove(bool every) { startsOnEveryMove_ = every; }

  RefreshStateViews& stateViews() { return views_; }

 protected:
  void prepare() override;
  void placeSubviews() override;
  void placeInScrollView() override;
  void scrollViewContentOffsetDidChange() override;
  void scrollViewPanStateDidChange(GestureRecognizer::State state) override;
  void didMoveToSuperview() override;

 private:
  RefreshStateViews views_;
  double lastOffsetY_ = 0;
  // Whether reaching the end may start a load: spent by each start, given back by a new drag or
  // by the end leaving the view.
  bool armed_ = true;
  bool startsOnEveryMove_ = false;
  double insetAdded_ = 0;
};

}  // namespace kit
