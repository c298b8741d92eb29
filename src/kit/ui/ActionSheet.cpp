/*
 * Shows a panel of buttons at the bottom of a window and reports which one was chosen. Every way
 * of showing ends in showInView with a handler, which finds a host view, builds the panel and
 * slides it up. A button tap, a tap beside the panel and dismissWithClickedButtonIndex all meet in
 * clicked, which tells the delegate and the handler and slides the panel away; finishDismissal
 * then detaches the view. The flag visible_ guards both directions, so one showing yields one
 * choice. Titles and indices are the lasting state, and the subviews are rebuilt from them.
 */
#include "kit/ui/ActionSheet.h"

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/TabBar.h"
#include "kit/ui/Toolbar.h"

#include <chrono>

#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

// Weak, so remembering the last sheet does not keep it alive. The holder is never deleted, so it
// stays usable while static objects are destroyed at exit.
std::weak_ptr<ActionSheet>& shownSheet() {
  static auto* sheet = new std::weak_ptr<ActionSheet>;
  return *sheet;
}

// Black at 102 of 255, which is 40% opaque.
const Color kSheetDim = Color::fromRGBA8(0, 0, 0, 102);
const Color kGroupColor = Color::fromRGBA8(248, 248, 248, 255);
const Color kSheetSeparatorColor = Color::fromRGBA8(200, 199, 204, 255);
const Color kTitleColor = Color::fromRGBA8(143, 142, 148, 255);
const Color kDestructiveColor = Color::fromRGBA8(255, 59, 48, 255);
constexpr double kTitlePadding = 14;

}  // namespace

// Numbers the buttons by pushing them in order. With a destructive title, two others and a cancel
// title, the indices are 0, then 1 and 2, then 3.
ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(std::move(delegate)) {
  if (destructiveButtonTitle) {
    destructiveButtonIndex_ = 0;
    buttonTitles_.push_back(std::move(*destructiveButtonTitle));
  }
  for (auto& other : otherButtonTitles) buttonTitles_.push_back(std::move(other));
  if (cancelButtonTitle) {
    // Read before the push, so the count so far is the index the cancel title is about to get.
    cancelButtonIndex_ = numberOfButtons();
    buttonTitles_.push_back(std::move(*cancelButtonTitle));
  }
}

ActionSheet::~ActionSheet() = default;

void ActionSheet::setTitle(std::string title) {
  title_ = std::move(title);
  if (visible_) buildContent();
}

// While the sheet is up, the rebuild replaces every Button object, so pointers got earlier from
// buttonAtIndex no longer belong to the sheet.
int ActionSheet::addButtonWithTitle(std::string title) {
  buttonTitles_.push_back(std::move(title));
  if (visible_) buildContent();
  return numberOfButtons() - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttonTitles_[static_cast<std::size_t>(index)];
}

// An index out of range means no cancel button. The rebuild is what moves the buttons between the
// two groups and changes their fonts.
void ActionSheet::setCancelButtonIndex(int index) {
  cancelButtonIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
  if (visible_) buildContent();
}

void ActionSheet::setDestructiveButtonIndex(int index) {
  destructiveButtonIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
  if (visible_) buildContent();
}

int ActionSheet::firstOtherButtonIndex() const {
  for (int i = 0; i < numberOfButtons(); ++i) {
    if (i != cancelButtonIndex_ && i != destructiveButtonIndex_) return i;
  }
  return -1;
}

// The buttons of the last showing stay in buttons_ after a dismissal, so visible_ has to be tested
// as well as the range.
std::shared_ptr<Button> ActionSheet::buttonAtIndex(int index) const {
  if (!visible_ || index < 0 || index >= static_cast<int>(buttons_.size())) return nullptr;
  return buttons_[static_cast<std::size_t>(index)];
}

