/*
 * Draws shapes, gradients, pictures and text through cairo, onto a bitmap of its own or onto a
 * surface passed in. The constructors scale cairo by the device scale, so callers work in points.
 * Transform, clip and blend mode live in cairo's state, while the global alpha is kept here and is
 * applied by each kind of drawing itself; save, restore and the transparency layers keep the two
 * in step through one alpha stack. Large bitmaps take their memory from a shared, locked store,
 * which gets it back when cairo drops the surface.
 */
#include "kit/graphics/Context.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "kit/graphics/TextLayout.h"

namespace kit {

namespace {

cairo_filter_t filterFor(InterpolationQuality q) {
  switch (q) {
    case InterpolationQuality::None: return CAIRO_FILTER_NEAREST;
    case InterpolationQuality::Low: return CAIRO_FILTER_BILINEAR;
    case InterpolationQuality::Medium:
    case InterpolationQuality::Default: return CAIRO_FILTER_GOOD;
    case InterpolationQuality::High: return CAIRO_FILTER_BEST;
  }
  return CAIRO_FILTER_GOOD;
}

// SourceIn and DestinationIn are unbounded operators in cairo: they also change pixels outside the
// drawn shape, as far as the clip reaches. Clip first to limit them.
cairo_operator_t operatorFor(BlendMode mode) {
  switch (mode) {
    case BlendMode::Normal: return CAIRO_OPERATOR_OVER;
    case BlendMode::Copy: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::SourceIn: return CAIRO_OPERATOR_IN;
    case BlendMode::DestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
  }
  return CAIRO_OPERATOR_OVER;
}

// Cairo takes the fields in the order xx, yx, xy, yy, so x' = a * x + c * y + tx and y' = b * x +
// d * y + ty.
cairo_matrix_t toCairo(const AffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  return m;
}

// Screen-sized bitmaps drawn and let go frame after frame (screenshots, snapshots of a screen)
// reuse the memory of the last ones let go. Fresh memory costs a page fault per 4 KiB on first
// touch: for a phone screen's 4 MB a good part of a frame, and more on a busy machine.
class BitmapStore {
 public:
  // The store is allocated once and never destroyed, so surfaces released late, during program
  // exit, can still hand their memory back.
  static BitmapStore& shared() {
    static auto* store = new BitmapStore;
    return *store;
  }

  // A surface of cleared pixels; one from the store's memory when it fits its sizes.
  cairo_surface_t* surface(int width, int height) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    // Cairo gives a stride of -1 for a width it cannot handle; that counts as 0 bytes here and
    // falls through to cairo's own allocation, whose surface carries the error status.
    const std::size_t bytes = stride > 0 ? static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) : 0;
    // Only sizes from 1 MiB to 16 MiB go through the store: 1024 x 1024 pixels take 4 MiB and
    // qualify, 100 x 100 take 40,000 bytes and are left to cairo.
    if (bytes < kSmallest || bytes > kLargest) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    unsigned char* data = take(bytes);
    if (!data) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride);
    auto* held = new Held{data, bytes};
    // The user data ties the memory to the surface: cairo calls giveBack when the last reference
    // goes. If attaching fails, cairo will not make that call, so the memory is returned by hand,
    // after the surface that points at it has been destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &key(), held, &giveBack) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      giveBack(held);
      return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    return surface;
  }

 private:
  static constexpr std::size_t kSmallest = std::size_t{1} << 20, kLargest = std::size_t{16} << 20, kKept = 2;
  struct Held {
    unsigned char* data;
    std::size_t bytes;
  };

  // Cairo identifies user data by the address of the key, not its content, so this has to be one
  // static object.
  static const cairo_user_data_key_t& key() {
    static const cairo_user_data_key_t k{};
    return k;
  }

  // Called by cairo once the surface is gone.
  static void giveBack(void* p) {
    std::unique_ptr<Held> held(static_cast<Held*>(p));
    shared().keep(held->data, held->bytes);
  }

  // Finds a kept block of exactly `bytes` bytes, or allocates one. Only the byte count has to
  // match, not the shape: memory of a 1000 x 600 bitmap also serves a 600 x 1000 one, both
  // 2,400,000 bytes. Either way the block comes back zeroed, which is fully transparent, and
  // belongs to the caller until it is passed to keep.
  unsigned char* take(std::size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      const auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Held& h) { return h.bytes == bytes; });
      if (it != kept_.end()) {
        unsigned char* data = it->data;
        kept_.erase(it);
        std::memset(data, 0, bytes);
        return data;
      }
    }
    return static_cast<unsigned char*>(std::calloc(bytes, 1));
  }

  // Takes ownership of `data`, which must come from take, as it is released with free. Beyond
  // kKept blocks the oldest one goes, so sizes no longer in use are pushed out by newer ones.
  void keep(unsigned char* data, std::size_t bytes) {
    std::lock_guard lock(mutex_);
    kept_.push_back({data, bytes});
    if (kept_.size() > kKept) {
      std::free(kept_.front().data);
      kept_.erase(kept_.begin());
    }
  }

  std::mutex mutex_;
  std::vector<Held> kept_;
};

}  // namespace

