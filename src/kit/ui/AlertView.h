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

class AlertView;

// What an alert tells whoever watches it. Held weakly; every call optional.
class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  // A button was chosen (before the alert goes away).
  virtual void clickedButtonAtIndex(AlertView&, int /*buttonIndex*/) {}
  virtual void willPresentAlertView(AlertView&) {}
  virtual void didPresentAlertView(AlertView&) {}
  virtual void willDismissWithButtonIndex(AlertView&, int /*buttonIndex*/) {}
  // The alert has left the screen (after its fade, on the Clock).
  virtual void didDismissWithButtonIndex(AlertView&, int /*buttonIndex*/) {}
};

// The system alert: a title, a message and buttons in a box centred over the key window, which is
// dimmed and takes no touches meanwhile. Buttons are numbered in the order they were added, the
// cancel button (when given at creation) first. Alerts shown while another is up stack on top.
// Main thread only.
class AlertView : public View {
 public:
  using Handler = std::function<void(int buttonIndex)>;

  AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate = {},
            std::optional<std::string> cancelButtonTitle = std::nullopt,
            std::vector<std::string> otherButtonTitles = {});
  ~AlertView() override;

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::string& message() const { return message_; }
  void setMessage(std::string message);
  std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Returns the new button's index.
  int addButtonWithTitle(std::string title);
  int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
  // "" for an index out of range.
  std::string buttonTitleAtIndex(int index) const;
  // -1 when there is none.
  int cancelButtonIndex() const { return cancelButtonIndex_; }
  void setCancelButtonIndex(int index);
  // The first button that is not the cancel button, -1 when there is none.
  int firstOtherButtonIndex() const;

  bool isVisible() const { return visible_; }
  // Shows over the key window (logged and ignored without one, or when already shown).
  void show();
  // As show(); `handler` also receives the chosen index, after the delegate's clickedButtonAtIndex.
  void show(Handler handler);
  // Shows the alert and runs the main run loop (touches, timers and queued work go on) until a
  // button is chosen; returns its index. An alert that cannot be shown, or that leaves the screen
  // without a choice, returns the cancel button's index (-1 without one).
  int showModal();
  // Chooses a button as a tap would (the delegate hears of it the same way).
  void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

  // While shown: the button for an index (null otherwise), and the box that holds everything.
  std::shared_ptr<Button> buttonAtIndex(int index) const;
  std::shared_ptr<View> contentView() const { return box_; }

  // The alerts on screen now, bottom to top; the topmost one.
  static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
  static std::shared_ptr<AlertView> visibleAlert();

  void layoutSubviews() override;
  // Touches outside the box go nowhere.
  void touchesBegan(const TouchList&, const Event&) override {}
  void touchesMoved(const TouchList&, const Event&) override {}
  void touchesEnded(const TouchList&, const Event&) override {}
  void touchesCancelled(const TouchList&, const Event&) override {}

  static constexpr double kBoxWidth = 270;
  static constexpr double kButtonHeight = 44;
  static constexpr double kFadeDuration = 0.2;

 private:
  void buildContent();
  void clicked(int index, bool animated);
  void finishDismissal(int index);

  std::string title_;
  std::string message_;
  std::weak_ptr<AlertViewDelegate> delegate_;
  std::vector<std::string> buttonTitles_;
  int cancelButtonIndex_ = -1;
  Handler handler_;
  bool visible_ = false;
  std::optional<int> chosen_;

  std::shared_ptr<View> box_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Label> messageLabel_;
  std::vector<std::shared_ptr<Button>> buttons_;
  std::vector<std::shared_ptr<View>> separators_;
};

}  // namespace kit
