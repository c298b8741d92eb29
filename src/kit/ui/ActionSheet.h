#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kit {

class ActionSheet;
class BarButtonItem;
class TabBar;
class Toolbar;

// What an action sheet tells whoever watches it. Held weakly; every call optional.
class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate() = default;
  virtual void clickedButtonAtIndex(ActionSheet&, int /*buttonIndex*/) {}
  virtual void willPresentActionSheet(ActionSheet&) {}
  virtual void didPresentActionSheet(ActionSheet&) {}
  virtual void willDismissWithButtonIndex(ActionSheet&, int /*buttonIndex*/) {}
  // The sheet has slid away (on the Clock).
  virtual void didDismissWithButtonIndex(ActionSheet&, int /*buttonIndex*/) {}
};

// A list of choices that slides up from the bottom of the window over a dimmed screen. Buttons are
// numbered: the destructive button (drawn red) first, then the other buttons in the order given,
// then the cancel button, which stands apart at the bottom; buttons added later come after those.
// A tap on the dimmed area chooses the cancel button when there is one. Main thread only.
class ActionSheet : public View {
 public:
  using Handler = std::function<void(int buttonIndex)>;

  ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate = {},
              std::optional<std::string> cancelButtonTitle = std::nullopt,
              std::optional<std::string> destructiveButtonTitle = std::nullopt,
              std::vector<std::string> otherButtonTitles = {});
  ~ActionSheet() override;

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }

  int addButtonWithTitle(std::string title);
  int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
  std::string buttonTitleAtIndex(int index) const;
  // -1 when there is none.
  int cancelButtonIndex() const { return cancelButtonIndex_; }
  void setCancelButtonIndex(int index);
  int destructiveButtonIndex() const { return destructiveButtonIndex_; }
  void setDestructiveButtonIndex(int index);
  int firstOtherButtonIndex() const;

  bool isVisible() const { return visible_; }
  // Covers the window of `view` (the key window when it has none).
  void showInView(const std::shared_ptr<View>& view);
  // As showInView; `handler` also receives the chosen index, after the delegate.
  void showInView(const std::shared_ptr<View>& view, Handler handler);
  // The forms that start from a bar, a rectangle of a view or a bar item. On a phone-sized screen
  // a sheet always rises from the bottom of the window, so each covers the window of what it
  // starts from (the key window when that is in none); `animated` false puts it in place at once.
  void showFromToolbar(const std::shared_ptr<Toolbar>& toolbar);
  void showFromTabBar(const std::shared_ptr<TabBar>& tabBar);
  void showFromRect(Rect rect, const std::shared_ptr<View>& view, bool animated);
  void showFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated);
  // Shows the sheet and runs the main run loop until a button is chosen; returns its index. A
  // sheet that cannot be shown, or leaves the screen without a choice, returns the cancel
  // button's index (-1 without one).
  int showModalInView(const std::shared_ptr<View>& view);
  void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

  // While shown: the button for an index, and the panel that slides up.
  std::shared_ptr<Button> buttonAtIndex(int index) const;
  std::shared_ptr<View> panel() const { return panel_; }

  // The sheet on screen now (the last one shown), if any.
  static std::shared_ptr<ActionSheet> visibleSheet();

  void layoutSubviews() override;
  void touchesBegan(const TouchList&, const Event&) override {}
  void touchesMoved(const TouchList&, const Event&) override {}
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void touchesCancelled(const TouchList&, const Event&) override {}

  static constexpr double kButtonHeight = 50;
  static constexpr double kMargin = 8;
  static constexpr double kSlideDuration = 0.3;

 private:
  void buildContent();
  void clicked(int index, bool animated);
  void finishDismissal(int index);
  double panelHeight() const;

  std::string title_;
  std::weak_ptr<ActionSheetDelegate> delegate_;
  std::vector<std::string> buttonTitles_;
  int cancelButtonIndex_ = -1;
  int destructiveButtonIndex_ = -1;
  Handler handler_;
  bool visible_ = false;
  std::optional<int> chosen_;

  std::shared_ptr<View> panel_;        // everything that slides
  std::shared_ptr<View> mainGroup_;    // title and the buttons other than cancel
  std::shared_ptr<View> cancelGroup_;  // the cancel button on its own
  std::shared_ptr<Label> titleLabel_;
  std::vector<std::shared_ptr<Button>> buttons_;
  std::vector<std::shared_ptr<View>> separators_;
};

}  // namespace kit
