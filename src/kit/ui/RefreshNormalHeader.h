#pragma once

#include "kit/ui/RefreshHeader.h"
#include "kit/ui/RefreshStateViews.h"

namespace kit {

// The plain pull-down header: state text, an arrow that turns when letting go would refresh, and
// a spinner while refreshing.
class RefreshNormalHeader : public RefreshHeader {
 public:
  RefreshNormalHeader();

  RefreshStateViews& stateViews() { return views_; }
  void setState(RefreshState state) override;

 protected:
  void prepare() override;
  void placeSubviews() override;

 private:
  RefreshStateViews views_;
};

}  // namespace kit