Context::Context(int pixelWidth, int pixelHeight, double scale)
    : scale_(scale > 0 ? scale : 1), pixelWidth_(std::max(0, pixelWidth)), pixelHeight_(std::max(0, pixelHeight)) {
  surface_ = BitmapStore::shared().surface(pixelWidth_, pixelHeight_);
  ownsSurface_ = true;
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    // Too large to allocate: an empty bitmap, so drawing is a no-op and makeImage gives nothing.
    cairo_surface_destroy(surface_);
    pixelWidth_ = pixelHeight_ = 0;
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
  }
  cr_ = cairo_create(surface_);
  cairo_scale(cr_, scale_, scale_);
}

Context Context::forSize(Size pointSize, double scale, bool opaque) {
  if (scale <= 0) scale = 1;
  // The small subtraction absorbs floating-point noise, so a product a hair above 100 stays 100
  // pixels instead of becoming 101. A real fraction still rounds up: 10.4 points at scale 2 are
  // 20.8, so 21 pixels.
  const auto px = [&](double v) { return v > 0 ? static_cast<int>(std::ceil(v * scale - 1e-9)) : 0; };
  Context c(px(pointSize.width), px(pointSize.height), scale);
  c.opaque_ = opaque;
  return c;
}

// A null target is replaced by an owned empty bitmap, so drawing has no effect. For a target that
// is not an image surface the pixel size stays 0, and makeImage then returns null.
Context::Context(cairo_surface_t* target, double scale) : scale_(scale > 0 ? scale : 1) {
  surface_ = target;
  ownsSurface_ = false;
  if (!target) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    ownsSurface_ = true;
  } else if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
    pixelWidth_ = cairo_image_surface_get_width(target);
    pixelHeight_ = cairo_image_surface_get_height(target);
  }
  cr_ = cairo_create(surface_);
  cairo_scale(cr_, scale_, scale_);
}

Context::~Context() { release(); }

// Clears the pointers as well, so that a second call, or the destructor of a moved-from context,
// does nothing.
void Context::release() {
  if (cr_) cairo_destroy(cr_);
  if (surface_ && ownsSurface_) cairo_surface_destroy(surface_);
  cr_ = nullptr;
  surface_ = nullptr;
}

// The member initialisers have already set the pointers to null, so the release inside the
// assignment finds nothing to free.
Context::Context(Context&& o) noexcept { *this = std::move(o); }

