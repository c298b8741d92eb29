#pragma once

#include "kit/ui/RefreshBackFooter.h"
#include "kit/ui/RefreshStateViews.h"

namespace kit {

// The plain load-more footer: state text, an arrow that turns when letting go would load, and a
// spinner while loading.
class RefreshBackNormalFooter : public RefreshBackFooter {
 public:
  RefreshBackNormalFooter();

  RefreshStateViews& stateViews() { return views_; }
  void setState(RefreshState state) override;

 protected:
  void prepare() override;
  void placeSubviews() override;

 private:
  RefreshStateViews views_;
};

}  // namespace kit