// A sheet that is still sliding away is not reported, because clicked clears visible_ before the
// slide starts.
std::shared_ptr<ActionSheet> ActionSheet::visibleSheet() {
  auto sheet = shownSheet().lock();
  return sheet && sheet->isVisible() ? sheet : nullptr;
}

void ActionSheet::showInView(const std::shared_ptr<View>& view) { showInView(view, nullptr); }

void ActionSheet::showFromToolbar(const std::shared_ptr<Toolbar>& toolbar) { showInView(toolbar); }

void ActionSheet::showFromTabBar(const std::shared_ptr<TabBar>& tabBar) { showInView(tabBar); }

void ActionSheet::showFromRect(Rect /*rect*/, const std::shared_ptr<View>& view, bool animated) {
  showInView(view);
  // If showInView found no host, visible_ is false and panel_ may still be null.
  if (!animated && visible_) {
    // The slide's end state at once: its completion runs now and the sheet stands in place.
    removeAllAnimations();
    // The dimming changes the sheet and the slide changes the panel, so both views are cleared.
    panel_->removeAllAnimations();
  }
}

// A null item, or one without a custom view, passes null on, and the key window becomes the host.
void ActionSheet::showFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated) {
  showFromRect({}, item ? item->customView() : nullptr, animated);
}

void ActionSheet::showInView(const std::shared_ptr<View>& view, Handler handler) {
  if (visible_) return;
  std::shared_ptr<View> host = view ? std::static_pointer_cast<View>(view->sharedWindow()) : nullptr;
  if (!host) host = Window::keyWindow();
  // Without any window the view itself carries the sheet. That is why later checks ask for a
  // superview and not for a window.
  if (!host) host = view;
  if (!host) {
    Log::line("ActionSheet: nowhere to show \"" + title_ + "\"");
    return;
  }
  handler_ = std::move(handler);
  // A choice left from an earlier showing would end the loop in showModalInView at once.
  chosen_.reset();
  auto self = std::static_pointer_cast<ActionSheet>(sharedView());
  if (auto d = delegate()) d->willPresentActionSheet(*this);
  removeAllAnimations();
  // Must come before buildContent, which lays out at once and takes the panel's width and position
  // from these bounds.
  setFrame(host->bounds());
  setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
  visible_ = true;
  buildContent();
  host->addSubview(self);
  shownSheet() = self;

  // Slides up over a darkening screen; its buttons answer taps on the way.
  setBackgroundColor(Color::clear());
  // The panel rests kMargin above the bottom edge, so its height plus kMargin puts it just out of
  // sight. Three buttons and a cancel button without a title make 150 + 8 + 50 = 208, so it starts
  // 216 lower.
  panel_->setTransform(AffineTransform::translation(0, panelHeight() + kMargin));
  std::weak_ptr<ActionSheet> weak = self;
  View::animate(kSlideDuration, 0, AnimationOptions::AllowUserInteraction | AnimationOptions::CurveEaseOut,
                [this] {
                  setBackgroundColor(kSheetDim);
                  panel_->setTransform(AffineTransform::identity());
                },
                [weak](bool) {
                  // The sheet may be gone by now, or a button may have been tapped during the
                  // slide; in both cases didPresentActionSheet is skipped.
                  auto sheet = weak.lock();
                  if (!sheet || !sheet->visible_) return;
                  if (auto d = sheet->delegate()) d->didPresentActionSheet(*sheet);
                });
}

int ActionSheet::showModalInView(const std::shared_ptr<View>& view) {
  if (!RunLoop::main().isCurrentThread()) {
    Log::line("ActionSheet: showModalInView called off the main thread");
    return cancelButtonIndex_;
  }
  // Keeps the sheet alive through the nested run loop, in which other code may drop its own
  // references.
  auto self = std::static_pointer_cast<ActionSheet>(sharedView());
  showInView(view);
  if (!visible_) return cancelButtonIndex_;
  // The loop ends as soon as clicked stores the choice, so an animated dismissal can still be
  // sliding when this returns.
  while (!chosen_) {
    RunLoop::main().runOnce(std::chrono::milliseconds(20));
    // Taken off the screen by someone else: nobody can choose any more.
    if (!chosen_ && (!visible_ || !superviewPtr())) chosen_ = cancelButtonIndex_;
  }
  return *chosen_;
}

