/*
 * Shows a dimmed, centred box with a title, a message and buttons, and reports the button chosen.
 * show covers the key window and fades the view in; a tap or dismissWithClickedButtonIndex leads
 * to clicked, which notifies, takes the alert off the shared list and fades it out before
 * finishDismissal detaches it. showModal wraps the same path in a run loop that waits for chosen_.
 * The shared list holds the shown alerts in the order they came up, and visible_ tells whether
 * this one still awaits a choice.
 */
#include "kit/ui/AlertView.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

// Weak entries, oldest first, so the list does not own the alerts. It is never deleted and so
// outlasts the destruction of static objects.
std::vector<std::weak_ptr<AlertView>>& shownAlerts() {
  static auto* alerts = new std::vector<std::weak_ptr<AlertView>>;
  return *alerts;
}

// Also sweeps out entries whose alert no longer exists.
void forgetShown(const AlertView* alert) {
  auto& alerts = shownAlerts();
  std::erase_if(alerts, [&](const std::weak_ptr<AlertView>& weak) {
    auto strong = weak.lock();
    return !strong || strong.get() == alert;
  });
}

const Color kAlertDim = Color::fromRGBA8(0, 0, 0, 102);
const Color kBoxColor = Color::fromRGBA8(248, 248, 248, 255);
const Color kAlertSeparatorColor = Color::fromRGBA8(200, 199, 204, 255);
constexpr double kPadding = 20;

}  // namespace

// The cancel title goes in first. With a cancel title and two others, cancel is 0 and the others
// are 1 and 2; without one, the others start at 0.
AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
  if (cancelButtonTitle) {
    cancelButtonIndex_ = 0;
    buttonTitles_.push_back(std::move(*cancelButtonTitle));
  }
  for (auto& other : otherButtonTitles) buttonTitles_.push_back(std::move(other));
  // The dimming is the background of the alert itself, so changing the view's alpha fades it
  // together with the box.
  setBackgroundColor(kAlertDim);
}

AlertView::~AlertView() = default;

void AlertView::setTitle(std::string title) {
  title_ = std::move(title);
  if (visible_) buildContent();
}

void AlertView::setMessage(std::string message) {
  message_ = std::move(message);
  if (visible_) buildContent();
}

// Rebuilding while shown replaces all the Button objects, so ones fetched before are no longer in
// the box.
int AlertView::addButtonWithTitle(std::string title) {
  buttonTitles_.push_back(std::move(title));
  if (visible_) buildContent();
  return numberOfButtons() - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttonTitles_[static_cast<std::size_t>(index)];
}

// Anything out of range stands for no cancel button. The index decides which title is bold and
// which button goes last in a stack.
void AlertView::setCancelButtonIndex(int index) {
  cancelButtonIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
  if (visible_) buildContent();
}

int AlertView::firstOtherButtonIndex() const {
  for (int i = 0; i < numberOfButtons(); ++i) {
    if (i != cancelButtonIndex_) return i;
  }
  return -1;
}

