/*
 * Builds an alert box once, in its constructor, from a Content value that two factories fill in
 * differently. Whether Content holds an image picks one of two layouts, and both share the same
 * two button builders. A tap goes from the button's target through a click handler to the block in
 * content_, which is read at that moment, so a block set later through the setters is the one that
 * runs. Hiding buttons afterwards also changes what blocksScreenBehind answers, since that is
 * worked out from the buttons and not stored.
 */
#include "ui/alert/KNVAlertView.h"

#include "ui/categories/UIColor+MTDLib.h"
#include "ui/categories/UIView+MTDLib.h"

std::shared_ptr<KNVAlertView> KNVAlertView::alertWithBackgroundColor(std::optional<kit::Color> backColor,
                                                                     std::string title,
                                                                     std::optional<std::string> cancelTitle,
                                                                     std::optional<std::string> confirmTitle,
                                                                     Call cancelCall, Call confirmCall,
                                                                     const kit::Rect& frame) {
  // The values follow the order of Content's fields. The null image is what makes the constructor
  // choose the plain layout.
  Content content{backColor,
                  nullptr,
                  std::move(title),
                  std::move(cancelTitle),
                  std::move(confirmTitle),
                  std::move(cancelCall),
                  std::move(confirmCall)};
  return std::make_shared<KNVAlertView>(std::move(content), frame);
}

std::shared_ptr<KNVAlertView> KNVAlertView::alertWithBackgroundColor(std::optional<kit::Color> backColor,
                                                                     kit::ImagePtr image, std::string title,
                                                                     std::optional<std::string> cancelTitle,
                                                                     std::optional<std::string> confirmTitle,
                                                                     Call cancelCall, Call confirmCall,
                                                                     const kit::Rect& frame) {
  // Titles and blocks start empty and are filled in pairs below. A block passed without its title
  // is dropped, so that button still appears in the picture layout but a tap does nothing until a
  // setter supplies a block.
  Content content{backColor, std::move(image), std::move(title), std::nullopt, std::nullopt, {}, {}};
  if (cancelTitle) {
    content.cancelTitle = std::move(cancelTitle);
    content.cancelCall = std::move(cancelCall);
  }
  if (confirmTitle) {
    content.confirmTitle = std::move(confirmTitle);
    content.confirmCall = std::move(confirmCall);
  }
  return std::make_shared<KNVAlertView>(std::move(content), frame);
}

// The image alone decides the layout, so a null image given to the picture factory ends in the
// plain layout, with buttons only for the titles given.
KNVAlertView::KNVAlertView(Content content, const kit::Rect& frame) : kit::View(frame), content_(std::move(content)) {
  setCornerRadius(10);
  setClipsToBounds(true);
  if (content_.image) {
    setupUIImage();
  } else {
    setupUi();
  }
}

// Reads the title from content_, so content_ must be filled before this runs. The caller adds the
// button to the box and moves it sideways.
std::shared_ptr<kit::Button> KNVAlertView::makeCancelButton(const kit::Rect& frame) {
  auto button = std::make_shared<kit::Button>(frame, kit::ButtonType::Custom);
  button->setBackgroundColor(kit::Color::white());
  button->setTitleColor(MTDLib::colorWithHexString("#030303", 1.0));
  button->setTitle(content_.cancelTitle);
  button->titleLabel()->setTextAlignment(kit::TextAlignment::Center);
  button->setCornerRadius(5);
  button->setBorderColor(kit::Color::gray());
  button->setBorderWidth(1);
  button->setClipsToBounds(true);
  // The box owns the button, so it lives when the button fires; it is held through the call
  // because a block that hides it and shows the next alert lets go of it.
  button->addTarget(
      [this](kit::Control& sender) {
        // The target captures a plain this because a shared pointer stored there would form a
        // cycle, box to button to box, and neither would be freed. The shared pointer is taken
        // only when a tap arrives, as none exists yet while the constructor runs.
        auto keep = sharedView();
        cancelBtnOnclick(&sender);
      },
      kit::ControlEvents::TouchUpInside);
  return button;
}

std::shared_ptr<kit::Button> KNVAlertView::makeConfirmButton(const kit::Rect& frame) {
  auto button = std::make_shared<kit::Button>(frame, kit::ButtonType::Custom);
  button->setCornerRadius(5);
  button->setClipsToBounds(true);
  button->setBackgroundColor(MTDLib::colorWithHexString("#84ccc9", 1.0));
  button->setTitle(content_.confirmTitle);
  button->setTitleColor(kit::Color::white());
  button->titleLabel()->setTextAlignment(kit::TextAlignment::Center);
  button->addTarget(
      [this](kit::Control& sender) {
        // Holds the box until the confirm block returns, as for the cancel button.
        auto keep = sharedView();
        confirmBtnOnclick(&sender);
      },
      kit::ControlEvents::TouchUpInside);
  return button;
}

