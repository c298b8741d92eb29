#pragma once

#include <memory>
#include <string>

#include "kit/graphics/Geometry.h"
#include "kit/ui/ScrollView.h"

namespace kit {
class Window;
class Label;
class Button;
class TextField;
class ImageView;
}  // namespace kit

namespace shell {

// A small tree of kit views the window shows until the app's own start-up takes over: a title,
// two buttons that change a status line, a picture that pinches, a text field and a list that
// scrolls. Everything is laid out from the window's size, so any screen size works.
class DemoScreen : public kit::ScrollViewDelegate, public std::enable_shared_from_this<DemoScreen> {
 public:
  enum Tag : int {
    kTitleTag = 100,
    kStatusTag,
    kLeftButtonTag,
    kRightButtonTag,
    kPicturePaneTag,
    kPictureTag,
    kTextFieldTag,
    kListTag,
  };
  static constexpr int kRowCount = 30;
  static constexpr double kRowHeight = 44;

  static inline const std::string kTitle = "胶片相框 · 演示";
  static inline const std::string kStatusIdle = "轻点下面的按钮";
  static inline const std::string kStatusLeft = "你点了左边的按钮";
  static inline const std::string kStatusRight = "你点了右边的按钮";

  // The demo tree in a window covering `bounds` (the screen); the screen object must outlive the
  // window for the picture to pinch (the pane asks it which view zooms).
  static std::shared_ptr<DemoScreen> create(const kit::Rect& bounds);

  std::shared_ptr<kit::Window> window() const { return window_; }
  std::shared_ptr<kit::Label> statusLabel() const { return status_; }
  std::shared_ptr<kit::Button> leftButton() const { return left_; }
  std::shared_ptr<kit::Button> rightButton() const { return right_; }
  std::shared_ptr<kit::ScrollView> picturePane() const { return pane_; }
  std::shared_ptr<kit::TextField> textField() const { return field_; }
  std::shared_ptr<kit::ScrollView> list() const { return list_; }

  std::shared_ptr<kit::View> viewForZoomingInScrollView(kit::ScrollView& scrollView) override;

 private:
  DemoScreen() = default;
  void build(const kit::Rect& bounds);

  std::shared_ptr<kit::Window> window_;
  std::shared_ptr<kit::Label> status_;
  std::shared_ptr<kit::Button> left_, right_;
  std::shared_ptr<kit::ScrollView> pane_;
  std::shared_ptr<kit::ImageView> picture_;
  std::shared_ptr<kit::TextField> field_;
  std::shared_ptr<kit::ScrollView> list_;
};

}  // namespace shell
