#pragma once

#include <cairo.h>

#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/Path.h"

namespace kit {

class TextLayout;

enum class BlendMode { Normal, Copy, Clear, Multiply, Screen, SourceIn, DestinationIn, DestinationOut };

// A drawing context in points over a cairo target. User space starts as points with y downward;
// the scale maps points to device pixels. Either over its own new bitmap (then `makeImage()`), or
// over a cairo surface that someone else owns (the window).
class Context {
 public:
  // A transparent bitmap of `pixelWidth` x `pixelHeight` pixels whose user space is scaled by
  // `scale` (so it is pixelWidth / scale points wide).
  Context(int pixelWidth, int pixelHeight, double scale = 1);
  // A bitmap for `pointSize` at `scale` (pixel size rounded up). Every bitmap starts fully
  // transparent; `opaque` only marks the resulting image as carrying no alpha.
  static Context forSize(Size pointSize, double scale = 1, bool opaque = false);
  // Draws into `target` (not owned; must outlive the context) with the given device scale.
  explicit Context(cairo_surface_t* target, double scale = 1);
  ~Context();
  Context(Context&& other) noexcept;
  Context& operator=(Context&& other) noexcept;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  double scale() const { return scale_; }
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  Size size() const { return {pixelWidth_ / scale_, pixelHeight_ / scale_}; }

  // A copy of what has been drawn so far (own bitmap or an image-surface target), with the
  // context's scale, orientation Up.
  ImagePtr makeImage() const;
  // The own bitmap drawn so far handed over as it is, without a copy (a screen-sized copy per
  // frame shows); the context is left with an empty bitmap. Over someone else's surface: a copy.
  ImagePtr takeImage();

  void save();
  void restore();
  void translate(double dx, double dy);
  void scaleBy(double sx, double sy);
  void rotate(double radians);  // clockwise on screen for positive angles
  void concat(const AffineTransform& t);
  // The current transform from user space to points (the device scale not included).
  AffineTransform transform() const;

  void clipToRect(const Rect& r);
  void clipToPath(const Path& path, FillRule rule = FillRule::NonZero);
  // The current clip's bounds in user space.
  Rect clipBounds() const;

  void setBlendMode(BlendMode mode);
  // Multiplies every following drawing's alpha (like a global alpha), 1 by default; saved/restored.
  void setAlpha(double alpha);
  double alpha() const;

  void fillRect(const Rect& r, Color color);
  void clearRect(const Rect& r);
  void fillPath(const Path& path, Color color, FillRule rule = FillRule::NonZero);
  void strokePath(const Path& path, Color color, double lineWidth, const std::vector<double>& dashes = {},
                  double dashPhase = 0);
  void strokeRect(const Rect& r, Color color, double lineWidth);
  // Fills with a linear gradient from `start` (colour `from`) to `end` (colour `to`), clipped to
  // the path (or the whole clip when the path is empty).
  void fillLinearGradient(const Path& path, Point start, Color from, Point end, Color to);

  // Draws the picture upright (its orientation applied) stretched into `dest`.
  void drawImage(const Image& image, const Rect& dest, InterpolationQuality quality = InterpolationQuality::Default);
  void drawImage(const ImagePtr& image, const Rect& dest, InterpolationQuality quality = InterpolationQuality::Default);
  // Draws the stored bitmap as it is (orientation ignored) stretched into `dest`.
  void drawBitmap(const Image& image, const Rect& dest, InterpolationQuality quality = InterpolationQuality::Default);
  // Draws only the alpha of the picture, filled with `color` (template images, masks).
  void drawImageMask(const Image& image, const Rect& dest, Color color,
                     InterpolationQuality quality = InterpolationQuality::Default);

  // `origin` is the top-left corner of the layout box.
  void drawText(const TextLayout& layout, Point origin);

  // Everything drawn until the matching end is composited as one group with `alpha`.
  void beginTransparencyLayer();
  void endTransparencyLayer(double alpha = 1);

  cairo_t* cairo() const { return cr_; }

 private:
  void setSourceColor(Color color);
  // The picture's pixels turned by `orientation` and fitted to `dest`, at the context's alpha.
  void paintImage(const Image& image, const Rect& dest, ImageOrientation orientation, InterpolationQuality quality);
  void release();

  cairo_surface_t* surface_ = nullptr;  // owned reference when the context made its bitmap
  cairo_t* cr_ = nullptr;
  double scale_ = 1;
  int pixelWidth_ = 0, pixelHeight_ = 0;
  bool ownsSurface_ = false;
  bool opaque_ = false;
  std::vector<double> alphaStack_;
  double alpha_ = 1;
  int layerDepth_ = 0;
};

}  // namespace kit
