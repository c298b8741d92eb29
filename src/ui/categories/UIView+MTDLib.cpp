/*
 * Reads and moves views through their frames and centres, and finds positions by adding up frames
 * along the superview chain. Frame setters go through editFrame, which copies the frame, changes
 * one part and writes the whole back. Position getters share sumUpTo, and the screen ones also
 * subtract what scrolledSum finds. Nothing is cached, so each call sees the frames and scroll
 * offsets of that moment.
 */
#include "ui/categories/UIView+MTDLib.h"

#include <memory>

#include "kit/ui/ScrollView.h"

namespace MTDLib {

namespace {

// `change` works on a copy; the view sees a single setFrame() with the finished rectangle.
template <typename Change>
void editFrame(kit::View& view, Change change) {
  kit::Rect frame = view.frame();
  change(frame);
  view.setFrame(frame);
}

// The sum of `part` of every frame from the view up to (not including) `stop`, or to the root.
template <typename Part>
double sumUpTo(const kit::View& view, const kit::View* stop, Part part) {
  double sum = 0;
  for (const kit::View* v = &view; v && v != stop; v = v->superviewPtr()) sum += part(*v);
  return sum;
}

// Adds one part of the content offset of every scroll view from the view up to the root; other
// views count as nothing.
template <typename Part>
double scrolledSum(const kit::View& view, Part offsetPart) {
  double sum = 0;
  for (const kit::View* v = &view; v; v = v->superviewPtr()) {
    if (const auto* scroll = dynamic_cast<const kit::ScrollView*>(v)) sum += offsetPart(scroll->contentOffset());
  }
  return sum;
}

}  // namespace

double left(const kit::View& view) { return view.frame().origin.x; }
void setLeft(kit::View& view, double x) {
  editFrame(view, [&](kit::Rect& f) { f.origin.x = x; });
}

double top(const kit::View& view) { return view.frame().origin.y; }
void setTop(kit::View& view, double y) {
  editFrame(view, [&](kit::Rect& f) { f.origin.y = y; });
}

double right(const kit::View& view) {
  const kit::Rect f = view.frame();
  return f.origin.x + f.size.width;
}
void setRight(kit::View& view, double right) {
  // The width is read from the current frame, so set it first: a view 50 wide put at right 200
  // gets x 150, and widening it later moves the right edge.
  editFrame(view, [&](kit::Rect& f) { f.origin.x = right - f.size.width; });
}

double bottom(const kit::View& view) {
  const kit::Rect f = view.frame();
  return f.origin.y + f.size.height;
}
void setBottom(kit::View& view, double bottom) {
  editFrame(view, [&](kit::Rect& f) { f.origin.y = bottom - f.size.height; });
}

double width(const kit::View& view) { return view.frame().size.width; }
void setWidth(kit::View& view, double width) {
  editFrame(view, [&](kit::Rect& f) { f.size.width = width; });
}

double height(const kit::View& view) { return view.frame().size.height; }
void setHeight(kit::View& view, double height) {
  editFrame(view, [&](kit::Rect& f) { f.size.height = height; });
}

double centerX(const kit::View& view) { return view.center().x; }
void setCenterX(kit::View& view, double centerX) { view.setCenter({centerX, view.center().y}); }

double centerY(const kit::View& view) { return view.center().y; }
void setCenterY(kit::View& view, double centerY) { view.setCenter({view.center().x, centerY}); }

kit::Point origin(const kit::View& view) { return view.frame().origin; }
void setOrigin(kit::View& view, kit::Point origin) {
  editFrame(view, [&](kit::Rect& f) { f.origin = origin; });
}

kit::Size size(const kit::View& view) { return view.frame().size; }
void setSize(kit::View& view, kit::Size size) {
  editFrame(view, [&](kit::Rect& f) { f.size = size; });
}

double ttScreenX(const kit::View& view) {
  return sumUpTo(view, nullptr, [](const kit::View& v) { return left(v); });
}
double ttScreenY(const kit::View& view) {
  return sumUpTo(view, nullptr, [](const kit::View& v) { return top(v); });
}

double screenViewX(const kit::View& view) {
  return ttScreenX(view) - scrolledSum(view, [](kit::Point offset) { return offset.x; });
}
// A row at y 400 in a list at y 64, scrolled down by 300 under a root at 0, shows at 64 + 400 -
// 300 = 164.
double screenViewY(const kit::View& view) {
  return ttScreenY(view) - scrolledSum(view, [](kit::Point offset) { return offset.y; });
}

kit::Rect screenFrame(const kit::View& view) {
  return {screenViewX(view), screenViewY(view), width(view), height(view)};
}

// With lefts of 10, 20 and 5 from the view up to the root, x is 30 when `other` is the root and 35
// when it is null.
kit::Point offsetFromView(const kit::View& view, const kit::View* other) {
  // Stopping at a view that is not an ancestor never happens, so the walk runs to the root.
  return {sumUpTo(view, other, [](const kit::View& v) { return left(v); }),
          sumUpTo(view, other, [](const kit::View& v) { return top(v); })};
}

void removeAllSubviews(kit::View& view) {
  while (!view.subviews().empty()) {
    const std::size_t before = view.subviews().size();
    // Our own reference keeps the subview alive while its parent lets go of it.
    const std::shared_ptr<kit::View> last = view.subviews().back();
    last->removeFromSuperview();
    if (view.subviews().size() >= before) break;  // a subview that re-adds itself must not hang us
  }
}

}  // namespace MTDLib
