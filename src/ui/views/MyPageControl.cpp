/*
 * Draws a page indicator as a row of tappable picture dots with one marker view above them. The
 * constructor builds the row once, and setCurrentPage afterwards moves only the marker. A tap goes
 * from the dot's recogniser through forwardDotTap to dotsDidTouched, which turns the tag into an
 * index for the delegate.
 */
#include "ui/views/MyPageControl.h"

#include "kit/ui/TapGestureRecognizer.h"

namespace {

// Dots belong to their control, so a dot's tap finds the control through its superview rather
// than holding on to it.
void forwardDotTap(kit::GestureRecognizer& recognizer) {
  kit::View* dot = recognizer.viewPtr();
  if (!dot) return;
  // The cast gives null when the dot has no superview or sits in another kind of view, and the tap
  // is then ignored.
  if (auto* control = dynamic_cast<MyPageControl*>(dot->superviewPtr())) control->dotsDidTouched(recognizer);
}

}  // namespace

MyPageControl::MyPageControl(const kit::Rect& frame, kit::ImagePtr normalImage, kit::ImagePtr highlightedImage,
                             std::int64_t dotsNumber, std::int64_t sideLength, std::int64_t dotsGap)
    : View(frame),
      normalDotImage_(std::move(normalImage)),
      highlightedDotImage_(std::move(highlightedImage)),
      pageNumbers_(dotsNumber),
      dotsSize_(static_cast<float>(sideLength)),
      dotsGap_(dotsGap) {
  setUserInteractionEnabled(true);
  const double side = dotsSize_;

  highlightedDotImageView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, side, side));
  highlightedDotImageView_->setImage(highlightedDotImage_);
  highlightedDotImageView_->setClipsToBounds(false);

  for (std::int64_t i = 0; i < pageNumbers_; ++i) {
    // With a side of 6 and a gap of 6, dot 2 starts at x = 24. setCurrentPage uses the same
    // formula and must change with this one, or the marker misses the dots.
    const kit::Rect dotFrame(static_cast<double>(i) * (side + static_cast<double>(dotsGap_)), 0, side, side);
    auto dot = std::make_shared<kit::ImageView>(dotFrame);
    dot->setUserInteractionEnabled(true);
    dot->setTag(kFirstDotTag + i);
    if (i == 0) highlightedDotImageView_->setFrame(dotFrame);
    dot->setImage(normalDotImage_);
    dot->setClipsToBounds(false);
    auto tap = std::make_shared<kit::TapGestureRecognizer>();
    tap->addTarget(forwardDotTap);
    dot->addGestureRecognizer(std::move(tap));
    addSubview(std::move(dot));
  }
  // The marker goes last so that it lies over the dots.
  addSubview(highlightedDotImageView_);
}

void MyPageControl::setCurrentPage(std::int64_t page) {
  // Either picture alone is enough for the marker to move.
  if (!normalDotImage_ && !highlightedDotImage_) return;
  const double side = dotsSize_;
  highlightedDotImageView_->setFrame(
      kit::Rect(static_cast<double>(page) * (side + static_cast<double>(dotsGap_)), 0, side, side));
}

void MyPageControl::dotsDidTouched(kit::GestureRecognizer& recognizer) {
  auto target = delegate();
  kit::View* dot = recognizer.viewPtr();
  if (!target || !dot) return;
  // Undoes the offset given in the constructor: tag 103 reports index 3.
  target->pageControlDidStopAtIndex(dot->tag() - kFirstDotTag);
}
