#include "kit/ui/Renderer.h"

#include <algorithm>

#include "kit/graphics/Path.h"
#include "kit/ui/View.h"

namespace kit {
namespace {

void drawBody(View& view, Context& ctx, double alpha);

void drawChild(View& view, Context& ctx) {
  if (view.isHidden()) return;
  const double alpha = view.presentationAlpha();
  if (alpha <= 0) return;
  const AffineTransform toParent = view.presentationTransformToSuperview();
  if (!toParent.isInvertible()) return;  // squashed flat: nothing to see
  // A view entirely outside the visible area draws nothing when it clips its children or has none
  // (a long list of tiles is mostly such leaves); a view that lets children stray out still
  // draws them.
  if ((view.clipsToBounds() || view.subviews().empty()) &&
      !ctx.clipBounds().intersects(toParent.apply(view.presentationBounds()))) {
    return;
  }
  ctx.save();
  ctx.concat(toParent);
  drawBody(view, ctx, alpha);
  ctx.restore();
}

void drawBody(View& view, Context& ctx, double alpha) {
  auto keep = view.weak_from_this().lock();  // drawing code may remove the view
  const Rect b = view.presentationBounds();
  const bool group = alpha < 1;
  if (group) ctx.beginTransparencyLayer();
  ctx.save();
  if (const auto& mask = view.maskPath()) ctx.clipToPath(*mask);
  const double radius = std::min(view.cornerRadius(), std::min(b.width(), b.height()) / 2);
  const Path shape = radius > 0 ? Path::roundedRect(b, radius) : Path::rect(b);
  const Color background = view.presentationBackgroundColor();
  if (!background.isClear()) ctx.fillPath(shape, background);

  ctx.save();
  if (view.clipsToBounds()) ctx.clipToPath(shape);
  ctx.save();
  view.draw(ctx, b);
  ctx.restore();
  const auto subviews = view.subviews();
  for (const auto& sub : subviews) drawChild(*sub, ctx);
  ctx.save();
  view.drawOverlay(ctx, b);
  ctx.restore();
  ctx.restore();

  // The border lies on top of the content and the subviews, inside the bounds.
  const double w = view.borderWidth();
  if (w > 0 && !view.borderColor().isClear()) {
    const Rect inner = b.insetBy(w / 2, w / 2);
    const double r = std::max(radius - w / 2, 0.0);
    ctx.strokePath(r > 0 ? Path::roundedRect(inner, r) : Path::rect(inner), view.borderColor(), w);
  }
  ctx.restore();
  if (group) ctx.endTransparencyLayer(alpha);
  view.clearNeedsDisplay();
}

}  // namespace

void renderView(View& view, Context& context) {
  view.layoutIfNeeded();
  if (view.isHidden()) return;
  const double alpha = view.presentationAlpha();
  if (alpha <= 0) return;
  const Rect b = view.presentationBounds();
  context.save();
  context.translate(-b.x(), -b.y());
  drawBody(view, context, alpha);
  context.restore();
}

ImagePtr renderToImage(View& view, double scale) {
  view.layoutIfNeeded();
  Context ctx = Context::forSize(view.bounds().size, scale > 0 ? scale : 1);
  renderView(view, ctx);
  return ctx.makeImage();
}

void renderToSurface(View& root, cairo_surface_t* surface, double scale, bool clear) {
  if (!surface) return;
  Context ctx(surface, scale);
  if (clear) {
    cairo_t* cr = ctx.cairo();
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  renderView(root, ctx);
  cairo_surface_flush(surface);
}

}  // namespace kit
