/*
 * Draws a picture, a highlighted picture or the current frame of an animation into a view, and
 * keeps the cost low when the picture has far more pixels than the place it lands on. Each draw
 * asks displayedImage() what to show, places it by content mode, then lets forDrawing() pick the
 * picture itself or a reduced copy. A copy comes from a caller's worker, from the draw itself or
 * from a serial queue that reports back on the main queue. The view keeps one copy, and uses it
 * only while its source picture and pixel size both match.
 */
#include "kit/ui/ImageView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/RunLoop.h"
#include "kit/graphics/Context.h"
#include "kit/ui/Screen.h"

namespace kit {

namespace {

// Up to this many pixels a picture's copy is made as it is first drawn: a few milliseconds.
constexpr std::int64_t kScaledInPlace = 1024 * 1024;
constexpr const char* kScalingQueue = "kit.imageview.scaling";

// `image` scaled down to `w` x `h` pixels (as drawn upright): first k x k blocks averaged (one
// cheap pass over the picture), then filtered the rest of the way, less than twice.
ImagePtr scaledDown(const Image& shown, int w, int h, InterpolationQuality quality) {
  // `w` and `h` are upright, the stored pixels may lie on their side, so the sides are swapped for
  // the comparison. The averaging below works on the stored layout.
  const bool transposed = isTransposed(shown.orientation());
  const int sourceW = transposed ? shown.pixelHeight() : shown.pixelWidth();
  const int sourceH = transposed ? shown.pixelWidth() : shown.pixelHeight();
  // Both sides share one block size, taken from the side that shrinks less: 4000 x 3000 down to
  // 300 x 225 gives k = 13 and 307 x 230 blocks. The 9 columns and 10 rows that fill no whole
  // block are left out. `w` and `h` must not be 0 here; both callers check with drawnFromACopy()
  // first.
  const int k = std::max(1, std::min(sourceW / w, sourceH / h));
  const int bw = shown.pixelWidth() / k, bh = shown.pixelHeight() / k;
  std::vector<std::uint32_t> blocks(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh));
  // One running sum per channel for each block of the current block row, so the source is read row
  // by row in memory order.
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(bw) * 4);
  const auto* bytes = reinterpret_cast<const unsigned char*>(shown.data());
  const std::uint32_t area = static_cast<std::uint32_t>(k * k);
  for (int by = 0; by < bh; ++by) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int y = by * k; y < (by + 1) * k; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(bytes + static_cast<std::size_t>(y) * shown.stride());
      for (int bx = 0; bx < bw; ++bx) {
        std::uint32_t* sum = sums.data() + static_cast<std::size_t>(bx) * 4;
        for (int x = bx * k; x < (bx + 1) * k; ++x) {
          const std::uint32_t p = row[x];
          sum[0] += p >> 24;
          sum[1] += (p >> 16) & 0xff;
          sum[2] += (p >> 8) & 0xff;
          sum[3] += p & 0xff;
        }
      }
    }
    std::uint32_t* out = blocks.data() + static_cast<std::size_t>(by) * static_cast<std::size_t>(bw);
    for (int bx = 0; bx < bw; ++bx) {
      const std::uint32_t* sum = sums.data() + static_cast<std::size_t>(bx) * 4;
      // Adding half the area rounds to the nearest value instead of down: with k = 2 a channel sum
      // of 10 becomes (10 + 2) / 4 = 3.
      auto mean = [&](int i) { return (sum[i] + area / 2) / area; };
      out[bx] = mean(0) << 24 | mean(1) << 16 | mean(2) << 8 | mean(3);
    }
  }
  // The blocks are still in the stored layout, so they keep the source's orientation; drawing them
  // into the upright `w` x `h` context turns them.
  auto reduced = Image::fromPixels(bw, bh, std::move(blocks), 1, shown.orientation(), shown.hasAlpha());
  if (!reduced) return nullptr;
  Context small(w, h, 1);
  small.drawImage(*reduced, Rect(0, 0, w, h), quality);
  auto image = small.makeImage();
  return image ? image->withAlphaFlag(shown.hasAlpha()) : nullptr;
}

// The pixels a length covers at a scale.
int pixelsAcross(double length, double scale) { return static_cast<int>(std::ceil(std::abs(length * scale) - 1e-6)); }

// Whether a picture of `sourceW` x `sourceH` pixels is drawn into `w` x `h` from a copy scaled
// down to those: filtering each frame down from more than twice the pixels costs more than it shows.
bool drawnFromACopy(int sourceW, int sourceH, int w, int h) {
  // Both sides must shrink at least by half: 2000 x 1500 into 1000 x 750 qualifies, 1999 x 1500
  // does not. The test for 0 also guards the divisions in scaledDown().
  return w > 0 && h > 0 && sourceW >= 2 * w && sourceH >= 2 * h;
}

