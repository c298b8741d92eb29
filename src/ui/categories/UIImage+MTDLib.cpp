#include "ui/categories/UIImage+MTDLib.h"

#include "kit/graphics/Filters.h"
#include "kit/ui/Renderer.h"
#include "ui/categories/UIImage+Help.h"

namespace MTDLib {

namespace {

// The bilateral filter's reach: a 9-pixel window, as the common GPU bilateral filter samples.
constexpr double kBeautifyRadius = 4;
constexpr double kBeautifyBrightness = 0.05;

// Shows a view for the length of a snapshot and puts its hidden flag back, whatever happens.
class ShownForSnapshot {
 public:
  explicit ShownForSnapshot(kit::View& view) : view_(view), wasHidden_(view.isHidden()) { view_.setHidden(false); }
  ~ShownForSnapshot() { view_.setHidden(wasHidden_); }
  ShownForSnapshot(const ShownForSnapshot&) = delete;
  ShownForSnapshot& operator=(const ShownForSnapshot&) = delete;

 private:
  kit::View& view_;
  bool wasHidden_;
};

}  // namespace

void beginImageContextWithSize(kit::Size size) { openImageContext(size, /*opaque=*/true); }

void endImageContext() { closeImageContext(); }

kit::ImagePtr imageFromView(kit::View& view) {
  const ShownForSnapshot shown(view);
  view.layoutIfNeeded();
  beginImageContextWithSize(view.bounds().size);
  struct Closer {
    ~Closer() { endImageContext(); }
  } closer;
  kit::renderView(view, *currentImageContext());
  return imageFromCurrentImageContext();
}

kit::ImagePtr imageWithColor(kit::Color color, const kit::Rect& frame) { return Help::imageWithColor(color, frame.size); }

kit::ImagePtr imageWithColor(kit::Color color) { return Help::imageWithColor(color); }

kit::ImagePtr beautifyImageWithImage(const kit::ImagePtr& image) {
  if (!image) return nullptr;
  const kit::ImagePtr smoothed = kit::Filters::smoothSkin(image, 1.0, kBeautifyRadius);
  return kit::Filters::brightness(smoothed ? smoothed : image, kBeautifyBrightness);
}

}  // namespace MTDLib
