#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kit {

// A progress overlay laid over one host view (unlike the app-wide StatusOverlay): a dark rounded
// box in the host's middle holding a spinner, a custom view or nothing, with an optional text.
// The overlay covers the whole host and swallows its touches while shown. Main thread only.
class ProgressHUD : public View {
 public:
  enum class Mode { Indeterminate, Text, CustomView };
  static constexpr double kFadeDuration = 0.3;

  // Sized to cover `host` (not added to it).
  explicit ProgressHUD(const std::shared_ptr<View>& host);

  Mode mode() const { return mode_; }
  void setMode(Mode mode);
  const std::string& labelText() const { return text_; }
  void setLabelText(std::string text);
  const std::shared_ptr<View>& customView() const { return customView_; }
  void setCustomView(std::shared_ptr<View> view);

  // Fades in (at once when not animated); the overlay must already be in its host.
  void show(bool animated);
  // Fades out and takes the overlay out of its host.
  void hide(bool animated);

  std::shared_ptr<View> box() const { return box_; }
  std::shared_ptr<Label> label() const { return label_; }
  std::shared_ptr<ActivityIndicator> indicator() const { return indicator_; }

  void layoutSubviews() override;
  void touchesBegan(const TouchList&, const Event&) override {}
  void touchesMoved(const TouchList&, const Event&) override {}
  void touchesEnded(const TouchList&, const Event&) override {}
  void touchesCancelled(const TouchList&, const Event&) override {}

 private:
  Mode mode_ = Mode::Indeterminate;
  std::uint64_t showings_ = 0;
  std::string text_;
  std::shared_ptr<View> box_;
  std::shared_ptr<ActivityIndicator> indicator_;
  std::shared_ptr<View> customView_;
  std::shared_ptr<Label> label_;
};

}  // namespace kit
