#pragma once

#include <cairo.h>

#include <vector>

#include "kit/graphics/Geometry.h"

namespace kit {

enum class FillRule { NonZero, EvenOdd };

// A vector path in points (y grows downward). Arcs and ellipses are kept as cubic Bézier curves,
// so any affine transform applies exactly.
class Path {
 public:
  enum class ElementType { MoveTo, LineTo, CurveTo, Close };
  struct Element {
    ElementType type;
    Point points[3];  // MoveTo/LineTo: [0]; CurveTo: control 1, control 2, end
  };

  Path() = default;
  static Path rect(const Rect& r);
  static Path roundedRect(const Rect& r, double radius);
  static Path ellipse(const Rect& r);

  void moveTo(Point p);
  void lineTo(Point p);
  void curveTo(Point c1, Point c2, Point end);
  void quadCurveTo(Point control, Point end);
  // A circular arc around `center` from angle `start` to `end` (radians, 0 along +x). `clockwise`
  // as seen on screen (y down), i.e. towards growing angles. Joins the current point with a line
  // (or starts a subpath when there is none).
  void arc(Point center, double radius, double start, double end, bool clockwise);
  // The corner arc of radius `radius` tangent to the lines current point → p1 and p1 → p2
  // (PostScript arct). A line to p1 when the points are collinear or the radius is 0.
  void arcTo(Point p1, Point p2, double radius);
  void addRect(const Rect& r);
  // Corners of `radius`, clamped to half the shorter side.
  void addRoundedRect(const Rect& r, double radius);
  // Elliptic corners of rx by ry, each clamped to half its side.
  void addRoundedRect(const Rect& r, double rx, double ry);
  void addEllipse(const Rect& r);
  void addPath(const Path& other);
  void close();

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }
  bool hasCurrentPoint() const { return hasCurrent_; }
  Point currentPoint() const { return current_; }

  // The bounding box of every point the path passes through (curves included, control points not).
  Rect bounds() const;
  bool contains(Point p, FillRule rule = FillRule::NonZero) const;
  Path transformed(const AffineTransform& t) const;

  // Appends the path to cairo's current path (after cairo_new_path when `replace`).
  void appendTo(cairo_t* cr, bool replace = true) const;

  // Straight segments approximating every curve within `tolerance` points; one polygon per subpath
  // (closed implicitly).
  std::vector<std::vector<Point>> flattened(double tolerance = 0.05) const;

 private:
  std::vector<Element> elements_;
  Point current_{};
  Point subpathStart_{};
  bool hasCurrent_ = false;
};

}  // namespace kit
