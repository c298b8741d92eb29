#pragma once

#include "kit/ui/View.h"

namespace kit {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

// The spinning wheel of twelve spokes: turns a spoke every twelfth of a second (on the Clock)
// while animating; hidden while stopped unless told otherwise. Takes no touches.
class ActivityIndicator : public View {
 public:
  explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
  ~ActivityIndicator() override;

  ActivityIndicatorStyle style() const { return style_; }
  void setStyle(ActivityIndicatorStyle style);
  Color color() const;
  void setColor(std::optional<Color> color);
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  // The spoke drawn brightest now (0..11).
  int currentStep() const;

  Size sizeThatFits(Size size) const override;
  void draw(Context& context, const Rect& rect) override;

 private:
  ActivityIndicatorStyle style_;
  std::optional<Color> color_;
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
  Clock::TimePoint start_{};
};

}  // namespace kit
