#pragma once

#include <functional>
#include <memory>

#include "kit/graphics/Font.h"
#include "kit/graphics/Image.h"
#include "kit/ui/View.h"

namespace kit {

class Button;
class ImageView;
class Label;
class NavigationItem;

// The bar at the top of a navigation controller: a background (image or colour, reaching up under
// the status bar), the top screen's title or title view in the middle, its left and right entries
// at the sides, and a back button when the top screen has no left entries of its own.
class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;
  // Space between a side's first entry and the bar's edge.
  static constexpr double kMargin = 8;

  NavigationBar();
  explicit NavigationBar(const Rect& frame);

  const ImagePtr& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(ImagePtr image);
  Color barTintColor() const { return barTint_; }
  void setBarTintColor(Color color);
  // How far the background reaches above the bar (the status bar's height).
  double backgroundExtension() const { return extension_; }
  void setBackgroundExtension(double points);
  // Look of the title text shown when the item has no title view.
  void setTitleTextColor(Color color);
  void setTitleFont(Font font);

  // The items shown: the top screen's and, for the back button, the one below it (may be null).
  void setItems(std::shared_ptr<NavigationItem> top, std::shared_ptr<NavigationItem> back);
  const std::shared_ptr<NavigationItem>& topItem() const { return top_; }
  const std::shared_ptr<NavigationItem>& backItem() const { return back_; }
  // What the back button does (the navigation controller pops).
  void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
  // The back button shown now, if any.
  std::shared_ptr<Button> backButton() const;
  // The label that shows the item's title when it has no title view.
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }

  void layoutSubviews() override;

 private:
  void setup();
  void refresh();
  void detachShownViews();

  ImagePtr backgroundImage_;
  Color barTint_;
  double extension_ = 0;
  std::shared_ptr<ImageView> background_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Button> backButton_;
  std::shared_ptr<NavigationItem> top_, back_;
  std::vector<std::shared_ptr<View>> shown_;  // item views the bar placed in itself
  std::function<void()> backAction_;
};

}  // namespace kit
