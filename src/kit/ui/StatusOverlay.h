#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kit {

// What the overlay lets through to the screen below it.
enum class StatusOverlayMaskType {
  None,   // touches reach the screen below
  Clear,  // touches are swallowed, nothing is dimmed
  Black,  // touches are swallowed and the screen is dimmed
};

// What the overlay shows.
enum class StatusOverlayStyle { Hidden, Activity, Progress, Success, Error, Info };

// The one status overlay of the app: a dark box in the middle of the key window with a spinner,
// a progress ring or a success / error / info mark, and an optional text under it. Success, error
// and info texts go away by themselves after a time that grows with the text (at least 1.5 s, at
// most 5 s, on the Clock); the others stay until dismissed. Each new show replaces what is shown
// and cancels a pending dismissal. Calls made off the main thread move to the main queue.
class StatusOverlay : public View {
 public:
  using MaskType = StatusOverlayMaskType;
  using Style = StatusOverlayStyle;

  static void show(std::optional<MaskType> maskType = std::nullopt);
  static void showWithStatus(const std::string& status, std::optional<MaskType> maskType = std::nullopt);
  // `progress` from 0 to 1 (clamped); a negative value shows the spinner instead of the ring.
  static void showProgress(double progress, const std::string& status = {},
                           std::optional<MaskType> maskType = std::nullopt);
  static void showSuccessWithStatus(const std::string& status);
  static void showErrorWithStatus(const std::string& status);
  static void showInfoWithStatus(const std::string& status);
  static void dismiss();
  // Goes away after `seconds` unless something is shown again before that.
  static void dismissWithDelay(double seconds);

  // What the overlay shows now (thread-safe).
  static bool isVisible();
  static std::string statusText();
  static Style style();
  static double progress();
  static MaskType maskType();

  // The mask used when a show names none (None unless changed).
  static void setDefaultMaskType(MaskType maskType);
  static MaskType defaultMaskType();
  // Floor of the self-dismissal delay (1.5 s unless changed).
  static void setMinimumDismissTimeInterval(double seconds);
  // How long a success / error / info text stays up.
  static double displayDurationForString(const std::string& status);

  // The shared overlay view (made on first use; main thread).
  static std::shared_ptr<StatusOverlay> sharedView();
  // Hides at once and forgets every setting (between tests).
  static void reset();

  StatusOverlay();
  ~StatusOverlay() override;

  std::shared_ptr<View> hudView() const { return hud_; }
  std::shared_ptr<Label> statusLabel() const { return label_; }

  std::shared_ptr<View> hitTest(Point point, const Event* event = nullptr) override;
  void layoutSubviews() override;
  // Only the mask colour (a background) and the box are drawn: fading in or out, the overlay is
  // composed over the box alone, not over the whole window.
  bool drawsOwnContent() const override { return false; }
  void touchesBegan(const TouchList&, const Event&) override {}
  void touchesMoved(const TouchList&, const Event&) override {}
  void touchesEnded(const TouchList&, const Event&) override {}
  void touchesCancelled(const TouchList&, const Event&) override {}

  static constexpr double kFadeDuration = 0.15;

 private:
  struct Request;
  static void perform(Request request);
  // Dismisses the overlay after `seconds` unless it was shown or dismissed again meanwhile
  // (`generation` no longer current); returns the run-loop timer.
  static std::uint64_t scheduleDismissal(double seconds, std::uint64_t generation);
  void apply(const Request& request);
  void hide(bool animated);

  std::shared_ptr<View> hud_;
  std::shared_ptr<ActivityIndicator> spinner_;
  std::shared_ptr<View> mark_;  // progress ring or success / error / info mark
  std::shared_ptr<Label> label_;
  MaskType shownMask_ = MaskType::None;
  std::uint64_t dismissTimer_ = 0;
};

}  // namespace kit