void ActionSheet::dismissWithClickedButtonIndex(int buttonIndex, bool animated) {
  if (!visible_) return;
  clicked(buttonIndex, animated);
}

// Looks at the first touch only, and acts when it lifts. A touch on the title or in the gap above
// the cancel button lies within the panel's frame and chooses nothing.
void ActionSheet::touchesEnded(const TouchList& touches, const Event&) {
  if (!visible_ || !panel_ || cancelButtonIndex_ < 0 || touches.empty()) return;
  const Point at = touches.front()->locationInView(this);
  if (!panel_->frame().contains(at)) clicked(cancelButtonIndex_, true);
}

void ActionSheet::clicked(int index, bool animated) {
  if (!visible_) return;
  auto self = std::static_pointer_cast<ActionSheet>(sharedView());
  // Cleared before any callback, so a second tap, or a dismissal asked for by the delegate, stops
  // at the check above.
  visible_ = false;
  chosen_ = index;
  if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
  // Runs a copy, so the function stays whole even if handler_ is replaced during the call. The
  // delegate is locked afresh for each message because a callback may release or change it.
  if (auto handler = handler_) handler(index);
  if (auto d = delegate()) d->willDismissWithButtonIndex(*this, index);
  if (!animated || !superviewPtr()) {
    finishDismissal(index);
    return;
  }
  const double drop = panelHeight() + kMargin;
  std::weak_ptr<ActionSheet> weak = self;
  View::animate(kSlideDuration, 0, AnimationOptions::CurveEaseIn,
                [this, drop] {
                  setBackgroundColor(Color::clear());
                  panel_->setTransform(AffineTransform::translation(0, drop));
                },
                [weak, index](bool) {
                  if (auto sheet = weak.lock()) sheet->finishDismissal(index);
                });
}

void ActionSheet::finishDismissal(int index) {
  // The sheet was shown again during the slide, and removing it now would take that new showing
  // off the screen.
  if (visible_) return;
  // The superview may hold the last reference, and the object is still used after it lets go.
  auto self = sharedView();
  removeFromSuperview();
  handler_ = nullptr;
  if (auto d = delegate()) d->didDismissWithButtonIndex(*this, index);
}

// Makes a new panel from title_, buttonTitles_ and the two indices, dropping the old one with all
// it holds. Frames are left to layoutSubviews.
void ActionSheet::buildContent() {
  if (panel_) panel_->removeFromSuperview();
  // One slot for each title, so an index means the same button in both lists whichever group the
  // button sits in.
  buttons_.assign(static_cast<std::size_t>(numberOfButtons()), nullptr);
  separators_.clear();

  panel_ = std::make_shared<View>();
  mainGroup_ = std::make_shared<View>();
  mainGroup_->setBackgroundColor(kGroupColor);
  mainGroup_->setCornerRadius(4);
  mainGroup_->setClipsToBounds(true);
  panel_->addSubview(mainGroup_);
  cancelGroup_ = std::make_shared<View>();
  cancelGroup_->setBackgroundColor(kGroupColor);
  cancelGroup_->setCornerRadius(4);
  cancelGroup_->setClipsToBounds(true);
  panel_->addSubview(cancelGroup_);

  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::systemFont(13));
  titleLabel_->setTextColor(kTitleColor);
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setLineBreakMode(LineBreakMode::WordWrap);
  titleLabel_->setText(title_);
  titleLabel_->setHidden(title_.empty());
  mainGroup_->addSubview(titleLabel_);

  std::weak_ptr<ActionSheet> weak = std::static_pointer_cast<ActionSheet>(sharedView());
  for (int i = 0; i < numberOfButtons(); ++i) {
    auto button = std::make_shared<Button>(ButtonType::System);
    button->setTitle(buttonTitles_[static_cast<std::size_t>(i)]);
    button->titleLabel()->setFont(i == cancelButtonIndex_ ? Font::boldSystemFont(20) : Font::systemFont(20));
    if (i == destructiveButtonIndex_) button->setTitleColor(kDestructiveColor);
    // The sheet owns the button, so a strong pointer in the closure would form a cycle. The index
    // is captured by value and stays right because each later change of titles or indices rebuilds
    // the buttons.
    button->addTarget(weak, [weak, i](Control&) {
      if (auto sheet = weak.lock()) sheet->clicked(i, true);
    }, ControlEvents::TouchUpInside);
    (i == cancelButtonIndex_ ? cancelGroup_ : mainGroup_)->addSubview(button);
    buttons_[static_cast<std::size_t>(i)] = button;
  }
  addSubview(panel_);
  setNeedsLayout();
  // Lays out now and not on a later pass, since showInView reads panelHeight right after this
  // returns.
  layoutIfNeeded();
}

