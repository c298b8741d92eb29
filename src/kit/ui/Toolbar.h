#pragma once

#include <memory>
#include <vector>

#include "kit/ui/View.h"

namespace kit {

class BarButtonItem;

// A bar of item buttons, as a screen puts along its bottom edge. The items' views stand in a row
// from the left, 8 points apart and centred in the bar's height; a fixed space moves the next
// item by its width. Main thread only.
class Toolbar : public View {
 public:
  static constexpr double kHeight = 44;
  static constexpr double kItemGap = 8;

  explicit Toolbar(Rect frame = {});

  const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
  // Replaces the items; their views become the bar's subviews.
  void setItems(std::vector<std::shared_ptr<BarButtonItem>> items);

  void layoutSubviews() override;

 private:
  std::vector<std::shared_ptr<BarButtonItem>> items_;
};

}  // namespace kit