// Width and height as seen on screen: 4000 x 3000 stored pixels with a transposed orientation give
// {3000, 4000}.
std::pair<int, int> uprightPixels(const Image& image) {
  const bool transposed = isTransposed(image.orientation());
  return transposed ? std::pair{image.pixelHeight(), image.pixelWidth()} : std::pair{image.pixelWidth(), image.pixelHeight()};
}

}  // namespace

// Reads only the values held in this struct, never the view, which is what lets a worker call it.
// The size worked out here has to equal the one forDrawing() gets from the context's matrix, or
// the copy is passed over there.
ImagePtr ImageView::Fitting::copyOf(const ImagePtr& image) const {
  if (!image) return nullptr;
  const Rect dest = rectForContentMode(mode, image->size(), bounds);
  const int w = pixelsAcross(dest.width(), scale), h = pixelsAcross(dest.height(), scale);
  const auto [sourceW, sourceH] = uprightPixels(*image);
  if (!drawnFromACopy(sourceW, sourceH, w, h)) return nullptr;
  return scaledDown(*image, w, h, quality);
}

ImageView::Fitting ImageView::fitting() const {
  return {contentMode(), bounds(), Screen::main().scale(), quality_};
}

ImageView::ImageView() { setUserInteractionEnabled(false); }

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

// The base class is initialised before the members, so the size is read while `image` still holds
// the picture.
ImageView::ImageView(ImagePtr image, ImagePtr highlightedImage)
    : View(Rect({0, 0}, image ? image->size() : Size{})),
      image_(std::move(image)),
      highlightedImage_(std::move(highlightedImage)) {
  setUserInteractionEnabled(false);
}

// Gives back the redraw request a running animation still holds, and drops the timer that would
// have ended it.
ImageView::~ImageView() {
  if (animating_) Animator::shared().removeContinuousRedraw();
  if (stopTimer_) RunLoop::main().cancel(stopTimer_);
}

