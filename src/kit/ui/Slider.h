#pragma once

#include <map>

#include "kit/graphics/Image.h"
#include "kit/ui/Control.h"

namespace kit {

// A value between a minimum and a maximum, chosen by dragging the thumb along a track. A drag
// must start on the thumb (or within 10 points of it); it moves the value by how far the finger
// moves. Sends ValueChanged while dragging (or once at the end when not continuous).
class Slider : public Control {
 public:
  static constexpr double kThumbDiameter = 28;
  static constexpr double kHeight = 31;

  Slider();
  explicit Slider(const Rect& frame);

  double value() const { return value_; }
  // Clamped to the range; from code no event is sent.
  void setValue(double value, bool animated = false);
  double minimumValue() const { return minimum_; }
  void setMinimumValue(double value);
  double maximumValue() const { return maximum_; }
  void setMaximumValue(double value);
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool continuous) { continuous_ = continuous; }

  std::optional<Color> minimumTrackTintColor() const { return minimumTrackTint_; }
  void setMinimumTrackTintColor(std::optional<Color> color);
  Color maximumTrackTintColor() const { return maximumTrackTint_; }
  void setMaximumTrackTintColor(Color color);
  Color thumbTintColor() const { return thumbTint_; }
  void setThumbTintColor(Color color);
  void setThumbImage(ImagePtr image, ControlState state = ControlState::Normal);
  ImagePtr thumbImageForState(ControlState state) const;
  ImagePtr currentThumbImage() const;
  void setMinimumTrackImage(ImagePtr image) { minimumTrackImage_ = std::move(image); setNeedsDisplay(); }
  void setMaximumTrackImage(ImagePtr image) { maximumTrackImage_ = std::move(image); setNeedsDisplay(); }

  Rect trackRectForBounds(const Rect& bounds) const;
  Rect thumbRectForBounds(const Rect& bounds, const Rect& track, double value) const;

  Size sizeThatFits(Size size) const override;
  void draw(Context& context, const Rect& rect) override;
  // While the thumb is held, a pan or swipe further up does not take the touch away.
  bool blocksAncestorGesture(const GestureRecognizer& recognizer) const override;

 protected:
  bool beginTracking(const Touch& touch, const Event& event) override;
  bool continueTracking(const Touch& touch, const Event& event) override;
  void endTracking(const Touch* touch, const Event& event) override;

 private:
  Size thumbSize() const;

  double value_ = 0, minimum_ = 0, maximum_ = 1;
  bool continuous_ = true;
  std::optional<Color> minimumTrackTint_;
  Color maximumTrackTint_ = Color::fromRGB(0xB7B7B7);
  Color thumbTint_ = Color::white();
  std::map<unsigned, ImagePtr> thumbImages_;
  ImagePtr minimumTrackImage_, maximumTrackImage_;
  double grabOffset_ = 0;  // finger x minus thumb centre x at touch-down
  double valueAtGrab_ = 0;
  bool thumbHeld_ = false;
};

}  // namespace kit
