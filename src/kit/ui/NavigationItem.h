#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/BarButtonItem.h"

namespace kit {

class View;

// What the navigation bar shows while a screen is on top: a title (or a title view in its place)
// and the entries of the left and right sides. Left entries run from the left edge inwards, right
// entries from the right edge inwards. With no left entries the bar offers a back button, unless
// told not to.
class NavigationItem {
 public:
  using Items = std::vector<std::shared_ptr<BarButtonItem>>;

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title);
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> view);

  const Items& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(Items items);
  const Items& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(Items items);
  // The first entry of a side, or the side made of one entry.
  std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);
  std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);
  // A side made of one view.
  void setLeftView(std::shared_ptr<View> view);
  void setRightView(std::shared_ptr<View> view);

  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides);

  // The bar showing this item hears of every change here.
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  void changed() const {
    if (changed_) changed_();
  }

  std::optional<std::string> title_;
  std::shared_ptr<View> titleView_;
  Items left_, right_;
  bool hidesBackButton_ = false;
  std::function<void()> changed_;
};

}  // namespace kit
