#include "kit/ui/ImageView.h"

#include <cmath>

#include "kit/foundation/RunLoop.h"
#include "kit/graphics/Context.h"

namespace kit {

ImageView::ImageView() { setUserInteractionEnabled(false); }

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(ImagePtr image, ImagePtr highlightedImage)
    : View(Rect({0, 0}, image ? image->size() : Size{})),
      image_(std::move(image)),
      highlightedImage_(std::move(highlightedImage)) {
  setUserInteractionEnabled(false);
}

ImageView::~ImageView() {
  if (animating_) Animator::shared().removeContinuousRedraw();
  if (stopTimer_) RunLoop::main().cancel(stopTimer_);
}

void ImageView::setImage(ImagePtr image) {
  if (image == image_) return;
  image_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlightedImage(ImagePtr image) {
  highlightedImage_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

void ImageView::setInterpolationQuality(InterpolationQuality quality) {
  quality_ = quality;
  setNeedsDisplay();
}

void ImageView::setAnimationImages(std::vector<ImagePtr> images) {
  animationImages_ = std::move(images);
  if (animationImages_.empty()) stopAnimating();
  setNeedsDisplay();
}

double ImageView::cycleDuration() const {
  if (animationDuration_ > 0) return animationDuration_;
  return static_cast<double>(animationImages_.size()) / 30.0;
}

void ImageView::startAnimating() {
  if (animationImages_.empty()) return;
  if (!animating_) Animator::shared().addContinuousRedraw();
  animating_ = true;
  animationStart_ = Clock::current()->now();
  if (stopTimer_) RunLoop::main().cancel(stopTimer_);
  stopTimer_ = 0;
  if (animationRepeatCount_ > 0) {
    std::weak_ptr<Responder> weak = weak_from_this();
    const auto total = std::chrono::duration_cast<Clock::Duration>(
        std::chrono::duration<double>(cycleDuration() * animationRepeatCount_));
    stopTimer_ = RunLoop::main().scheduleAfter(total, [weak] {
      if (auto self = std::static_pointer_cast<ImageView>(weak.lock())) {
        self->stopTimer_ = 0;
        self->stopAnimating();
      }
    });
  }
  setNeedsDisplay();
}

void ImageView::stopAnimating() {
  if (!animating_) return;
  animating_ = false;
  Animator::shared().removeContinuousRedraw();
  if (stopTimer_) RunLoop::main().cancel(stopTimer_);
  stopTimer_ = 0;
  setNeedsDisplay();
}

bool ImageView::isAnimating() const { return animating_; }

ImagePtr ImageView::displayedImage() const {
  if (animating_ && !animationImages_.empty()) {
    const double cycle = cycleDuration();
    const double elapsed = std::chrono::duration<double>(Clock::current()->now() - animationStart_).count();
    if (cycle > 0) {
      const double perFrame = cycle / static_cast<double>(animationImages_.size());
      const auto frame = static_cast<std::size_t>(std::floor(std::fmod(elapsed, cycle) / perFrame));
      return animationImages_[std::min(frame, animationImages_.size() - 1)];
    }
    return animationImages_.front();
  }
  if (highlighted_ && highlightedImage_) return highlightedImage_;
  return image_;
}

Size ImageView::sizeThatFits(Size) const {
  const ImagePtr shown = displayedImage();
  return shown ? shown->size() : Size{};
}

void ImageView::draw(Context& context, const Rect& rect) {
  const ImagePtr shown = displayedImage();
  if (!shown) return;
  context.drawImage(*shown, rectForContentMode(contentMode(), shown->size(), rect), quality_);
}

}  // namespace kit
