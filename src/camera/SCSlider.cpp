/*
 * Turns touches into a value and draws the result. A touch position becomes a fraction of the
 * frame's length, setScaleNum stores it and converts it to a value, and setValue reports that
 * value; callbackTouchEnd then reports the touch itself. Drawing works from scaleNum_, not from
 * value_.
 */
#include "camera/SCSlider.h"

#include <algorithm>
#include <cmath>

#include "kit/graphics/Context.h"
#include "kit/graphics/Path.h"
#include "kit/ui/Touch.h"

SCSlider::SCSlider(const kit::Rect& frame, int direction) : kit::Control(frame), direction_(direction) {
  setBackgroundColor(kit::Color::clear());
  computeGaps();
}

void SCSlider::setMinValue(double value) {
  if (value == minValue_) return;
  minValue_ = value;
  value_ = value;
}

void SCSlider::setValue(double x, bool shouldCallBack) {
  if (x == value_) return;
  if (x < minValue_) {
    value_ = minValue_;
    return;
  }
  if (x > maxValue_) {
    value_ = maxValue_;
    return;
  }
  value_ = x;
  // A silent change works out the knob's fraction here: 1 in a range of 0 to 4 gives 0.25. Equal
  // ends give 0 instead of a division by zero.
  if (!shouldCallBack) {
    scaleNum_ = maxValue_ == minValue_ ? 0 : (x - minValue_) / (maxValue_ - minValue_);
    setNeedsDisplay();
    return;
  }
  setNeedsDisplay();
  // The delegate is asked only when no block is set.
  if (valueBlock_) {
    valueBlock_(x);
  } else if (auto delegate = delegate_.lock()) {
    delegate->didChangeValueSCSlider(*this, x);
  }
}

void SCSlider::setScaleNum(double fraction) {
  if (fraction == scaleNum_) return;
  scaleNum_ = fraction;
  // With a range of 1 to 3, a fraction of 0.5 becomes the value 2.
  setValue(minValue_ + (maxValue_ - minValue_) * fraction);
}

void SCSlider::fillLineColor(const kit::Color* lineColor, const kit::Color* slidedLineColor,
                             const kit::Color* circleColor, bool shouldShowHalf, double lineWidth,
                             double circleRadius, bool isFullFillCircle) {
  // A null colour keeps the present one; the other settings are overwritten on each call.
  if (lineColor) bgLineColor_ = *lineColor;
  if (slidedLineColor) slidedLineColor_ = *slidedLineColor;
  if (circleColor) circleColor_ = *circleColor;
  showHalf_ = shouldShowHalf;
  lineWidth_ = lineWidth;
  circleRadius_ = circleRadius;
  fullFill_ = isFullFillCircle;
  computeGaps();
  setNeedsDisplay();
}

void SCSlider::buildDidChangeValueBlock(ValueBlock block) { valueBlock_ = std::move(block); }
void SCSlider::buildTouchEndBlock(TouchEndBlock block) { touchEndBlock_ = std::move(block); }

void SCSlider::touchesBegan(const kit::TouchList& touches, const kit::Event&) {
  // The position goes first so that the touch report carries the new value.
  updateTouchPoint(touches);
  callbackTouchEnd(false);
}
void SCSlider::touchesMoved(const kit::TouchList& touches, const kit::Event&) {
  updateTouchPoint(touches);
  callbackTouchEnd(false);
}
void SCSlider::touchesEnded(const kit::TouchList& touches, const kit::Event&) {
  updateTouchPoint(touches);
  callbackTouchEnd(true);
}
void SCSlider::touchesCancelled(const kit::TouchList& touches, const kit::Event&) {
  updateTouchPoint(touches);
  // A cancelled touch counts as ended, or sliding_ would stay true.
  callbackTouchEnd(true);
}

void SCSlider::updateTouchPoint(const kit::TouchList& touches) {
  if (touches.empty() || !touches.front()) return;
  const kit::Point p = touches.front()->locationInView(this);
  const kit::Rect f = frame();
  if (direction_ == 1) {
    // At y = 25 in a frame 100 high the fraction is 0.25; a frame without height is skipped, as it
    // would divide by zero.
    if (f.height() > 0) setScaleNum(p.y / f.height());
  } else if (f.width() > 0) {
    setScaleNum(p.x / f.width());
  }
}

void SCSlider::callbackTouchEnd(bool touchEnded) {
  sliding_ = !touchEnded;
  if (touchEndBlock_) {
    touchEndBlock_(value_, touchEnded);
  } else if (auto delegate = delegate_.lock()) {
    delegate->didSCSliderTouchEnd(*this, value_, touchEnded);
  }
}

void SCSlider::computeGaps() {
  // One of the two holds the radius, the other 0: gap_ shortens the line at both ends, inverseGap_
  // pulls the knob back instead.
  gap_ = showHalf_ ? circleRadius_ : 0;
  inverseGap_ = showHalf_ ? 0 : circleRadius_;
}

kit::Point SCSlider::knobEnd() const {
  const kit::Rect f = frame();
  const double t = lineWidth_;
  if (direction_ == 1) return {(f.width() - t) / 2, std::max(gap_, scaleNum_ * f.height() - gap_)};
  // With length 100 and gap_ 5, a fraction of 0.5 ends the fill at 45, and 0 is held at 5, where
  // the line starts.
  return {std::max(gap_, scaleNum_ * f.width() - gap_), (f.height() - t) / 2};
}

kit::Point SCSlider::knobCenter() const {
  const kit::Point k = knobEnd();
  const double r = circleRadius_;
  if (direction_ == 1) return {k.x, std::max(r + 1, k.y - 1 - inverseGap_)};
  // With radius 5 and inverseGap_ 0, that 45 puts the centre at 44; the lower limit of 6 leaves
  // room for the outline.
  return {std::max(r + 1, k.x - 1 - inverseGap_), k.y};
}

void SCSlider::draw(kit::Context& context, const kit::Rect& rect) {
  kit::Control::draw(context, rect);
  computeGaps();
  const kit::Rect f = frame();
  const double t = lineWidth_;
  const kit::Point start = direction_ == 1 ? kit::Point{(f.width() - t) / 2, gap_} : kit::Point{gap_, (f.height() - t) / 2};
  const kit::Point far = direction_ == 1 ? kit::Point{start.x, f.height() - gap_} : kit::Point{f.width() - gap_, start.y};
  kit::Path line;
  line.moveTo(start);
  line.lineTo(far);
  line.close();
  context.strokePath(line, bgLineColor_, t);
  kit::Path filled;
  filled.moveTo(start);
  filled.lineTo(knobEnd());
  filled.close();
  context.strokePath(filled, slidedLineColor_, t);
  const kit::Point c = knobCenter();
  const double r = circleRadius_;
  const kit::Path knob = kit::Path::ellipse(kit::Rect(c.x - r, c.y - r, 2 * r, 2 * r));
  if (fullFill_) context.fillPath(knob, circleColor_);
  context.strokePath(knob, circleColor_, 1);
}
