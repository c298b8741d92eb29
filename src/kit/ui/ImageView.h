#pragma once

#include <memory>
#include <vector>

#include "kit/graphics/Image.h"
#include "kit/ui/View.h"

namespace kit {

// Shows a picture placed by the content mode (scale to fill by default). Content that spills out
// of the bounds (aspect fill, centre) shows unless the view clips. Takes no touches unless told to.
class ImageView : public View {
 public:
  ImageView();
  explicit ImageView(const Rect& frame);
  // Sized to the picture.
  explicit ImageView(ImagePtr image, ImagePtr highlightedImage = nullptr);
  ~ImageView() override;

  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr image);

  // What a worker needs to scale a picture down for this view as it is laid out now: its bounds,
  // content mode and interpolation, and the screen's scale. Taken on the main thread, used on any.
  struct Fitting {
    ContentMode mode = ContentMode::ScaleToFill;
    Rect bounds;
    double scale = 1;
    InterpolationQuality quality = InterpolationQuality::Default;
    // `image` scaled down to the pixels it covers in the view; nothing when it is small enough to
    // be drawn as it is.
    ImagePtr copyOf(const ImagePtr& image) const;
  };
  Fitting fitting() const;
  // The picture with the copy a worker made of it by fitting().copyOf: a photo many times larger
  // than the view shows at once from its copy, never drawn or scaled on the main thread. A copy
  // that no longer fits (the view resized meanwhile) is left unused.
  void setImage(ImagePtr image, ImagePtr displayCopy);
  const ImagePtr& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(ImagePtr image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  InterpolationQuality interpolationQuality() const { return quality_; }
  void setInterpolationQuality(InterpolationQuality quality);

  // Frame animation: the pictures in turn, `animationDuration` per cycle (1/30 s per picture when
  // 0), `animationRepeatCount` cycles (0: for ever), timed on the Clock.
  const std::vector<ImagePtr>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<ImagePtr> images);
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  int animationRepeatCount() const { return animationRepeatCount_; }
  void setAnimationRepeatCount(int count) { animationRepeatCount_ = count; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const;

  // The picture on screen now (animation frame, highlighted picture or picture).
  ImagePtr displayedImage() const;

  Size sizeThatFits(Size size) const override;
  void draw(Context& context, const Rect& rect) override;

 private:
  double cycleDuration() const;
  struct Drawing {
    const Image* image;
    InterpolationQuality quality;
  };
  // The picture to draw into `dest`, and how: itself, or for a picture many times larger than
  // the pixels it lands on (a 12-megapixel photo in a preview) a copy scaled down once to those
  // pixels. A big picture's copy is made off the main thread; until it comes the picture itself is
  // drawn with a filter that reads only the pixels it lands on.
  Drawing forDrawing(const ImagePtr& shown, const Rect& dest, Context& context);
  void scaleOffMain(const ImagePtr& shown, int width, int height);

  ImagePtr image_;
  ImagePtr highlightedImage_;
  bool highlighted_ = false;
  InterpolationQuality quality_ = InterpolationQuality::Default;
  std::vector<ImagePtr> animationImages_;
  double animationDuration_ = 0;
  int animationRepeatCount_ = 0;
  bool animating_ = false;
  Clock::TimePoint animationStart_{};
  std::uint64_t stopTimer_ = 0;
  // The copy and what it was made from (held weakly: a replaced photo goes at once).
  std::weak_ptr<const Image> scaledFrom_;
  ImagePtr scaled_;
  // The copy being made off the main thread.
  std::weak_ptr<const Image> pendingFrom_;
  int pendingWidth_ = 0, pendingHeight_ = 0;
};

}  // namespace kit
