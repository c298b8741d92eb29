/*
 * Lays a dark box with a spinner or custom view and a text over a host view. Changes to mode, text
 * or custom view only mark the layout as stale; layoutSubviews() then measures the contents and
 * centres the box around them. show() and hide() share a counter of showings, which tells a
 * finished fade-out whether it still applies.
 */
#include "kit/ui/ProgressHUD.h"

#include <algorithm>

namespace kit {

namespace {
constexpr double kPadding = 16;
constexpr double kSpacing = 8;
}  // namespace

// A null host gives an empty rectangle.
ProgressHUD::ProgressHUD(const std::shared_ptr<View>& host) : View(host ? host->bounds() : Rect()) {
  setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
  box_ = std::make_shared<View>();
  box_->setBackgroundColor(Color(0, 0, 0, 0.8));
  box_->setCornerRadius(10);
  addSubview(box_);
  indicator_ = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::WhiteLarge);
  box_->addSubview(indicator_);
  label_ = std::make_shared<Label>();
  label_->setTextColor(Color::white());
  label_->setFont(Font::boldSystemFont(16));
  label_->setTextAlignment(TextAlignment::Center);
  box_->addSubview(label_);
  setMode(Mode::Indeterminate);
}

void ProgressHUD::setMode(Mode mode) {
  mode_ = mode;
  if (mode_ == Mode::Indeterminate) {
    indicator_->setHidden(false);
    indicator_->startAnimating();
  } else {
    indicator_->stopAnimating();
    indicator_->setHidden(true);
  }
  // setCustomView() applies the same rule, so mode and view can be set in either order.
  if (customView_) customView_->setHidden(mode_ != Mode::CustomView);
  setNeedsLayout();
}

void ProgressHUD::setLabelText(std::string text) {
  text_ = std::move(text);
  label_->setText(text_);
  label_->setHidden(text_.empty());
  setNeedsLayout();
}

void ProgressHUD::setCustomView(std::shared_ptr<View> view) {
  if (customView_) customView_->removeFromSuperview();
  customView_ = std::move(view);
  if (customView_) {
    box_->addSubview(customView_);
    customView_->setHidden(mode_ != Mode::CustomView);
  }
  setNeedsLayout();
}

void ProgressHUD::show(bool animated) {
  // If hide() remembered 1 and show() then raises the count to 2, the old fade's completion finds
  // a mismatch and leaves the overlay in place.
  ++showings_;
  setHidden(false);
  // Settles the layout before the fade, so the box appears in its final place.
  layoutIfNeeded();
  if (!animated) {
    setAlpha(1);
    return;
  }
  setAlpha(0);
  View::animate(kFadeDuration, [this] { setAlpha(1); });
}

void ProgressHUD::hide(bool animated) {
  // Without a superview there is nothing to fade out of, so the animation is skipped.
  if (!animated || !superviewPtr()) {
    removeFromSuperview();
    return;
  }
  auto self = std::static_pointer_cast<ProgressHUD>(sharedView());
  // Shown again before the fade ends: that showing keeps the overlay in its host.
  View::animate(kFadeDuration, [this] { setAlpha(0); },
                [weak = std::weak_ptr<ProgressHUD>(self), showing = showings_](bool) {
                  if (auto hud = weak.lock(); hud && hud->showings_ == showing) hud->removeFromSuperview();
                });
}

void ProgressHUD::layoutSubviews() {
  const Rect b = bounds();
  std::shared_ptr<View> top;
  if (mode_ == Mode::Indeterminate) top = indicator_;
  if (mode_ == Mode::CustomView) top = customView_;
  Size topSize = top ? top->frame().size : Size{};
  // The spinner is measured afresh, while a custom view keeps the size its owner gave it.
  if (top == indicator_) topSize = indicator_->sizeThatFits({});
  Size textSize = text_.empty() ? Size{} : label_->sizeThatFits({std::max(0.0, b.width() - 4 * kPadding), 1e6});
  const double gap = (top && !text_.empty()) ? kSpacing : 0;
  const double w = std::max(topSize.width, textSize.width) + 2 * kPadding;
  // A 40 by 40 spinner over a text of 100 by 20 gives a box 132 wide and 40 + 8 + 20 + 32 = 100
  // high.
  const double h = topSize.height + gap + textSize.height + 2 * kPadding;
  box_->setFrame(Rect((b.width() - w) / 2, (b.height() - h) / 2, w, h));
  if (top) top->setFrame(Rect((w - topSize.width) / 2, kPadding, topSize.width, topSize.height));
  label_->setFrame(Rect((w - textSize.width) / 2, kPadding + topSize.height + gap, textSize.width, textSize.height));
}

}  // namespace kit
