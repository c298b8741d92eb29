#pragma once

#include <map>
#include <memory>
#include <string>

#include "kit/ui/RefreshComponent.h"

namespace kit {

class Label;
class RefreshArrowView;
class ActivityIndicator;

// What the plain refresh controls show: a line of text for the state, an arrow (down, or up) and a
// spinner while refreshing. The header and the footer differ only in texts and arrow direction.
class RefreshStateViews {
 public:
  // `arrowUpWhenReady`: which way the arrow points once letting go would refresh.
  RefreshStateViews(std::map<RefreshState, std::string> titles, bool arrowUpWhenReady);

  void build(View& control);
  void place(const Rect& bounds);
  void apply(RefreshState state);

  void setTitle(std::string title, RefreshState state);
  std::string title(RefreshState state) const;
  const std::shared_ptr<Label>& stateLabel() const { return label_; }
  const std::shared_ptr<RefreshArrowView>& arrowView() const { return arrow_; }
  const std::shared_ptr<ActivityIndicator>& spinner() const { return spinner_; }

 private:
  std::map<RefreshState, std::string> titles_;
  bool arrowUpWhenReady_;
  RefreshState state_ = RefreshState::Idle;
  std::shared_ptr<Label> label_;
  std::shared_ptr<RefreshArrowView> arrow_;
  std::shared_ptr<ActivityIndicator> spinner_;
};

}  // namespace kit
