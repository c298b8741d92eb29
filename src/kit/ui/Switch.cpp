/*
 * Draws the switch from two subviews, a track and a thumb, and keeps them in step with on_.
 * layoutSubviews places them and updateLook colours them, so a change of value runs both, while a
 * change of colour or enabled state needs only updateLook. A touch that ends inside flips the
 * value through setOn and then reports it.
 */
#include "kit/ui/Switch.h"

namespace kit {

Switch::Switch() : Switch(Rect()) {}

Switch::Switch(const Rect& frame) : Control(Rect(frame.origin, {kWidth, kHeight})) {
  track_ = std::make_shared<View>();
  track_->setUserInteractionEnabled(false);
  thumb_ = std::make_shared<View>();
  thumb_->setUserInteractionEnabled(false);
  thumb_->setBorderWidth(0.5);
  thumb_->setBorderColor(Color(0, 0, 0, 0.15));
  addSubview(track_);
  addSubview(thumb_);
  View::performWithoutAnimation([this] {
    layoutSubviews();
    updateLook();
  });
}

void Switch::boundsSizeDidChange(Size) {
  // The switch keeps its own size, whatever frame it is given.
  if (bounds().size == Size{kWidth, kHeight}) return;
  // The origin is kept, so a frame of (10, 20, 100, 100) ends as (10, 20, 51, 31) with its centre
  // at (35.5, 35.5).
  const Point origin = frame().origin;
  setBounds(Rect(bounds().origin, {kWidth, kHeight}));
  setCenter({origin.x + kWidth / 2, origin.y + kHeight / 2});
}

void Switch::layoutSubviews() {
  const Rect b = bounds();
  track_->setFrame(b);
  track_->setCornerRadius(b.height() / 2);
  // Leaves 2 points around the thumb: at height 31, d is 27 and the centre x is 15.5 when off and
  // 35.5 when on.
  const double d = b.height() - 4;
  thumb_->setBounds(Rect(0, 0, d, d));
  thumb_->setCornerRadius(d / 2);
  thumb_->setCenter({on_ ? b.maxX() - 2 - d / 2 : b.x() + 2 + d / 2, b.midY()});
}

void Switch::updateLook() {
  track_->setBackgroundColor(on_ ? onTint_ : Color::white());
  track_->setBorderWidth(on_ ? 0 : 1.5);
  track_->setBorderColor(offBorder_);
  thumb_->setBackgroundColor(thumbTint_);
  setAlpha(isEnabled() ? 1 : 0.5);
}

void Switch::setOn(bool on, bool animated) {
  if (on == on_) return;
  on_ = on;
  const auto apply = [this] {
    layoutSubviews();
    updateLook();
  };
  if (animated) {
    View::animate(0.25, apply);
  } else {
    View::performWithoutAnimation(apply);
  }
}

void Switch::setOnTintColor(Color color) {
  onTint_ = color;
  updateLook();
}

void Switch::setThumbTintColor(Color color) {
  thumbTint_ = color;
  updateLook();
}

void Switch::setOffBorderColor(Color color) {
  offBorder_ = color;
  updateLook();
}

void Switch::stateDidChange() {
  updateLook();
  Control::stateDidChange();
}

void Switch::endTracking(const Touch* touch, const Event& event) {
  if (!touch || !pointInside(touch->locationInView(this), &event)) return;
  // Holds the switch alive until the return, as an action may drop the last outside reference to
  // it.
  auto keep = weak_from_this().lock();
  setOn(!on_, true);
  sendActionsForControlEvents(ControlEvents::ValueChanged);
}

}  // namespace kit
