#include "kit/ui/Renderer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

#include "kit/graphics/Path.h"
#include "kit/ui/View.h"

namespace kit {
namespace {

// The chain of views from an ancestor down to the view drawn as shown (see renderAsShown).
// Along it only what lies beneath the next view of the chain is drawn.
struct Beneath {
  const std::vector<View*>& chain;
  std::size_t depth;  // chain[depth] is the view being drawn
};

void drawBody(View& view, Context& ctx, double alpha, std::optional<Beneath> beneath = std::nullopt);

void drawChild(View& view, Context& ctx, std::optional<Beneath> beneath = std::nullopt) {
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
  drawBody(view, ctx, alpha, beneath);
  ctx.restore();
}

// Whether `sub` paints every point of `area` (its parent's coordinates) with an opaque colour of
// its own, so nothing drawn there before it shows.
// A plain view with a clear background (a screen's wrapper) covers what one of its subviews covers.
bool coversOpaquely(View& sub, const Rect& area) {
  if (sub.isHidden() || sub.presentationAlpha() < 1 || sub.maskPath() || sub.cornerRadius() > 0) return false;
  const AffineTransform t = sub.presentationTransformToSuperview();
  if (t.b != 0 || t.c != 0 || t.a <= 0 || t.d <= 0) return false;  // turned or flipped: left alone
  if (sub.presentationBackgroundColor().a >= 1) {
    const Rect covered = t.apply(sub.presentationBounds());
    return covered.minX() <= area.minX() && covered.minY() <= area.minY() && covered.maxX() >= area.maxX() &&
           covered.maxY() >= area.maxY();
  }
  if (typeid(sub) != typeid(View) || !sub.presentationBackgroundColor().isClear()) return false;
  // The area in the wrapper's own coordinates.
  const AffineTransform back{1 / t.a, 0, 0, 1 / t.d, -t.tx / t.a, -t.ty / t.d};
  const Rect inner = back.apply(area);
  const auto subviews = sub.subviews();
  return std::any_of(subviews.begin(), subviews.end(), [&](const auto& s) { return coversOpaquely(*s, inner); });
}

// Whether subview `i` draws nothing that shows: it keeps to its bounds and one of the few
// siblings drawn after it covers them opaquely (a camera's live picture under the photo taken).
// `partial`, when given, is drawn only in part (beneath a view it holds) and covers nothing.
bool buried(const std::vector<std::shared_ptr<View>>& subviews, std::size_t i, const View* partial = nullptr) {
  constexpr std::size_t kSiblingsLooked = 8;
  View& sub = *subviews[i];
  if (!sub.clipsToBounds()) return false;
  const Rect drawn = sub.presentationTransformToSuperview().apply(sub.presentationBounds());
  for (std::size_t j = i + 1; j < subviews.size() && j <= i + kSiblingsLooked; ++j) {
    if (subviews[j].get() != partial && coversOpaquely(*subviews[j], drawn)) return true;
  }
  return false;
}

// Where `view` can paint, in its bounds coordinates: its bounds when it paints anything itself,
// and what its subviews paint unless it clips to its bounds. Nothing when that would take looking
// at more than `budget` views (a whole screen fading).
std::optional<Rect> paintedArea(View& view, int& budget) {
  if (--budget < 0) return std::nullopt;
  const Rect b = view.presentationBounds();
  if (view.clipsToBounds()) return b;
  Rect area;
  if (!view.presentationBackgroundColor().isClear() || (view.borderWidth() > 0 && !view.borderColor().isClear()) ||
      view.drawsOwnContent()) {
    area = b;
  }
  for (const auto& sub : view.subviews()) {
    if (sub->isHidden() || sub->presentationAlpha() <= 0) continue;
    const auto inner = paintedArea(*sub, budget);
    if (!inner) return std::nullopt;
    if (!inner->isEmpty()) area = area.unite(sub->presentationTransformToSuperview().apply(*inner));
  }
  return area;
}

// Whether clipping to `rect` would change nothing: everything drawn from here on already keeps
// inside it. A list as large as the screen clips to what the screen shows anyway, and a clip
// costs every fill and every glyph under it, and every save and restore of the state, its work.
bool holdsClip(const Context& ctx, const Rect& rect) {
  constexpr double kSlack = 1e-6;
  const Rect area = ctx.clipBounds();
  return area.minX() >= rect.minX() - kSlack && area.minY() >= rect.minY() - kSlack &&
         area.maxX() <= rect.maxX() + kSlack && area.maxY() <= rect.maxY() + kSlack;
}

void drawBody(View& view, Context& ctx, double alpha, std::optional<Beneath> beneath) {
  auto keep = view.weak_from_this().lock();  // drawing code may remove the view
  const Rect b = view.presentationBounds();
  const bool group = alpha < 1;
  // A translucent view is drawn into a layer first, as large as what it paints (a shade, a hint,
  // the box of a window-wide overlay), not as the whole window: a window-sized layer is fresh
  // memory to clear and compose in every frame of a fade.
  constexpr int kViewsLookedAt = 64;
  int budget = kViewsLookedAt;
  const std::optional<Rect> layerArea = group ? paintedArea(view, budget) : std::nullopt;
  if (layerArea) {
    ctx.save();
    ctx.clipToRect(*layerArea);
  }
  if (group) ctx.beginTransparencyLayer();
  ctx.save();
  if (const auto& mask = view.maskPath()) ctx.clipToPath(*mask);
  const double radius = std::min(view.cornerRadius(), std::min(b.width(), b.height()) / 2);
  const Path shape = radius > 0 ? Path::roundedRect(b, radius) : Path::rect(b);
  const bool clips = view.clipsToBounds() && (radius > 0 || !holdsClip(ctx, b));
  auto subviews = view.subviews();
  // Drawing beneath a view of the chain: the subviews in front of its branch are left out.
  View* branch = beneath ? beneath->chain[beneath->depth + 1] : nullptr;
  // The chain's last view is drawn whole; an ancestor of it only beneath it, so it hides nothing.
  const bool branchWhole = branch && beneath->depth + 2 == beneath->chain.size();
  const View* partial = branchWhole ? nullptr : branch;
  if (branch) {
    const auto at = std::find_if(subviews.begin(), subviews.end(), [&](const auto& sub) { return sub.get() == branch; });
    if (at != subviews.end()) subviews.erase(at + 1, subviews.end());
  }
  // A screen pushed or presented over another hides it: what lies under the last subview that
  // covers everything left to draw with an opaque colour is not drawn at all.
  std::size_t first = 0;
  {
    ctx.save();
    if (clips) ctx.clipToPath(shape);
    const Rect area = ctx.clipBounds();
    ctx.restore();
    for (std::size_t i = subviews.size(); i-- > 0;) {
      if (subviews[i].get() != partial && coversOpaquely(*subviews[i], area)) {
        first = i + 1;
        break;
      }
    }
  }
  const bool covered = first > 0;
  if (covered) first -= 1;
  const Color background = view.presentationBackgroundColor();
  if (!background.isClear() && !covered) ctx.fillPath(shape, background);

  ctx.save();
  if (clips) ctx.clipToPath(shape);
  if (!covered) {
    ctx.save();
    view.draw(ctx, b);
    ctx.restore();
  }
  for (std::size_t i = first; i < subviews.size(); ++i) {
    if (subviews[i].get() == branch) {
      drawChild(*subviews[i], ctx, branchWhole ? std::nullopt : std::optional<Beneath>(Beneath{beneath->chain, beneath->depth + 1}));
    } else if (!buried(subviews, i, partial)) {
      drawChild(*subviews[i], ctx);
    }
  }
  if (!branch) {
    ctx.save();
    view.drawOverlay(ctx, b);
    ctx.restore();
  }
  ctx.restore();

  // The border lies on top of the content and the subviews, inside the bounds.
  const double w = view.borderWidth();
  if (!branch && w > 0 && !view.borderColor().isClear()) {
    const Rect inner = b.insetBy(w / 2, w / 2);
    const double r = std::max(radius - w / 2, 0.0);
    ctx.strokePath(r > 0 ? Path::roundedRect(inner, r) : Path::rect(inner), view.borderColor(), w);
  }
  ctx.restore();
  if (group) ctx.endTransparencyLayer(alpha);
  if (layerArea) ctx.restore();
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
  return ctx.takeImage();
}

ImagePtr renderAsShown(View& view, double scale) {
  std::vector<View*> chain;
  for (View* v = &view; v; v = v->superviewPtr()) chain.insert(chain.begin(), v);
  if (chain.size() < 2) return renderToImage(view, scale);
  View& root = *chain.front();
  root.layoutIfNeeded();
  Context ctx = Context::forSize(view.bounds().size, scale > 0 ? scale : 1);
  if (root.isHidden() || root.presentationAlpha() <= 0) return ctx.takeImage();
  // The view's bounds in the root's coordinates, so the root is drawn where it lies under them.
  AffineTransform toRoot = AffineTransform::identity();
  for (std::size_t i = chain.size() - 1; i > 0; --i) toRoot = toRoot.concat(chain[i]->presentationTransformToSuperview());
  const Rect b = view.presentationBounds();
  ctx.save();
  ctx.translate(-b.x(), -b.y());
  ctx.concat(toRoot.inverted());
  drawBody(root, ctx, root.presentationAlpha(), Beneath{chain, 0});
  ctx.restore();
  return ctx.takeImage();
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