// The title ends at y = 68 and the buttons start at h - 57, so a frame less than 125 high makes
// them overlap.
void KNVAlertView::setupUi() {
  const double w = bounds().width(), h = bounds().height();
  setBackgroundColor(content_.backColor.value_or(kit::Color::clear()));

  titleLbl_ = std::make_shared<kit::Label>(kit::Rect(10, 20, w - 20, 48));
  titleLbl_->setTextAlignment(kit::TextAlignment::Center);
  titleLbl_->setNumberOfLines(3);
  titleLbl_->setFont(kit::Font::systemFont(12));
  titleLbl_->setText(content_.title);
  addSubview(titleLbl_);

  // The x of 0 is provisional, as setRight and setLeft place the buttons either side of the
  // middle. With w = 270 each is about 87 wide, cancel ends at 115 and confirm starts at 155, a
  // gap of 40.
  const kit::Rect buttonFrame(0, h - 57, (w - 10) / 3, 30);
  if (content_.cancelTitle) {
    cancelBtn_ = makeCancelButton(buttonFrame);
    addSubview(cancelBtn_);
    MTDLib::setRight(*cancelBtn_, w / 2 - 20);
  }
  if (content_.confirmTitle) {
    confirmBtn_ = makeConfirmButton(buttonFrame);
    addSubview(confirmBtn_);
    MTDLib::setLeft(*confirmBtn_, w / 2 + 20);
  }
}

// Stacks the picture from y = 10 to 60 and the title from 60 to 90, with the buttons from h - 35.
// Here too a height of 125 is the least that avoids overlap.
void KNVAlertView::setupUIImage() {
  const double w = bounds().width(), h = bounds().height();
  setBackgroundColor(content_.backColor.value_or(kit::Color::clear()));

  imageView_ = std::make_shared<kit::ImageView>(kit::Rect((w - 50) / 2, 10, 50, 50));
  imageView_->setImage(content_.image);
  addSubview(imageView_);

  titleLbl_ = std::make_shared<kit::Label>(kit::Rect(10, 60, w - 20, 30));
  titleLbl_->setTextAlignment(kit::TextAlignment::Center);
  titleLbl_->setNumberOfLines(3);
  titleLbl_->setFont(kit::Font::systemFont(15));
  titleLbl_->setText(content_.title);
  addSubview(titleLbl_);

  const kit::Rect buttonFrame(0, h - 35, (w - 10) / 3, 25);
  cancelBtn_ = makeCancelButton(buttonFrame);
  addSubview(cancelBtn_);
  MTDLib::setRight(*cancelBtn_, w / 2 - 20);
  confirmBtn_ = makeConfirmButton(buttonFrame);
  addSubview(confirmBtn_);
  MTDLib::setLeft(*confirmBtn_, w / 2 + 20);
}

// Calls a copy, so a block that replaces itself through setCancelCall does not destroy the
// function still running. An empty block is skipped.
void KNVAlertView::cancelBtnOnclick(kit::Responder*) {
  if (auto call = content_.cancelCall) call();
}

void KNVAlertView::confirmBtnOnclick(kit::Responder*) {
  if (auto call = content_.confirmCall) call();
}

// Works on the box as already laid out and has no way back: no count shows a hidden button again.
// Buttons may be null in the plain layout, hence the checks, while both layouts create the title.
void KNVAlertView::hiddenButtonWithCount(int count) {
  if (count == 2) {
    if (cancelBtn_) cancelBtn_->setHidden(true);
    if (confirmBtn_) confirmBtn_->setHidden(true);
    MTDLib::setCenterY(*titleLbl_, bounds().height() / 2);
    titleLbl_->setTextColor(kit::Color::white());
  } else if (count == 1) {
    if (cancelBtn_) cancelBtn_->setHidden(true);
    if (confirmBtn_) MTDLib::setCenterX(*confirmBtn_, bounds().width() / 2);
  }
}

// A button counts only if it exists and is not hidden. After hiddenButtonWithCount(1) a box with a
// confirm button still blocks; after 2 it does not.
bool KNVAlertView::blocksScreenBehind() const {
  const auto shown = [](const std::shared_ptr<kit::Button>& button) { return button && !button->isHidden(); };
  return shown(cancelBtn_) || shown(confirmBtn_);
}