// Leaves `o` without a surface or cairo context: it may be destroyed or assigned to, but not drawn
// with.
Context& Context::operator=(Context&& o) noexcept {
  if (this != &o) {
    release();
    surface_ = std::exchange(o.surface_, nullptr);
    cr_ = std::exchange(o.cr_, nullptr);
    scale_ = o.scale_;
    pixelWidth_ = o.pixelWidth_;
    pixelHeight_ = o.pixelHeight_;
    ownsSurface_ = o.ownsSurface_;
    opaque_ = o.opaque_;
    alphaStack_ = std::move(o.alphaStack_);
    alpha_ = o.alpha_;
    layerDepth_ = o.layerDepth_;
  }
  return *this;
}

ImagePtr Context::makeImage() const {
  if (!surface_ || pixelWidth_ == 0 || pixelHeight_ == 0) return nullptr;
  ImagePtr image = Image::fromCairoSurface(surface_, scale_);
  if (image && opaque_) image = image->withAlphaFlag(false);
  return image;
}

ImagePtr Context::takeImage() {
  if (!ownsSurface_ || !surface_ || pixelWidth_ == 0 || pixelHeight_ == 0) return makeImage();
  // The cairo context holds a reference to the surface, so it is dropped before the surface is
  // handed over; the flush completes pending drawing before the pixels are used as an image.
  cairo_destroy(cr_);
  cairo_surface_flush(surface_);
  ImagePtr image = Image::adoptCairoSurface(std::exchange(surface_, nullptr), scale_);
  // A fresh empty surface and cairo context keep later drawing calls valid. The transform and clip
  // start over, and with a pixel size of 0 a second call returns null.
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
  pixelWidth_ = pixelHeight_ = 0;
  cr_ = cairo_create(surface_);
  cairo_scale(cr_, scale_, scale_);
  if (image && opaque_) image = image->withAlphaFlag(false);
  return image;
}

// Cairo does not know about alpha_, so its value is pushed alongside cairo's own state. The two
// stacks must grow and shrink together.
void Context::save() {
  cairo_save(cr_);
  alphaStack_.push_back(alpha_);
}

void Context::restore() {
  if (alphaStack_.empty()) return;  // unbalanced restore: ignore rather than corrupt cairo's state
  cairo_restore(cr_);
  alpha_ = alphaStack_.back();
  alphaStack_.pop_back();
}

void Context::translate(double dx, double dy) { cairo_translate(cr_, dx, dy); }
void Context::scaleBy(double sx, double sy) {
  if (sx == 0 || sy == 0) return;  // a singular matrix would put cairo in an error state for good
  cairo_scale(cr_, sx, sy);
}
void Context::rotate(double radians) { cairo_rotate(cr_, radians); }

// `t` applies to coordinates before the transform already in place. A singular matrix is skipped
// for the same reason as in scaleBy.
void Context::concat(const AffineTransform& t) {
  if (!t.isInvertible()) return;
  const cairo_matrix_t m = toCairo(t);
  cairo_transform(cr_, &m);
}

AffineTransform Context::transform() const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  // The device scale is the outermost step, so dividing all six entries removes it: at scale 2,
  // translate(10, 0) is stored by cairo as x0 = 20 and reads back as 10.
  return {m.xx / scale_, m.yx / scale_, m.xy / scale_, m.yy / scale_, m.x0 / scale_, m.y0 / scale_};
}

// The new clip is the intersection with the current one, so a clip can only shrink; restore brings
// the wider one back.
void Context::clipToRect(const Rect& r) {
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.minX(), r.minY(), r.maxX() - r.minX(), r.maxY() - r.minY());
  cairo_clip(cr_);
}

void Context::clipToPath(const Path& path, FillRule rule) {
  path.appendTo(cr_);
  cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr_);
  // The other drawing methods count on the winding rule, so it is put back after an even-odd clip.
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

Rect Context::clipBounds() const {
  double x0, y0, x1, y1;
  cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
  return {x0, y0, x1 - x0, y1 - y0};
}

void Context::setBlendMode(BlendMode mode) { cairo_set_operator(cr_, operatorFor(mode)); }

// Replaces the current alpha rather than multiplying into it; nested fading needs a transparency
// layer.
void Context::setAlpha(double alpha) { alpha_ = std::clamp(alpha, 0.0, 1.0); }
double Context::alpha() const { return alpha_; }

