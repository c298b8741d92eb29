#pragma once

#include "kit/graphics/Geometry.h"
#include "kit/ui/View.h"

// Frame and centre shorthands for laying screens out in code: one view's bottom becomes the next
// view's top. Getters read the current frame (or centre); each setter changes that one quantity
// and keeps the others. Main thread only.
namespace MTDLib {

double left(const kit::View& view);
void setLeft(kit::View& view, double x);
double top(const kit::View& view);
void setTop(kit::View& view, double y);
// Origin x plus width.
double right(const kit::View& view);
// Moves the view so that its right edge is at `right`; the width stays.
void setRight(kit::View& view, double right);
// Origin y plus height.
double bottom(const kit::View& view);
// Moves the view so that its bottom edge is at `bottom`; the height stays.
void setBottom(kit::View& view, double bottom);
double width(const kit::View& view);
void setWidth(kit::View& view, double width);
double height(const kit::View& view);
void setHeight(kit::View& view, double height);
double centerX(const kit::View& view);
void setCenterX(kit::View& view, double centerX);
double centerY(const kit::View& view);
void setCenterY(kit::View& view, double centerY);
kit::Point origin(const kit::View& view);
void setOrigin(kit::View& view, kit::Point origin);
kit::Size size(const kit::View& view);
void setSize(kit::View& view, kit::Size size);

// The sum of `left` (`top`) over the view and every ancestor up to the root.
double ttScreenX(const kit::View& view);
double ttScreenY(const kit::View& view);
// The same sums less the content offset of every scroll view among the view and its ancestors
// (the view itself included): where the view shows on screen.
double screenViewX(const kit::View& view);
double screenViewY(const kit::View& view);
// (screenViewX, screenViewY, width, height).
kit::Rect screenFrame(const kit::View& view);

// The sums of `left` and `top` over the view and its ancestors, stopping before `other`: the
// view's position inside `other` when `other` is an ancestor, (0, 0) when it is the view itself.
// When `other` is not an ancestor (or null) the sums run to the root.
kit::Point offsetFromView(const kit::View& view, const kit::View* other);

// Removes the last subview, again and again, until the view has none.
void removeAllSubviews(kit::View& view);

}  // namespace MTDLib
