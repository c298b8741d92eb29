/*
 * Keeps the current page within the page count and draws the dots from those two numbers, centred
 * in the bounds. Setters only ask for a redraw; ValueChanged comes from a tap that really moves
 * the page.
 */
#include "kit/ui/PageControl.h"

#include <algorithm>

#include "kit/graphics/Context.h"

namespace kit {

PageControl::PageControl() = default;

PageControl::PageControl(const Rect& frame) : Control(frame) {}

void PageControl::setNumberOfPages(int pages) {
  pages_ = std::max(pages, 0);
  // Fewer pages pull the current one back: on page 4 of 5, a count of 3 gives page 2. The inner
  // max keeps the upper bound from falling below 0 when there are no pages.
  current_ = std::clamp(current_, 0, std::max(pages_ - 1, 0));
  setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
  current_ = std::clamp(page, 0, std::max(pages_ - 1, 0));
  setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool hides) {
  hidesForSinglePage_ = hides;
  setNeedsDisplay();
}

void PageControl::setPageIndicatorTintColor(Color color) {
  dotColor_ = color;
  setNeedsDisplay();
}

void PageControl::setCurrentPageIndicatorTintColor(Color color) {
  currentDotColor_ = color;
  setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int pages) {
  if (pages <= 0) return {0, kHeight};
  // The pitch counts between centres, so three pages take 2 * 16 + 7 = 39.
  return {(pages - 1) * kDotPitch + kDotDiameter, kHeight};
}

Size PageControl::sizeThatFits(Size) const { return sizeForNumberOfPages(pages_); }

Point PageControl::dotCenter(int page) const {
  const Rect b = bounds();
  const double width = sizeForNumberOfPages(pages_).width;
  // With bounds 100 wide from x 0 and three pages, left is 30.5 and the centres fall at 34, 50 and
  // 66.
  const double left = b.midX() - width / 2;
  return {left + kDotDiameter / 2 + page * kDotPitch, b.midY()};
}

void PageControl::draw(Context& context, const Rect&) {
  if (pages_ == 0 || (hidesForSinglePage_ && pages_ == 1)) return;
  for (int i = 0; i < pages_; ++i) {
    const Point c = dotCenter(i);
    const Rect dot(c.x - kDotDiameter / 2, c.y - kDotDiameter / 2, kDotDiameter, kDotDiameter);
    context.fillPath(Path::ellipse(dot), i == current_ ? currentDotColor_ : dotColor_);
  }
}

void PageControl::endTracking(const Touch* touch, const Event& event) {
  if (!touch || pages_ == 0) return;
  const Point p = touch->locationInView(this);
  if (!pointInside(p, &event)) return;
  const int before = current_;
  // The setter clamps, so a tap past either end leaves the page as it was and sends nothing. A tap
  // exactly on the middle goes forward.
  setCurrentPage(p.x < bounds().midX() ? current_ - 1 : current_ + 1);
  if (current_ != before) {
    // Holds a shared control alive until the send returns, in case an action drops its last owner.
    auto keep = weak_from_this().lock();
    sendActionsForControlEvents(ControlEvents::ValueChanged);
  }
}

}  // namespace kit
