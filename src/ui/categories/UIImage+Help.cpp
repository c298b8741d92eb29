/*
 * Makes pictures from files, plain colours, views and other pictures. Most functions share one
 * pattern: turn away empty input, open a bitmap context, draw into it and return its image.
 * Snapshots and shrinkImage take their pixel size from the main screen's scale, while the
 * plain-colour and simple scaling functions work at scale 1. Orientation repair and the centred
 * crop are handed to Resize.
 */
#include "ui/categories/UIImage+Help.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/graphics/Context.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "ui/categories/UIImage+Resize.h"

namespace Help {

namespace {

double screenScale() { return kit::Screen::main().scale(); }

// Whole pixels for a length, cut down (a length a rounding error below a whole number stays it).
int wholePixelsDown(double v) { return v > 0 ? static_cast<int>(std::floor(v + 1e-6)) : 0; }

// Up to 15 significant digits, with no trailing zeros: 320 prints as "320" and 0.1 as "0.1".
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

std::string sizeText(kit::Size size) { return "{" + number(size.width) + ", " + number(size.height) + "}"; }

// Tested before the cut to an integer: 0.5 gives 12, 1 gives 1 and 15.7 gives 15.
int capOf(double inset) { return inset < 1 ? 12 : static_cast<int>(inset); }

}  // namespace

kit::ImagePtr updateImageOrientation(const kit::ImagePtr& image) { return Resize::fixOrientation(image); }

kit::ImagePtr shrinkImage(const kit::ImagePtr& image, kit::Size size) {
  if (!image) return nullptr;
  const double scale = screenScale();
  const int w = wholePixelsDown(size.width * scale), h = wholePixelsDown(size.height * scale);
  if (w <= 0 || h <= 0) return nullptr;
  kit::Context context(w, h, 1);
  // The rectangle keeps the uncut size, so the picture's proportions are not squeezed by the
  // rounding. A width of 33.4 at scale 3 is 100.2: the bitmap has 100 pixels and the last 0.2
  // falls off its edge.
  context.drawBitmap(*image, kit::Rect(0, 0, size.width * scale, size.height * scale));
  return context.makeImage();
}

kit::ImagePtr imageNoCache(const std::string& name) {
  // An empty name would otherwise lead to the images folder itself.
  if (name.empty()) return nullptr;
  return kit::Image::fromFile((kit::Paths::resources() / "images" / name).string());
}

StretchableImage stretchableImage(const kit::ImagePtr& image, kit::EdgeInsets edgeInsets) {
  // Only the left and top insets are used; right and bottom have no effect here.
  return StretchableImage(image, capOf(edgeInsets.left), capOf(edgeInsets.top));
}

kit::ImagePtr imageFromBundle(const std::string& bundle, const std::string& path, const std::string& imageName) {
  std::string file = kit::Paths::resources().string() + "/" + bundle;
  if (!path.empty()) file += "/" + path;
  if (!imageName.empty()) file += "/" + imageName;
  // Logged before the read, so a picture that fails to load still leaves its path in the log.
  kit::Log::line("xxxxxx " + file);
  return kit::Image::fromFile(file);
}

kit::ImagePtr imageWithColor(kit::Color color) { return imageWithColor(color, {8, 8}); }

kit::ImagePtr imageWithColor(kit::Color color, kit::Size size) {
  if (size.isEmpty()) return nullptr;
  kit::Context context = kit::Context::forSize(size, 1);
  // The whole bitmap, not just `size`: a fractional size rounds up to a last column (row) that
  // must be as plain as the rest.
  context.fillRect(kit::Rect(0, 0, context.pixelWidth(), context.pixelHeight()), color);
  return context.makeImage();
}

kit::ImagePtr imageWithView(kit::View& view, const kit::Rect& /*rect*/) {
  // Pending layout is settled before the frame is read and the view drawn, so the picture shows
  // the subviews at their current places.
  view.layoutIfNeeded();
  kit::Context context = kit::Context::forSize(view.frame().size, screenScale());
  kit::renderView(view, context);
  return context.makeImage();
}

kit::ImagePtr imageWithWindowRect(const kit::Rect& rect) {
  const std::shared_ptr<kit::Window> window = kit::Window::keyWindow();
  if (!window || rect.isEmpty()) return nullptr;
  const kit::Size windowSize = window->bounds().size;
  kit::Log::line(sizeText(windowSize));
  const kit::ImagePtr whole = kit::renderToImage(*window, screenScale());
  if (!whole) return nullptr;
  // The window's picture shown in an image view of its own size, and that view drawn into the
  // rectangle's size: what lies beyond the rectangle's size is cut off.
  const auto holder = std::make_shared<kit::ImageView>(whole);
  // The context has the rectangle's size and the holder is drawn from its own top-left corner. For
  // a 320 x 480 window and a 100 x 100 rectangle, the window's first 100 points each way remain,
  // as 200 x 200 pixels at screen scale 2.
  kit::Context context = kit::Context::forSize(rect.size, screenScale());
  kit::renderView(*holder, context);
  return context.makeImage();
}

kit::ImagePtr imageWithImageSimple(const kit::ImagePtr& image, kit::Size newSize) {
  if (!image || newSize.isEmpty()) return nullptr;
  kit::Context context = kit::Context::forSize(newSize, 1);
  context.drawImage(*image, kit::Rect({0, 0}, newSize));
  return context.makeImage();
}

kit::ImagePtr imageWithImageCenterSimple(const kit::ImagePtr& image, kit::Size newSize) {
  if (!image || newSize.isEmpty()) return nullptr;
  const kit::Size size = image->size();
  kit::Context context = kit::Context::forSize(newSize, 1);
  context.drawImage(*image, kit::Rect((size.width - newSize.width) / 2, (size.height - newSize.height) / 2,
                                      newSize.width * 2, newSize.height * 2));
  return context.makeImage();
}

kit::ImagePtr croppedImageCenterSimple(const kit::ImagePtr& image, kit::Size size) {
  kit::ImagePtr result;
  if (image && !size.isEmpty()) {
    const double w = image->size().width, h = image->size().height;
    const double a = size.width, b = size.height;
    // Starts from the full width, for a target wider than high: a 400 x 300 picture at scale 1 and
    // a 200 x 100 target give a crop 400 wide and 100 * 400 / 200 = 200 high, from y = 50. A
    // square or upright target takes the full height instead.
    double cropWidth = w, cropHeight = b * w / a;
    if (a <= b) {
      cropHeight = h;
      cropWidth = a * h / b;
    }
    result = Resize::croppedImage(image, kit::Rect((w - cropWidth) / 2, (h - cropHeight) / 2, cropWidth, cropHeight));
  }
  // Also reached when there is no result, in which case the size of an empty kit::Size is logged.
  kit::Log::line("------- result.size: " + sizeText(result ? result->size() : kit::Size{}));
  return result;
}

kit::Size scaleImage(const kit::ImagePtr& image, float sideMax) {
  // Both branches divide by a side of the picture, so an empty one leaves here. With sideMax 100,
  // 400 x 200 gives 100 x 50 and 200 x 400 gives 50 x 100; a square takes the last return.
  if (!image || image->size().isEmpty()) return {};
  const double w = image->size().width, h = image->size().height, side = sideMax;
  if (h > w) return {side * w / h, side};
  return {side, side * h / w};
}

}  // namespace Help
