#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kit {

class View;
class Button;

// One entry of a navigation bar side: a view of the screen's own (a button, mostly), or a fixed
// space whose width moves the next entry (negative widths pull it towards the edge).
class BarButtonItem {
 public:
  static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
  static std::shared_ptr<BarButtonItem> fixedSpace(double width);
  // A plain text button that runs `action` when tapped.
  static std::shared_ptr<BarButtonItem> withTitle(const std::string& title, std::function<void()> action);

  bool isFixedSpace() const { return fixedSpace_; }
  // The view shown for the item (null for a fixed space).
  const std::shared_ptr<View>& customView() const { return view_; }
  double width() const { return width_; }
  void setWidth(double width) { width_ = width; }

 private:
  std::shared_ptr<View> view_;
  double width_ = 0;
  bool fixedSpace_ = false;
};

}  // namespace kit