std::shared_ptr<Button> AlertView::buttonAtIndex(int index) const {
  // Buttons outlive the showing in buttons_, hence the test of visible_.
  if (!visible_ || index < 0 || index >= static_cast<int>(buttons_.size())) return nullptr;
  return buttons_[static_cast<std::size_t>(index)];
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() {
  std::vector<std::shared_ptr<AlertView>> result;
  for (const auto& weak : shownAlerts()) {
    // The flag drops before clicked calls anyone, so a callback that asks for the visible alerts
    // does not find the one being dismissed, though it is still listed.
    if (auto alert = weak.lock(); alert && alert->isVisible()) result.push_back(alert);
  }
  return result;
}

std::shared_ptr<AlertView> AlertView::visibleAlert() {
  auto alerts = visibleAlerts();
  return alerts.empty() ? nullptr : alerts.back();
}

void AlertView::show() { show(nullptr); }

void AlertView::show(Handler handler) {
  if (visible_) return;
  auto window = Window::keyWindow();
  if (!window) {
    Log::line("AlertView: no key window to show \"" + title_ + "\" on");
    return;
  }
  handler_ = std::move(handler);
  // Otherwise showModal would return the answer of an earlier showing.
  chosen_.reset();
  auto self = std::static_pointer_cast<AlertView>(sharedView());
  if (auto d = delegate()) d->willPresentAlertView(*this);
  removeAllAnimations();
  // Set before buildContent, whose immediate layout centres the box in these bounds.
  setFrame(window->bounds());
  setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
  visible_ = true;
  buildContent();
  window->addSubview(self);
  // Appended last, in step with addSubview, so the end of the list is the topmost alert.
  shownAlerts().push_back(self);

  // The box takes taps while it fades in, so a quick tap is never lost.
  setAlpha(0);
  std::weak_ptr<AlertView> weak = self;
  View::animate(kFadeDuration, 0, AnimationOptions::AllowUserInteraction, [this] { setAlpha(1); },
                [weak](bool) {
                  auto alert = weak.lock();
                  // A button tapped during the fade has already cleared visible_, and then
                  // didPresentAlertView is not sent.
                  if (!alert || !alert->visible_) return;
                  if (auto d = alert->delegate()) d->didPresentAlertView(*alert);
                });
}

int AlertView::showModal() {
  if (!RunLoop::main().isCurrentThread()) {
    Log::line("AlertView: showModal called off the main thread");
    return cancelButtonIndex_;
  }
  // Holds the alert while the nested loop runs code that may release it.
  auto self = std::static_pointer_cast<AlertView>(sharedView());
  show();
  // Nothing came up, so waiting would serve no purpose.
  if (!visible_) return cancelButtonIndex_;
  while (!chosen_) {
    RunLoop::main().runOnce(std::chrono::milliseconds(20));
    // Taken off the screen by someone else: nobody can choose any more.
    if (!chosen_ && (!visible_ || !window())) chosen_ = cancelButtonIndex_;
  }
  // Set at the start of the dismissal, so the caller can get the index before the fade is over and
  // before didDismissWithButtonIndex.
  return *chosen_;
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex, bool animated) {
  if (!visible_) return;
  clicked(buttonIndex, animated);
}

void AlertView::clicked(int index, bool animated) {
  if (!visible_) return;
  // The delegate or the handler may drop the last reference to the alert.
  auto self = std::static_pointer_cast<AlertView>(sharedView());
  // Goes first, so that another tap or a dismissal from within a callback finds the alert already
  // answered.
  visible_ = false;
  chosen_ = index;
  if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
  // A copy, so replacing handler_ from inside the call does not destroy the running function.
  if (auto handler = handler_) handler(index);
  if (auto d = delegate()) d->willDismissWithButtonIndex(*this, index);
  forgetShown(this);
  // With no window there is nothing to fade, so the dismissal ends within this call.
  if (!animated || !window()) {
    finishDismissal(index);
    return;
  }
  std::weak_ptr<AlertView> weak = self;
  View::animate(kFadeDuration, [this] { setAlpha(0); }, [weak, index](bool) {
    if (auto alert = weak.lock()) alert->finishDismissal(index);
  });
}

void AlertView::finishDismissal(int index) {
  // Shown again in the meantime: that showing owns the view now.
  if (visible_) return;
  // Removal may drop the last outside reference, and members are used after it.
  auto self = sharedView();
  removeFromSuperview();
  // Frees whatever the handler captured before the delegate hears the last message.
  handler_ = nullptr;
  if (auto d = delegate()) d->didDismissWithButtonIndex(*this, index);
}

// Replaces the box and everything in it from the stored titles and message. Positions are not set
// here.
void AlertView::buildContent() {
  if (box_) box_->removeFromSuperview();
  buttons_.clear();
  separators_.clear();

  box_ = std::make_shared<View>();
  box_->setBackgroundColor(kBoxColor);
  box_->setCornerRadius(7);
  box_->setClipsToBounds(true);

  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::boldSystemFont(17));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setLineBreakMode(LineBreakMode::WordWrap);
  titleLabel_->setText(title_);
  titleLabel_->setHidden(title_.empty());
  box_->addSubview(titleLabel_);

  messageLabel_ = std::make_shared<Label>();
  messageLabel_->setFont(Font::systemFont(13));
  messageLabel_->setTextAlignment(TextAlignment::Center);
  messageLabel_->setNumberOfLines(0);
  messageLabel_->setLineBreakMode(LineBreakMode::WordWrap);
  messageLabel_->setText(message_);
  messageLabel_->setHidden(message_.empty());
  box_->addSubview(messageLabel_);

  std::weak_ptr<AlertView> weak = std::static_pointer_cast<AlertView>(sharedView());
  for (int i = 0; i < numberOfButtons(); ++i) {
    auto button = std::make_shared<Button>(ButtonType::System);
    button->setTitle(buttonTitles_[static_cast<std::size_t>(i)]);
    button->titleLabel()->setFont(i == cancelButtonIndex_ ? Font::boldSystemFont(17) : Font::systemFont(17));
    // Weak, because the alert owns the button and a strong capture would keep both alive for good.
    button->addTarget(weak, [weak, i](Control&) {
      if (auto alert = weak.lock()) alert->clicked(i, true);
    }, ControlEvents::TouchUpInside);
    box_->addSubview(button);
    buttons_.push_back(button);
    // One line for each button under the same index, which layoutSubviews relies on when it places
    // them.
    auto line = std::make_shared<View>();
    line->setBackgroundColor(kAlertSeparatorColor);
    box_->addSubview(line);
    separators_.push_back(line);
  }
  addSubview(box_);
  setNeedsLayout();
  layoutIfNeeded();
}

