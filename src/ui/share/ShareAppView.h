#pragma once

#include <array>
#include <memory>
#include <string>

#include "kit/graphics/Geometry.h"
#include "kit/ui/View.h"
#include "ui/share/ShareAppBtn.h"

// Told which platform button of the share panel was tapped (tags 1000 to 1004, in button order).
// A delegate that does not take the call leaves taps without effect.
class ShareAppBtnDelegate {
 public:
  virtual ~ShareAppBtnDelegate() = default;
  virtual void shareAppBtnAction(int /*tag*/) {}
};

// The white share panel that slides up from the bottom of a page: five platform buttons, three in
// the first row and two in the second, from the left. It posts nothing itself; the delegate
// decides what a tap shares. The page makes it as wide as the screen and 190 points high. Main
// thread only.
class ShareAppView : public kit::View {
 public:
  static constexpr int kButtonCount = 5;
  static constexpr int kFirstTag = 1000;
  static constexpr int kColumns = 3;
  static constexpr double kButtonHeight = 48;
  static constexpr double kFirstRowTop = 28;
  static constexpr double kRowPitch = 76;

  explicit ShareAppView(const kit::Rect& frame);

  // Held weakly.
  std::shared_ptr<ShareAppBtnDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ShareAppBtnDelegate> delegate) { delegate_ = std::move(delegate); }

  // Icon picture names and labels, in button order.
  const std::array<std::string, kButtonCount>& arr_img() const { return arr_img_; }
  const std::array<std::string, kButtonCount>& arr_lab() const { return arr_lab_; }

  // The button tagged 1000 + index (index 0 to 4), or null.
  std::shared_ptr<ShareAppBtn> buttonAtIndex(int index) const;

  // A platform button's action: hands its tag to the delegate.
  void shareBtnAction(const kit::View& sender);

 private:
  void initSubView();

  std::weak_ptr<ShareAppBtnDelegate> delegate_;
  std::array<std::string, kButtonCount> arr_img_;
  std::array<std::string, kButtonCount> arr_lab_;
};
