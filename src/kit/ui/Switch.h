#pragma once

#include "kit/ui/Control.h"

namespace kit {

// An on/off control, 51 x 31 points whatever frame it is given. A tap flips it and sends
// ValueChanged; setOn from code sends nothing.
class Switch : public Control {
 public:
  static constexpr double kWidth = 51, kHeight = 31;

  Switch();
  explicit Switch(const Rect& frame);

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  Color onTintColor() const { return onTint_; }
  void setOnTintColor(Color color);
  Color thumbTintColor() const { return thumbTint_; }
  void setThumbTintColor(Color color);
  // The track's outline while off.
  Color offBorderColor() const { return offBorder_; }
  void setOffBorderColor(Color color);

  Size sizeThatFits(Size size) const override { (void)size; return {kWidth, kHeight}; }
  void layoutSubviews() override;

 protected:
  void endTracking(const Touch* touch, const Event& event) override;
  void boundsSizeDidChange(Size old) override;
  void stateDidChange() override;

 private:
  void updateLook();
  std::shared_ptr<View> track_;
  std::shared_ptr<View> thumb_;
  bool on_ = false;
  Color onTint_ = Color::fromRGB(0x4CD964);
  Color thumbTint_ = Color::white();
  Color offBorder_ = Color::fromRGB(0xE5E5E5);
};

}  // namespace kit
