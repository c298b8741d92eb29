/*
 * Draws a wheel of twelve spokes whose brightest spoke follows the time since startAnimating. No
 * step is stored: each draw works it out from the clock, while the shared Animator is asked for
 * continuous redraws as long as the wheel turns.
 */
#include "kit/ui/ActivityIndicator.h"

#include <cmath>

#include "kit/graphics/Context.h"

namespace kit {
namespace {

Size sizeFor(ActivityIndicatorStyle style) {
  return style == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

}  // namespace

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style)
    : View(Rect({0, 0}, sizeFor(style))), style_(style) {
  setUserInteractionEnabled(false);
  setHidden(true);
}

ActivityIndicator::~ActivityIndicator() {
  // Gives back the redraw request of a wheel destroyed while turning; stopAnimating does so
  // otherwise.
  if (animating_) Animator::shared().removeContinuousRedraw();
}

// The frame keeps its size; only sizeThatFits follows the new style.
void ActivityIndicator::setStyle(ActivityIndicatorStyle style) {
  style_ = style;
  setNeedsDisplay();
}

Color ActivityIndicator::color() const {
  if (color_) return *color_;
  return style_ == ActivityIndicatorStyle::Gray ? Color::gray() : Color::white();
}

void ActivityIndicator::setColor(std::optional<Color> color) {
  color_ = color;
  setNeedsDisplay();
}

void ActivityIndicator::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  if (!animating_) setHidden(hides);
}

void ActivityIndicator::startAnimating() {
  // Keeps the add and remove calls paired, and a repeated start does not reset the phase.
  if (animating_) return;
  animating_ = true;
  start_ = Clock::current()->now();
  Animator::shared().addContinuousRedraw();
  setHidden(false);
  setNeedsDisplay();
}

void ActivityIndicator::stopAnimating() {
  if (!animating_) return;
  animating_ = false;
  Animator::shared().removeContinuousRedraw();
  if (hidesWhenStopped_) setHidden(true);
  setNeedsDisplay();
}

int ActivityIndicator::currentStep() const {
  if (!animating_) return 0;
  const double elapsed = std::chrono::duration<double>(Clock::current()->now() - start_).count();
  // After 2.3 seconds, 27.6 is floored to 27, which gives step 3.
  return static_cast<int>(std::floor(elapsed * 12)) % 12;
}

Size ActivityIndicator::sizeThatFits(Size) const { return sizeFor(style_); }

void ActivityIndicator::draw(Context& context, const Rect& rect) {
  const double size = std::min(rect.width(), rect.height());
  if (size <= 0) return;
  const Point c = rect.center();
  const double outer = size / 2, inner = size * 0.22, width = size * 0.09;
  const Color base = color();
  const int step = currentStep();
  for (int i = 0; i < 12; ++i) {
    // The spoke of the current step is brightest; the others fade behind it.
    const int age = (step - i + 12) % 12;
    // Falls evenly from 1 at age 0 to 0.25 at age 11. At step 2, spoke 11 has age (2 - 11 + 12) %
    // 12 = 3.
    const double alpha = 1.0 - age * (0.75 / 11);
    // The quarter turn back puts spoke 0 at the top.
    const double angle = i * M_PI / 6 - M_PI / 2;
    Path spoke;
    spoke.moveTo({c.x + std::cos(angle) * inner, c.y + std::sin(angle) * inner});
    spoke.lineTo({c.x + std::cos(angle) * (outer - width / 2), c.y + std::sin(angle) * (outer - width / 2)});
    context.strokePath(spoke, base.withAlpha(base.a * alpha), width);
  }
}

}  // namespace kit