// Folds the global alpha into the colour: a colour alpha of 0.5 under a global 0.5 paints at 0.25.
void Context::setSourceColor(Color c) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, std::clamp(c.a, 0.0, 1.0) * alpha_); }

void Context::fillRect(const Rect& r, Color color) {
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.minX(), r.minY(), r.maxX() - r.minX(), r.maxY() - r.minY());
  setSourceColor(color);
  cairo_fill(cr_);
}

// Makes the pixels transparent whatever the current alpha; the inner save and restore keep the
// caller's blend mode.
void Context::clearRect(const Rect& r) {
  cairo_save(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.minX(), r.minY(), r.maxX() - r.minX(), r.maxY() - r.minY());
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Context::fillPath(const Path& path, Color color, FillRule rule) {
  path.appendTo(cr_);
  cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  setSourceColor(color);
  cairo_fill(cr_);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

void Context::strokePath(const Path& path, Color color, double lineWidth, const std::vector<double>& dashes,
                         double dashPhase) {
  if (lineWidth <= 0) return;
  path.appendTo(cr_);
  // The path is not part of cairo's saved state, so it survives this save, while the line width
  // and dashes set below are undone by the restore.
  cairo_save(cr_);
  cairo_set_line_width(cr_, lineWidth);
  // cairo refuses dash patterns with negative entries or only zeros; draw solid instead.
  const bool usable = !dashes.empty() && std::all_of(dashes.begin(), dashes.end(), [](double d) { return d >= 0; }) &&
                      std::any_of(dashes.begin(), dashes.end(), [](double d) { return d > 0; });
  if (usable) cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), dashPhase);
  setSourceColor(color);
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void Context::strokeRect(const Rect& r, Color color, double lineWidth) { strokePath(Path::rect(r), color, lineWidth); }

void Context::fillLinearGradient(const Path& path, Point start, Color from, Point end, Color to) {
  cairo_save(cr_);
  if (!path.isEmpty()) {
    path.appendTo(cr_);
    cairo_clip(cr_);
  }
  cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  cairo_pattern_add_color_stop_rgba(p, 0, from.r, from.g, from.b, from.a * alpha_);
  cairo_pattern_add_color_stop_rgba(p, 1, to.r, to.g, to.b, to.a * alpha_);
  // Padding continues the end colours beyond `start` and `end`, so parts of the path outside that
  // stretch are still painted.
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_set_source(cr_, p);
  cairo_paint(cr_);
  // The source set above holds its own reference to the pattern, so this drops only the local one.
  cairo_pattern_destroy(p);
  cairo_restore(cr_);
}

namespace {

// Sets up `cr` so that bitmap pixel coordinates land in `dest`, the bitmap shown as `orientation`
// says; returns false when there is nothing to draw.
bool mapBitmapInto(cairo_t* cr, const Image& image, const Rect& dest, ImageOrientation orientation) {
  const int W = image.pixelWidth(), H = image.pixelHeight();
  // A zero side would lead to a division by zero or a singular scale, which puts cairo in an error
  // state.
  if (W <= 0 || H <= 0 || dest.width() == 0 || dest.height() == 0) return false;
  const bool transposed = isTransposed(orientation);
  // The fit uses the upright size: a 200 x 100 bitmap shown transposed is 100 x 200, so a 50 x 100
  // `dest` scales both axes by 0.5.
  const double uprightW = transposed ? H : W, uprightH = transposed ? W : H;
  // Cairo applies the last added transform first: pixels are turned upright, then scaled, then
  // moved to `dest`. The caller has to save and restore around this.
  cairo_translate(cr, dest.x(), dest.y());
  cairo_scale(cr, dest.width() / uprightW, dest.height() / uprightH);
  const cairo_matrix_t m = toCairo(orientationTransform(orientation, W, H));
  cairo_transform(cr, &m);
  return true;
}

}  // namespace

void Context::drawBitmap(const Image& image, const Rect& dest, InterpolationQuality quality) {
  paintImage(image, dest, ImageOrientation::Up, quality);
}

void Context::drawImage(const Image& image, const Rect& dest, InterpolationQuality quality) {
  paintImage(image, dest, image.orientation(), quality);
}

void Context::paintImage(const Image& image, const Rect& dest, ImageOrientation orientation,
                         InterpolationQuality quality) {
  cairo_save(cr_);
  if (mapBitmapInto(cr_, image, dest, orientation)) {
    cairo_pattern_t* p = cairo_pattern_create_for_surface(image.cairoSurface());
    cairo_pattern_set_filter(p, filterFor(quality));
    // Edge pixels repeat outward instead of fading into transparency when scaled.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    // Cairo fixes a source to the user space in effect when it is set, so this must come after the
    // mapping.
    cairo_set_source(cr_, p);
    cairo_new_path(cr_);
    // Without this rectangle the padded edge pixels would spread over the whole clip.
    cairo_rectangle(cr_, 0, 0, image.pixelWidth(), image.pixelHeight());
    // A plain fill has no alpha argument, so a faded picture is clipped to its rectangle and
    // painted with alpha instead.
    if (alpha_ < 1) {
      cairo_clip(cr_);
      cairo_paint_with_alpha(cr_, alpha_);
    } else {
      cairo_fill(cr_);
    }
    cairo_pattern_destroy(p);
  }
  cairo_restore(cr_);
}

void Context::drawImage(const ImagePtr& image, const Rect& dest, InterpolationQuality quality) {
  if (image) drawImage(*image, dest, quality);
}

void Context::drawImageMask(const Image& image, const Rect& dest, Color color, InterpolationQuality quality) {
  cairo_save(cr_);
  if (mapBitmapInto(cr_, image, dest, image.orientation())) {
    cairo_pattern_t* p = cairo_pattern_create_for_surface(image.cairoSurface());
    cairo_pattern_set_filter(p, filterFor(quality));
    cairo_new_path(cr_);
    cairo_rectangle(cr_, 0, 0, image.pixelWidth(), image.pixelHeight());
    cairo_clip(cr_);
    // The global alpha comes in through the source colour here, so the mask itself is applied at
    // full strength.
    setSourceColor(color);
    cairo_mask(cr_, p);
    cairo_pattern_destroy(p);
  }
  cairo_restore(cr_);
}

void Context::drawText(const TextLayout& layout, Point origin) {
  // The layout draws straight to cairo and is not given alpha_, so faded text is drawn into a
  // group first and composited once; overlapping parts then do not show through each other.
  if (alpha_ < 1) {
    cairo_push_group(cr_);
    layout.draw(cr_, origin);
    cairo_pop_group_to_source(cr_);
    cairo_paint_with_alpha(cr_, alpha_);
  } else {
    layout.draw(cr_, origin);
  }
}

// Inside the layer alpha_ is 1, since the outer alpha is applied to the whole group at the end;
// otherwise contents would be faded twice. Cairo's group also saves its state, so transform and
// clip changes made inside end with the layer. Saves made inside must be restored before the end.
void Context::beginTransparencyLayer() {
  cairo_push_group(cr_);
  alphaStack_.push_back(alpha_);
  alpha_ = 1;
  ++layerDepth_;
}

void Context::endTransparencyLayer(double alpha) {
  // An end without a begin is ignored, as there is no group to pop.
  if (layerDepth_ == 0) return;
  --layerDepth_;
  alpha_ = alphaStack_.back();
  alphaStack_.pop_back();
  cairo_pop_group_to_source(cr_);
  // Combines the layer's alpha with the outer one just restored: ending with 0.5 under an outer
  // 0.5 composites at 0.25.
  cairo_paint_with_alpha(cr_, std::clamp(alpha, 0.0, 1.0) * alpha_);
}

}  // namespace kit
