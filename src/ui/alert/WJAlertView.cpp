/*
 * Shows one app-wide strip of icon and text, built from three views that are made on first use and
 * then reused. The getters call one another: bgView pulls in imageView and label, so asking for
 * the background builds the whole strip. showInView sets the frame first, then sizes and places
 * the text, then hangs the icon off the text, because each step reads the result of the one
 * before.
 */
#include "ui/alert/WJAlertView.h"

#include <algorithm>
#include <mutex>

#include "kit/graphics/NamedImage.h"
#include "kit/graphics/TextLayout.h"
#include "kit/ui/Screen.h"
#include "ui/categories/UIView+MTDLib.h"

std::shared_ptr<WJAlertView> WJAlertView::sharedAlertView() {
  static std::shared_ptr<WJAlertView> instance;
  static std::once_flag once;
  std::call_once(once, [] { instance = std::make_shared<WJAlertView>(); });
  return instance;
}

WJAlertView::WJAlertView() = default;

std::shared_ptr<kit::View> WJAlertView::bgView() {
  if (!bgView_) {
    bgView_ = std::make_shared<kit::View>(kit::Rect(0, 0, kit::Screen::main().bounds().width(), kHeight));
    bgView_->setBackgroundColor(kit::Color::clear());
    bgView_->addSubview(imageView());
    bgView_->addSubview(label());
  }
  return bgView_;
}

std::shared_ptr<kit::ImageView> WJAlertView::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, 20, 20));
    imageView_->setImage(kit::NamedImage::named("wrong"));
    // Placed against the strip, whose size is fixed.
    const kit::Rect strip(0, 0, kit::Screen::main().bounds().width(), kHeight);
    // On a 320-point screen this gives (60, 75); showInView later moves the icon next to the text.
    imageView_->setCenter({strip.width() / 2 - 100, strip.height() / 2});
  }
  return imageView_;
}

std::shared_ptr<kit::Label> WJAlertView::label() {
  if (!label_) {
    label_ = std::make_shared<kit::Label>(kit::Rect(0, 0, 0, 20));
    label_->setTextAlignment(kit::TextAlignment::Center);
    label_->setBackgroundColor(kit::Color::clear());
    label_->setTextColor(kit::Color::gray());
    label_->setFont(kit::Font::systemFont(14));
    label_->setCenter(center());
  }
  return label_;
}

void WJAlertView::showInView(const std::shared_ptr<kit::View>& host, const std::string& title, float originY) {
  const double screenWidth = kit::Screen::main().bounds().width();
  setFrame(kit::Rect(0, originY, screenWidth, kHeight));

  // Measured bounded by the screen width and 40 points, in the bold face the label does not use.
  kit::TextLayout measure(title, kit::Font::boldSystemFont(14));
  measure.setMaxWidth(screenWidth);
  measure.setMaxHeight(40);
  const kit::Size fitted = measure.size();
  // Clamped again in case the measured size exceeds the bounds: 500 wide on a 320-point screen
  // becomes 320.
  const kit::Size size{std::min(fitted.width, screenWidth), std::min(fitted.height, 40.0)};

  auto text = label();
  text->setFrame(kit::Rect({0, 0}, size));
  text->setCenter(center());

  auto icon = imageView();
  // With the text's left edge at 110, the icon's right edge goes to 105, leaving a 5-point gap.
  MTDLib::setRight(*icon, MTDLib::left(*text) - 5);
  MTDLib::setCenterY(*icon, MTDLib::centerY(*text));

  addSubview(bgView());
  if (host) host->addSubview(sharedView());
  text->setText(title);
}

void WJAlertView::dismisss() { removeFromSuperview(); }