// Runs y down the box and ends with it as the box's height. A title 20 high and a message 16 high
// take y from 20 to 44 to 60, padding makes 80, and a row of two buttons makes 124.
void AlertView::layoutSubviews() {
  if (!box_) return;
  const double inner = kBoxWidth - 2 * 16;
  double y = kPadding;
  if (!title_.empty()) {
    const Size size = titleLabel_->sizeThatFits({inner, 1e6});
    titleLabel_->setFrame(Rect(16, y, inner, size.height));
    y += size.height + 4;
  }
  if (!message_.empty()) {
    const Size size = messageLabel_->sizeThatFits({inner, 1e6});
    messageLabel_->setFrame(Rect(16, y, inner, size.height));
    y += size.height;
  }
  y += kPadding;

  // Two buttons sit side by side; otherwise they stack, the cancel button at the bottom.
  const int count = static_cast<int>(buttons_.size());
  const double hairline = 0.5;
  // Here the index alone sets the side: button 0 goes left, whichever one is the cancel button.
  if (count == 2) {
    const double half = kBoxWidth / 2;
    for (int i = 0; i < 2; ++i) {
      buttons_[static_cast<std::size_t>(i)]->setFrame(Rect(half * i, y, half, kButtonHeight));
    }
    separators_[0]->setFrame(Rect(0, y, kBoxWidth, hairline));
    // The second line serves as the upright divider between the halves, at 135.
    separators_[1]->setFrame(Rect(half, y, hairline, kButtonHeight));
    y += kButtonHeight;
  } else {
    // Three buttons with cancel at 0 are stacked as 1, 2, 0. With no buttons the loop does nothing
    // and the box ends after the padding.
    std::vector<int> order;
    for (int i = 0; i < count; ++i) {
      if (i != cancelButtonIndex_) order.push_back(i);
    }
    if (cancelButtonIndex_ >= 0 && cancelButtonIndex_ < count) order.push_back(cancelButtonIndex_);
    for (int i : order) {
      separators_[static_cast<std::size_t>(i)]->setFrame(Rect(0, y, kBoxWidth, hairline));
      buttons_[static_cast<std::size_t>(i)]->setFrame(Rect(0, y, kBoxWidth, kButtonHeight));
      y += kButtonHeight;
    }
  }
  const Rect area = bounds();
  // Rounded to whole coordinates: in an area 375 wide, (375 - 270) / 2 = 52.5 becomes 53.
  box_->setFrame(Rect(std::round(area.x() + (area.width() - kBoxWidth) / 2),
                      std::round(area.y() + (area.height() - y) / 2), kBoxWidth, y));
}

}  // namespace kit
