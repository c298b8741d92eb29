#pragma once

#include "kit/ui/RefreshHeader.h"

// A pull-down header that shows nothing: the list refreshes when pulled, without a picture.
class MJDIYHeaderEmpty : public kit::RefreshHeader {
 public:
  static constexpr double kHeight = 50;

  MJDIYHeaderEmpty() = default;

 protected:
  void prepare() override;
};
