#pragma once

#include <functional>
#include <memory>

#include "kit/graphics/Color.h"
#include "kit/ui/Control.h"

class SCSlider;

class SCSliderDelegate {
 public:
  virtual ~SCSliderDelegate() = default;
  virtual void didChangeValueSCSlider(SCSlider& slider, double value) = 0;
  virtual void didSCSliderTouchEnd(SCSlider& slider, double value, bool isTouch) = 0;
};

// A self-drawn slider: a line, the part of it up to the knob filled, and a round knob; horizontal
// (the value grows rightwards) or vertical (downwards). A touch anywhere moves the knob there and
// reports the value; every touch start, move and end is reported too. Values outside the range
// are stored as its nearest end without a report. Main thread only.
class SCSlider : public kit::Control {
 public:
  using ValueBlock = std::function<void(double value)>;
  using TouchEndBlock = std::function<void(double value, bool touchEnded)>;

  explicit SCSlider(const kit::Rect& frame, int direction = 0);

  int direction() const { return direction_; }
  void setDirection(int direction) { direction_ = direction; }
  double minValue() const { return minValue_; }
  // A new minimum also becomes the value (no redraw, no report).
  void setMinValue(double value);
  double maxValue() const { return maxValue_; }
  void setMaxValue(double value) { maxValue_ = value; }
  double value() const { return value_; }
  // Reports the change (setValue(value, true)).
  void setValue(double value) { setValue(value, true); }
  void setValue(double value, bool shouldCallBack);
  // The knob's place as a fraction of the length; a new fraction sets the value it stands for.
  double scaleNum() const { return scaleNum_; }
  void setScaleNum(double fraction);
  bool showHalfWhenCirlceIsTop() const { return showHalf_; }
  double lineWidth() const { return lineWidth_; }
  double circleRadius() const { return circleRadius_; }
  bool isFullFillCircle() const { return fullFill_; }
  bool isSliding() const { return sliding_; }
  void setIsSliding(bool sliding) { sliding_ = sliding; }
  kit::Color bgLineColor() const { return bgLineColor_; }
  kit::Color slidedLineColor() const { return slidedLineColor_; }
  kit::Color circleColor() const { return circleColor_; }
  std::weak_ptr<SCSliderDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<SCSliderDelegate> delegate) { delegate_ = std::move(delegate); }
  double gap() const { return gap_; }
  double inverseGap() const { return inverseGap_; }

  void fillLineColor(const kit::Color* lineColor, const kit::Color* slidedLineColor, const kit::Color* circleColor,
                     bool shouldShowHalf, double lineWidth, double circleRadius, bool isFullFillCircle);
  void buildDidChangeValueBlock(ValueBlock block);
  void buildTouchEndBlock(TouchEndBlock block);

  void touchesBegan(const kit::TouchList& touches, const kit::Event& event) override;
  void touchesMoved(const kit::TouchList& touches, const kit::Event& event) override;
  void touchesEnded(const kit::TouchList& touches, const kit::Event& event) override;
  void touchesCancelled(const kit::TouchList& touches, const kit::Event& event) override;
  void updateTouchPoint(const kit::TouchList& touches);
  void callbackTouchEnd(bool touchEnded);

  // Where the filled part ends and where the knob's centre lies, as the last drawing put them.
  kit::Point knobEnd() const;
  kit::Point knobCenter() const;
  void draw(kit::Context& context, const kit::Rect& rect) override;

 private:
  void computeGaps();

  int direction_ = 0;
  double minValue_ = 0, maxValue_ = 1, value_ = 0, scaleNum_ = 0;
  bool showHalf_ = true;
  double lineWidth_ = 1, circleRadius_ = 1;
  bool fullFill_ = false;
  bool sliding_ = false;
  kit::Color bgLineColor_ = kit::Color::white(), slidedLineColor_ = kit::Color::white(),
             circleColor_ = kit::Color::white();
  ValueBlock valueBlock_;
  TouchEndBlock touchEndBlock_;
  std::weak_ptr<SCSliderDelegate> delegate_;
  double gap_ = 0, inverseGap_ = 0;
};