// A copy of the former picture may stay in `scaled_`; forDrawing() compares its source with the
// picture shown and so does not draw it for the new one.
void ImageView::setImage(ImagePtr image) {
  if (image == image_) return;
  image_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setImage(ImagePtr image, ImagePtr displayCopy) {
  setImage(std::move(image));
  if (!image_ || !displayCopy) return;
  // Stored after the picture is set, with that picture as its source, so the next draw finds a
  // match. Without a copy the earlier one is left in place.
  scaled_ = std::move(displayCopy);
  scaledFrom_ = image_;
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

// A running animation goes on from its old start time with the new pictures; an empty list ends
// it.
void ImageView::setAnimationImages(std::vector<ImagePtr> images) {
  animationImages_ = std::move(images);
  if (animationImages_.empty()) stopAnimating();
  setNeedsDisplay();
}

// Twelve pictures without a set duration take 12 / 30 = 0.4 s.
double ImageView::cycleDuration() const {
  if (animationDuration_ > 0) return animationDuration_;
  return static_cast<double>(animationImages_.size()) / 30.0;
}

void ImageView::startAnimating() {
  if (animationImages_.empty()) return;
  // Redraw requests are paired with removals, so a restart while running must not add a second
  // one. It does set the start time anew, which goes back to the first picture.
  if (!animating_) Animator::shared().addContinuousRedraw();
  animating_ = true;
  animationStart_ = Clock::current()->now();
  if (stopTimer_) RunLoop::main().cancel(stopTimer_);
  stopTimer_ = 0;
  if (animationRepeatCount_ > 0) {
    std::weak_ptr<Responder> weak = weak_from_this();
    // Three cycles of 0.4 s stop after 1.2 s. A repeat count of 0 sets no timer.
    const auto total = std::chrono::duration_cast<Clock::Duration>(
        std::chrono::duration<double>(cycleDuration() * animationRepeatCount_));
    stopTimer_ = RunLoop::main().scheduleAfter(total, [weak] {
      if (auto self = std::static_pointer_cast<ImageView>(weak.lock())) {
        // Cleared first, so stopAnimating() does not cancel the timer that is just firing.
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
      // With 4 pictures over 2 s each stays 0.5 s; after 5.2 s the cycle is at 1.2 s, and 1.2 /
      // 0.5 = 2.4 picks index 2. The clamp below catches a quotient rounded up to the count.
      const double perFrame = cycle / static_cast<double>(animationImages_.size());
      const auto frame = static_cast<std::size_t>(std::floor(std::fmod(elapsed, cycle) / perFrame));
      return animationImages_[std::min(frame, animationImages_.size() - 1)];
    }
    return animationImages_.front();
  }
  if (highlighted_ && highlightedImage_) return highlightedImage_;
  return image_;
}

// The offered size plays no part; during an animation the answer is the current frame's size.
Size ImageView::sizeThatFits(Size) const {
  const ImagePtr shown = displayedImage();
  return shown ? shown->size() : Size{};
}

void ImageView::draw(Context& context, const Rect& rect) {
  const ImagePtr shown = displayedImage();
  if (!shown) return;
  const Rect dest = rectForContentMode(contentMode(), shown->size(), rect);
  const Drawing drawing = forDrawing(shown, dest, context);
  context.drawImage(*drawing.image, dest, drawing.quality);
}

// The result holds a bare pointer, kept alive by `shown` in draw() or by `scaled_`, so it is good
// only for the draw under way. Animation frames skip the copy: there is room for just one, and
// each frame would push out the last.
ImageView::Drawing ImageView::forDrawing(const ImagePtr& shown, const Rect& dest, Context& context) {
  const Drawing asItIs{shown.get(), quality_};
  cairo_matrix_t m;
  cairo_get_matrix(context.cairo(), &m);
  // Turned or sheared: drawn as it is.
  if (m.xy != 0 || m.yx != 0 || animating_) return asItIs;
  // The matrix gives device pixels per unit, so 100 points at a factor of 2 cover 200 pixels.
  // Mirrored axes have a negative factor, hence the absolute value in pixelsAcross().
  const int w = pixelsAcross(dest.width(), m.xx), h = pixelsAcross(dest.height(), m.yy);
  const auto [sourceW, sourceH] = uprightPixels(*shown);
  if (!drawnFromACopy(sourceW, sourceH, w, h)) return asItIs;
  if (scaled_ && scaledFrom_.lock() == shown && scaled_->pixelWidth() == w && scaled_->pixelHeight() == h) {
    return {scaled_.get(), quality_};
  }
  const auto sourcePixels = static_cast<std::int64_t>(sourceW) * sourceH;
  std::weak_ptr<Responder> weak = weak_from_this();
  // A view not owned by a shared_ptr has no weak reference for the worker to return through, so
  // its copy is made here whatever the size.
  if (sourcePixels <= kScaledInPlace || weak.expired()) {
    auto copy = scaledDown(*shown, w, h, quality_);
    if (!copy) return asItIs;
    scaled_ = std::move(copy);
    scaledFrom_ = shown;
    return {scaled_.get(), quality_};
  }
  scaleOffMain(shown, w, h);
  // Meanwhile: one pixel read per pixel drawn, whatever the picture's size.
  return {shown.get(), InterpolationQuality::None};
}

void ImageView::scaleOffMain(const ImagePtr& shown, int width, int height) {
  // Draws repeated while a copy is being made must not queue the same work again. A different
  // picture or size replaces the pending entry.
  if (pendingFrom_.lock() == shown && pendingWidth_ == width && pendingHeight_ == height) return;
  pendingFrom_ = shown;
  pendingWidth_ = width;
  pendingHeight_ = height;
  std::weak_ptr<Responder> weak = weak_from_this();
  // The worker holds the picture strongly but the view only weakly, and the weak reference is
  // locked on the main queue alone, so the worker never ends up destroying the view.
  DispatchQueue::serial(kScalingQueue)->async([weak, shown, width, height, quality = quality_] {
    auto copy = scaledDown(*shown, width, height, quality);
    // Only weakly back to the main thread: a picture replaced meanwhile is let go here, not there.
    std::weak_ptr<const Image> from = shown;
    DispatchQueue::main()->async([weak, from, width, height, copy] {
      auto self = std::static_pointer_cast<ImageView>(weak.lock());
      const ImagePtr source = from.lock();
      // No copy (no memory for it): the picture stays drawn as it is, and is not tried again.
      if (!self || !source || !copy) return;
      // Only the latest request clears the entry; an older one finishing late leaves the newer one
      // pending.
      if (self->pendingFrom_.lock() == source && self->pendingWidth_ == width && self->pendingHeight_ == height) {
        self->pendingFrom_.reset();
      }
      // A picture no longer shown: its copy is stale.
      if (self->displayedImage() != source) return;
      // The redraw goes through forDrawing() again, which checks the size: a copy made for an
      // earlier layout is stored but not drawn.
      self->scaled_ = copy;
      self->scaledFrom_ = source;
      self->setNeedsDisplay();
    });
  });
}

}  // namespace kit
