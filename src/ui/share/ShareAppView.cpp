/*
 * Lays out the share panel's buttons in a grid and passes taps on as tags. The constructor fills
 * the picture and label arrays, then makes one button for each entry, tagged by its index. A tap
 * travels from the button to its superview, the panel, and from there to the delegate if one is
 * still alive.
 */
#include "ui/share/ShareAppView.h"

#include "core/WJUtility.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Screen.h"

ShareAppView::ShareAppView(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(kit::Color::white());
  initSubView();
}

void ShareAppView::initSubView() {
  arr_img_ = {"朋友圈分享", "微信好友分享", "qq空间分享", "qq好友分享", "新浪微博分享"};
  arr_lab_ = {"朋友圈", "微信好友", "QQ空间", "QQ好友", "新浪微博"};

  const double screenWidth = kit::Screen::main().bounds().width();
  const float sx = WJUtility::sharedInstance()->autoSizeScaleX();
  // The margin is worked out in single precision, like the layout scale itself.
  const float sideMargins = 60 * sx;
  // With a 375-point screen and a scale of 1 a cell is (375 - 60) / 3 = 105 wide. Button 4 then
  // falls in column 1 of row 1, at x = 105 + 30 = 135 and y = 28 + 76 = 104.
  const double cellWidth = (screenWidth - static_cast<double>(sideMargins)) / kColumns;
  const double left = 30 * static_cast<double>(sx);

  for (int i = 0; i < kButtonCount; ++i) {
    const kit::Rect frame(cellWidth * (i % kColumns) + left, kFirstRowTop + kRowPitch * (i / kColumns), cellWidth,
                          kButtonHeight);
    auto button = std::make_shared<ShareAppBtn>(frame);
    button->setTag(kFirstTag + i);
    button->imgView()->setImage(kit::NamedImage::named(arr_img_[i]));
    button->labTitle()->setText(arr_lab_[i]);
    // The panel is not shared yet while it is being made, so the action finds it as the
    // button's superview.
    button->addTarget(
        [](kit::Control& sender) {
          if (auto panel = std::dynamic_pointer_cast<ShareAppView>(sender.superview())) panel->shareBtnAction(sender);
        },
        kit::ControlEvents::TouchUpInside);
    addSubview(button);
  }
}

std::shared_ptr<ShareAppBtn> ShareAppView::buttonAtIndex(int index) const {
  if (index < 0 || index >= kButtonCount) return nullptr;
  for (const auto& view : subviews()) {
    if (view->tag() == kFirstTag + index) return std::dynamic_pointer_cast<ShareAppBtn>(view);
  }
  return nullptr;
}

void ShareAppView::shareBtnAction(const kit::View& sender) {
  // The weak delegate is locked for the length of the call; once it is gone, a tap does nothing.
  if (auto target = delegate()) target->shareAppBtnAction(static_cast<int>(sender.tag()));
}