double ActionSheet::panelHeight() const {
  return panel_ ? panel_->bounds().height() : 0;
}

// Stacks the title and buttons with y as the running height. With a title 16 high and two buttons,
// they start at 44 and 94, the main group is 144 high, the cancel group starts at 152 and the
// panel is 202 high.
void ActionSheet::layoutSubviews() {
  if (!panel_) return;
  const double width = bounds().width() - 2 * kMargin;
  // Made anew on each pass, because how many there are depends on the title and on which button is
  // the cancel button.
  for (auto& line : separators_) line->removeFromSuperview();
  separators_.clear();
  const auto separatorAt = [&](double y) {
    auto line = std::make_shared<View>(Rect(0, y, width, 0.5));
    line->setBackgroundColor(kSheetSeparatorColor);
    mainGroup_->addSubview(line);
    separators_.push_back(line);
  };

  double y = 0;
  if (!title_.empty()) {
    // The huge height leaves the width as the only limit, so the text wraps and reports the height
    // it needs.
    const Size size = titleLabel_->sizeThatFits({width - 2 * 16, 1e6});
    titleLabel_->setFrame(Rect(16, kTitlePadding, width - 2 * 16, size.height));
    y = size.height + 2 * kTitlePadding;
  }
  for (int i = 0; i < numberOfButtons(); ++i) {
    if (i == cancelButtonIndex_) continue;
    // The first row gets no line above it when there is no title.
    if (y > 0) separatorAt(y);
    buttons_[static_cast<std::size_t>(i)]->setFrame(Rect(0, y, width, kButtonHeight));
    y += kButtonHeight;
  }
  mainGroup_->setFrame(Rect(0, 0, width, y));
  mainGroup_->setHidden(y == 0);

  double height = y;
  const bool hasCancel = cancelButtonIndex_ >= 0 && cancelButtonIndex_ < numberOfButtons();
  cancelGroup_->setHidden(!hasCancel);
  if (hasCancel) {
    // With no main group above it, the cancel group starts at the top without a gap.
    const double top = y > 0 ? y + kMargin : 0;
    cancelGroup_->setFrame(Rect(0, top, width, kButtonHeight));
    buttons_[static_cast<std::size_t>(cancelButtonIndex_)]->setFrame(Rect(0, 0, width, kButtonHeight));
    height = top + kButtonHeight;
  }
  // The panel's frame is set with its transform aside, so a slide in progress keeps its offset.
  panel_->setBounds(Rect(0, 0, width, height));
  // In bounds 568 high, a panel of 208 gets its centre at 568 - 8 - 104 = 456 and so spans 352 to
  // 560.
  panel_->setCenter(Point{bounds().x() + kMargin + width / 2, bounds().maxY() - kMargin - height / 2});
}

}  // namespace kit
