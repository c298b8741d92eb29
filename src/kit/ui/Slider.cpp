/*
 * Draws a horizontal track with a thumb and turns a finger's movement into a value between a
 * minimum and a maximum. Each change of the value goes through setValue, which clamps it and asks
 * for a redraw; events are sent separately, by the tracking methods. beginTracking records where
 * the thumb was gripped and the value at that moment, and the later tracking calls rely on both.
 * The geometry in thumbRectForBounds and the arithmetic in continueTracking are inverses, so they
 * must change together.
 */
#include "kit/ui/Slider.h"

#include <algorithm>

#include "kit/graphics/Context.h"

namespace kit {

Slider::Slider() = default;

Slider::Slider(const Rect& frame) : Control(frame) {}

void Slider::setValue(double value, bool) {
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  value = std::clamp(value, minimum_, std::max(minimum_, maximum_));
  if (value == value_) return;
  value_ = value;
  setNeedsDisplay();
}

void Slider::setMinimumValue(double value) {
  minimum_ = value;
  if (maximum_ < minimum_) maximum_ = minimum_;
  setValue(value_);
  // The thumb can move even when the value does not: at 0.5, widening 0 to 1 into -1 to 1 shifts
  // the fraction from 0.5 to 0.75.
  setNeedsDisplay();
}

void Slider::setMaximumValue(double value) {
  maximum_ = value;
  if (minimum_ > maximum_) minimum_ = maximum_;
  setValue(value_);
  setNeedsDisplay();
}

void Slider::setMinimumTrackTintColor(std::optional<Color> color) {
  minimumTrackTint_ = color;
  setNeedsDisplay();
}

void Slider::setMaximumTrackTintColor(Color color) {
  maximumTrackTint_ = color;
  setNeedsDisplay();
}

void Slider::setThumbTintColor(Color color) {
  thumbTint_ = color;
  setNeedsDisplay();
}

void Slider::setThumbImage(ImagePtr image, ControlState state) {
  if (image) {
    thumbImages_[static_cast<unsigned>(state)] = std::move(image);
  } else {
    // With no entry of its own, the state falls back to the Normal image, or to the drawn knob if
    // that is absent too.
    thumbImages_.erase(static_cast<unsigned>(state));
  }
  setNeedsDisplay();
}

ImagePtr Slider::thumbImageForState(ControlState state) const {
  auto it = thumbImages_.find(static_cast<unsigned>(state));
  if (it != thumbImages_.end()) return it->second;
  it = thumbImages_.find(static_cast<unsigned>(ControlState::Normal));
  return it == thumbImages_.end() ? nullptr : it->second;
}

ImagePtr Slider::currentThumbImage() const { return thumbImageForState(state()); }

Size Slider::thumbSize() const {
  const ImagePtr image = currentThumbImage();
  return image ? image->size() : Size{kThumbDiameter, kThumbDiameter};
}

Rect Slider::trackRectForBounds(const Rect& b) const { return {b.x(), b.midY() - 1, b.width(), 2}; }

Rect Slider::thumbRectForBounds(const Rect& b, const Rect& track, double value) const {
  const Size s = thumbSize();
  const double range = maximum_ - minimum_;
  const double fraction = range > 0 ? (value - minimum_) / range : 0;
  // The thumb's left edge travels the track less one thumb width, so it stays inside: on a track
  // of 100 with a thumb of 28, fraction 0.5 gives x = 36 and a centre of 50.
  const double x = track.x() + std::max(0.0, track.width() - s.width) * fraction;
  return {x, b.midY() - s.height / 2, s.width, s.height};
}

Size Slider::sizeThatFits(Size) const { return {std::max(bounds().width(), thumbSize().width), kHeight}; }

bool Slider::beginTracking(const Touch& touch, const Event&) {
  const Rect b = bounds();
  const Rect thumb = thumbRectForBounds(b, trackRectForBounds(b), value_);
  const Point p = touch.locationInView(this);
  if (!thumb.insetBy(-10, -10).contains(p)) return false;
  thumbHeld_ = true;
  grabOffset_ = p.x - thumb.midX();
  valueAtGrab_ = value_;
  return true;
}

bool Slider::continueTracking(const Touch& touch, const Event&) {
  const Rect b = bounds();
  const Rect track = trackRectForBounds(b);
  const double thumbWidth = thumbSize().width;
  const double available = track.width() - thumbWidth;
  // With no room to travel there is nothing to divide by; the drag goes on without changing the
  // value.
  if (available <= 0) return true;
  const double centre = touch.locationInView(this).x - grabOffset_;
  // A centre of 50 on that same track gives (50 - 14) / 72 = 0.5. Past either end the fraction
  // leaves 0 to 1, and setValue clamps the result.
  const double fraction = (centre - track.x() - thumbWidth / 2) / available;
  const double before = value_;
  setValue(minimum_ + fraction * (maximum_ - minimum_));
  if (continuous_ && value_ != before) {
    // Holds the slider until the handlers return, since one of them may drop the last other
    // reference to it.
    auto keep = weak_from_this().lock();
    sendActionsForControlEvents(ControlEvents::ValueChanged);
  }
  return true;
}

void Slider::endTracking(const Touch*, const Event&) {
  thumbHeld_ = false;
  if (!continuous_ && value_ != valueAtGrab_) {
    auto keep = weak_from_this().lock();
    sendActionsForControlEvents(ControlEvents::ValueChanged);
  }
}

bool Slider::blocksAncestorGesture(const GestureRecognizer& recognizer) const {
  return thumbHeld_ || Control::blocksAncestorGesture(recognizer);
}

void Slider::draw(Context& context, const Rect& rect) {
  const Rect track = trackRectForBounds(rect);
  const Rect thumb = thumbRectForBounds(rect, track, value_);
  const double split = thumb.midX();
  const Rect minPart(track.x(), track.y(), std::max(0.0, split - track.x()), track.height());
  const Rect maxPart(split, track.y(), std::max(0.0, track.maxX() - split), track.height());
  if (minimumTrackImage_) {
    context.drawImage(*minimumTrackImage_, minPart);
  } else {
    context.fillPath(Path::roundedRect(minPart, 1), minimumTrackTint_.value_or(tintColor()));
  }
  if (maximumTrackImage_) {
    context.drawImage(*maximumTrackImage_, maxPart);
  } else {
    context.fillPath(Path::roundedRect(maxPart, 1), maximumTrackTint_);
  }
  if (const ImagePtr image = currentThumbImage()) {
    context.drawImage(*image, thumb);
  } else {
    const Path knob = Path::ellipse(thumb.insetBy(0.25, 0.25));
    context.fillPath(knob, thumbTint_);
    context.strokePath(knob, Color(0, 0, 0, 0.15), 0.5);
  }
}

}  // namespace kit
