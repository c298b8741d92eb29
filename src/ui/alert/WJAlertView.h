#pragma once

#include <memory>
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

// A full-width strip, 150 points high, with a small "wrong" icon left of a one-line grey text.
// One for the app. Main thread only (apart from making it).
class WJAlertView : public kit::View {
 public:
  static constexpr double kHeight = 150;

  static std::shared_ptr<WJAlertView> sharedAlertView();

  WJAlertView();

  // Made on first use.
  std::shared_ptr<kit::View> bgView();
  std::shared_ptr<kit::ImageView> imageView();
  std::shared_ptr<kit::Label> label();

  // Lays the strip at `originY` across the screen in `host`, the text centred on it and the icon
  // just left of the text.
  void showInView(const std::shared_ptr<kit::View>& host, const std::string& title, float originY);
  // Takes the strip out of its host.
  void dismisss();

 private:
  std::shared_ptr<kit::View> bgView_;
  std::shared_ptr<kit::ImageView> imageView_;
  std::shared_ptr<kit::Label> label_;
};
