/*
 * Builds vector outlines as a list of move, line, cubic curve and close elements, then measures,
 * flattens, hit-tests, transforms or hands them to cairo. Rectangles, ellipses, quadratic curves
 * and arcs are all reduced to those four kinds through moveTo, lineTo, curveTo and close, which
 * also keep the current point and the subpath's start up to date. The readers walk the finished
 * list in order, and contains works on the polygons that flattened makes from it.
 */
#include "kit/graphics/Path.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kit {

namespace {

constexpr double kPi = std::numbers::pi;

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// The cross product of a-to-p and a-to-b is the distance times the length of ab, hence the
// division. The line is taken as endless in both directions. When a and b coincide there is no
// direction, so the distance to a is used.
double distanceToLine(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  if (len < 1e-12) return std::hypot(p.x - a.x, p.y - a.y);
  return std::abs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
}

// Halves the curve until both control points lie within the tolerance of the chord, then emits the
// end point only: the caller must already have put p0 in `out`. The first half goes before the
// second so the points come out in drawing order. The depth cap bounds one curve to 2^16 points
// even with a tolerance of 0.
void flattenCurve(Point p0, Point p1, Point p2, Point p3, double tolerance, int depth, std::vector<Point>& out) {
  if (depth >= 16 || std::max(distanceToLine(p1, p0, p3), distanceToLine(p2, p0, p3)) <= tolerance) {
    out.push_back(p3);
    return;
  }
  const Point a = lerp(p0, p1, 0.5), b = lerp(p1, p2, 0.5), c = lerp(p2, p3, 0.5);
  const Point d = lerp(a, b, 0.5), e = lerp(b, c, 0.5), m = lerp(d, e, 0.5);
  flattenCurve(p0, a, d, m, tolerance, depth + 1, out);
  flattenCurve(m, e, c, p3, tolerance, depth + 1, out);
}

// Parameters in (0, 1) where one coordinate of a cubic has a zero derivative.
void cubicExtrema(double p0, double p1, double p2, double p3, std::vector<double>& ts) {
  const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
  // derivative / 3 = a t^2 + b t + c
  if (std::abs(a) < 1e-12) {
    // The derivative is linear here. Coordinates 0, 3, 3, 0 give a = 0, b = -6, c = 3, so the
    // extreme is at t = 0.5.
    if (std::abs(b) > 1e-12) ts.push_back(-c / b);
    return;
  }
  // With no real root the coordinate runs one way only and its extremes are the curve's ends.
  // Roots outside (0, 1) are passed on too; bounds drops them.
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return;
  const double s = std::sqrt(disc);
  ts.push_back((-b + s) / (2 * a));
  ts.push_back((-b - s) / (2 * a));
}

Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

}  // namespace

Path Path::rect(const Rect& r) {
  Path p;
  p.addRect(r);
  return p;
}

Path Path::roundedRect(const Rect& r, double radius) {
  Path p;
  p.addRoundedRect(r, radius);
  return p;
}

Path Path::ellipse(const Rect& r) {
  Path p;
  p.addEllipse(r);
  return p;
}

void Path::moveTo(Point p) {
  elements_.push_back({ElementType::MoveTo, {p, {}, {}}});
  current_ = subpathStart_ = p;
  hasCurrent_ = true;
}

void Path::lineTo(Point p) {
  if (!hasCurrent_) {
    moveTo(p);
    return;
  }
  elements_.push_back({ElementType::LineTo, {p, {}, {}}});
  current_ = p;
}

void Path::curveTo(Point c1, Point c2, Point end) {
  // A curve without a current point starts at its first control point, as cairo_curve_to does.
  if (!hasCurrent_) moveTo(c1);
  elements_.push_back({ElementType::CurveTo, {c1, c2, end}});
  current_ = end;
}

void Path::quadCurveTo(Point control, Point end) {
  if (!hasCurrent_) moveTo(control);
  const Point p0 = current_;
  // The same curve as a cubic: each handle lies two thirds of the way from its end to the control
  // point. From 0 to 6 with control 3, the handles are 2 and 4.
  curveTo(lerp(p0, control, 2.0 / 3), lerp(end, control, 2.0 / 3), end);
}

void Path::arc(Point c, double radius, double start, double end, bool clockwise) {
  radius = std::abs(radius);
  // Angles are in radians and grow clockwise when y points down. A sweep against the asked
  // direction is wrapped to go the other way round: clockwise from 0 to -pi/2 becomes 3pi/2. More
  // than a full turn is cut to one.
  double sweep = end - start;
  if (clockwise) {
    if (sweep >= 2 * kPi) sweep = 2 * kPi;
    else if (sweep < 0) sweep = std::fmod(sweep, 2 * kPi) + 2 * kPi;
  } else {
    if (sweep <= -2 * kPi) sweep = -2 * kPi;
    else if (sweep > 0) sweep = std::fmod(sweep, 2 * kPi) - 2 * kPi;
  }
  const Point first{c.x + radius * std::cos(start), c.y + radius * std::sin(start)};
  if (hasCurrent_) lineTo(first);
  else moveTo(first);
  if (radius == 0 || sweep == 0) return;
  // A cubic covers at most a quarter turn: a full circle takes four, 3pi/2 three. The 1e-9 keeps
  // rounding from adding a segment to an exact multiple, and the max keeps one for a tiny sweep.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
  const double step = sweep / segments;
  // Handle length as a fraction of the radius, about 0.5523 for a quarter turn. It is negative for
  // a counter-clockwise step, which turns the tangent handles below the right way.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  double a0 = start;
  for (int i = 0; i < segments; ++i) {
    // The last end comes from the whole sweep, so rounding from the added steps does not shift it.
    const double a1 = (i == segments - 1) ? start + sweep : a0 + step;
    const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    const Point p0{c.x + radius * c0, c.y + radius * s0};
    const Point p3{c.x + radius * c1, c.y + radius * s1};
    curveTo({p0.x - k * radius * s0, p0.y + k * radius * c0}, {p3.x + k * radius * s1, p3.y - k * radius * c1}, p3);
    a0 = a1;
  }
}

void Path::arcTo(Point p1, Point p2, double radius) {
  if (!hasCurrent_) moveTo(p1);
  const Point p0 = current_;
  double v1x = p0.x - p1.x, v1y = p0.y - p1.y, v2x = p2.x - p1.x, v2y = p2.y - p1.y;
  const double l1 = std::hypot(v1x, v1y), l2 = std::hypot(v2x, v2y);
  const double cross = v1x * v2y - v1y * v2x;
  // Points that coincide or lie on one line leave no corner to round, and would lead to divisions
  // by zero below. Scaling by l1 * l2 makes the test depend on the angle and not on the size of
  // the path.
  if (radius <= 0 || l1 < 1e-12 || l2 < 1e-12 || std::abs(cross) < 1e-12 * l1 * l2) {
    lineTo(p1);
    return;
  }
  v1x /= l1, v1y /= l1, v2x /= l2, v2y /= l2;
  const double cosTheta = std::clamp(v1x * v2x + v1y * v2y, -1.0, 1.0);
  const double theta = std::acos(cosTheta);  // angle at p1 between the two lines
  // Distance from the corner to where the circle touches both lines; h below is the distance to
  // its centre along the bisector. A right angle with radius 10 gives d = 10 and h = 14.14.
  const double d = radius / std::tan(theta / 2);
  const Point t1{p1.x + v1x * d, p1.y + v1y * d};
  const Point t2{p1.x + v2x * d, p1.y + v2y * d};
  double bx = v1x + v2x, by = v1y + v2y;
  const double bl = std::hypot(bx, by);
  bx /= bl, by /= bl;
  const double h = radius / std::sin(theta / 2);
  const Point c{p1.x + bx * h, p1.y + by * h};
  const double a1 = std::atan2(t1.y - c.y, t1.x - c.x), a2 = std::atan2(t2.y - c.y, t2.x - c.x);
  // Wrapped to the short way round: from 170 to -170 degrees the difference of -340 becomes 20.
  // Its sign then picks the direction, and arc itself draws the line up to t1.
  double delta = a2 - a1;
  while (delta > kPi) delta -= 2 * kPi;
  while (delta <= -kPi) delta += 2 * kPi;
  arc(c, radius, a1, a1 + delta, delta > 0);
}

// Clockwise with y down, as are the rounded rectangle and the ellipse: one nested in another
// leaves a hole under the even-odd rule but not under the winding rule.
void Path::addRect(const Rect& r) {
  moveTo({r.minX(), r.minY()});
  lineTo({r.maxX(), r.minY()});
  lineTo({r.maxX(), r.maxY()});
  lineTo({r.minX(), r.maxY()});
  close();
}

void Path::addRoundedRect(const Rect& r, double radius) { addRoundedRect(r, radius, radius); }

void Path::addRoundedRect(const Rect& r, double rx, double ry) {
  const double w = r.maxX() - r.minX(), h = r.maxY() - r.minY();
  // Each radius is held to half its side, so opposite corners never overlap. Radii of 15 on a 40 x
  // 20 rectangle become 15 and 10, which makes the corners elliptical.
  rx = std::clamp(rx, 0.0, w / 2);
  ry = std::clamp(ry, 0.0, h / 2);
  if (rx <= 0 || ry <= 0) {
    addRect(r);
    return;
  }
  const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  const double k = 0.5522847498307936;  // 4/3 * (sqrt(2) - 1)
  moveTo({x0 + rx, y0});
  lineTo({x1 - rx, y0});
  curveTo({x1 - rx + k * rx, y0}, {x1, y0 + ry - k * ry}, {x1, y0 + ry});
  lineTo({x1, y1 - ry});
  curveTo({x1, y1 - ry + k * ry}, {x1 - rx + k * rx, y1}, {x1 - rx, y1});
  lineTo({x0 + rx, y1});
  curveTo({x0 + rx - k * rx, y1}, {x0, y1 - ry + k * ry}, {x0, y1 - ry});
  lineTo({x0, y0 + ry});
  curveTo({x0, y0 + ry - k * ry}, {x0 + rx - k * rx, y0}, {x0 + rx, y0});
  close();
}

void Path::addEllipse(const Rect& r) {
  const double rx = (r.maxX() - r.minX()) / 2, ry = (r.maxY() - r.minY()) / 2;
  if (rx <= 0 || ry <= 0) return;
  const double cx = r.midX(), cy = r.midY(), k = 0.5522847498307936;
  moveTo({cx + rx, cy});
  curveTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
  curveTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
  curveTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
  curveTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
  close();
}

void Path::addPath(const Path& other) {
  for (const auto& e : other.elements_) {
    switch (e.type) {
      case ElementType::MoveTo: moveTo(e.points[0]); break;
      case ElementType::LineTo: lineTo(e.points[0]); break;
      case ElementType::CurveTo: curveTo(e.points[0], e.points[1], e.points[2]); break;
      case ElementType::Close: close(); break;
    }
  }
}

void Path::close() {
  if (!hasCurrent_) return;
  elements_.push_back({ElementType::Close, {}});
  // The current point stays valid after closing, so a following lineTo starts from the subpath's
  // start without a new moveTo.
  current_ = subpathStart_;
}

Rect Path::bounds() const {
  // An inside-out box, so the first point added sets all four sides; if none is added it stays
  // inside out and the result is an empty Rect.
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  auto add = [&](Point p) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  };
  Point cur{};
  for (const auto& e : elements_) {
    switch (e.type) {
      case ElementType::MoveTo:
      case ElementType::LineTo:
        cur = e.points[0];
        add(cur);
        break;
      case ElementType::CurveTo: {
        // Control points can lie well outside the curve, so only the end and the turning points
        // count. Heights 0, 3, 3, 0 reach 2.25 at t = 0.5, not 3.
        std::vector<double> ts;
        cubicExtrema(cur.x, e.points[0].x, e.points[1].x, e.points[2].x, ts);
        cubicExtrema(cur.y, e.points[0].y, e.points[1].y, e.points[2].y, ts);
        for (double t : ts) {
          if (t > 0 && t < 1) add(cubicAt(cur, e.points[0], e.points[1], e.points[2], t));
        }
        cur = e.points[2];
        add(cur);
        break;
      }
      case ElementType::Close: break;
    }
  }
  if (x0 > x1) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// The polygons are implicitly closed, open subpaths included: the first point is not repeated at
// the end, and contains joins last to first itself.
std::vector<std::vector<Point>> Path::flattened(double tolerance) const {
  std::vector<std::vector<Point>> polys;
  Point cur{};
  for (const auto& e : elements_) {
    switch (e.type) {
      case ElementType::MoveTo:
        polys.push_back({e.points[0]});
        cur = e.points[0];
        break;
      case ElementType::LineTo:
        if (polys.empty()) polys.push_back({cur});
        polys.back().push_back(e.points[0]);
        cur = e.points[0];
        break;
      case ElementType::CurveTo:
        if (polys.empty()) polys.push_back({cur});
        flattenCurve(cur, e.points[0], e.points[1], e.points[2], tolerance, 0, polys.back());
        cur = e.points[2];
        break;
      case ElementType::Close:
        // The next drawing element starts a new subpath at the same start point.
        if (!polys.empty()) {
          cur = polys.back().front();
          polys.push_back({cur});
        }
        break;
    }
  }
  // Fewer than three points enclose no area. This also removes the lone start point left after a
  // Close that nothing was drawn from.
  std::erase_if(polys, [](const std::vector<Point>& p) { return p.size() < 3; });
  return polys;
}

bool Path::contains(Point p, FillRule rule) const {
  int winding = 0, crossings = 0;
  for (const auto& poly : flattened(0.01)) {
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Point a = poly[i], b = poly[(i + 1) % n];
      // Half-open in y so a vertex shared by two edges counts once.
      if ((a.y <= p.y) != (b.y <= p.y)) {
        // Where the edge meets the horizontal line through p; the test above rules out a zero
        // divisor. Only crossings to the right of p count. Inside two nested rectangles of the
        // same direction both counts are 2: inside by winding, outside by even-odd.
        const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x > p.x) {
          ++crossings;
          winding += (b.y > a.y) ? 1 : -1;
        }
      }
    }
  }
  return rule == FillRule::EvenOdd ? (crossings % 2) != 0 : winding != 0;
}

// Moving the control points is enough, because an affine map of a cubic is the cubic of the mapped
// points; nothing is flattened.
Path Path::transformed(const AffineTransform& t) const {
  Path out;
  for (const auto& e : elements_) {
    switch (e.type) {
      case ElementType::MoveTo: out.moveTo(t.apply(e.points[0])); break;
      case ElementType::LineTo: out.lineTo(t.apply(e.points[0])); break;
      case ElementType::CurveTo: out.curveTo(t.apply(e.points[0]), t.apply(e.points[1]), t.apply(e.points[2])); break;
      case ElementType::Close: out.close(); break;
    }
  }
  return out;
}

// With `replace` false the elements join the path cairo already holds, so several can be filled or
// clipped as one. Cairo applies the context's current matrix to the coordinates as they are added.
void Path::appendTo(cairo_t* cr, bool replace) const {
  if (replace) cairo_new_path(cr);
  for (const auto& e : elements_) {
    switch (e.type) {
      case ElementType::MoveTo: cairo_move_to(cr, e.points[0].x, e.points[0].y); break;
      case ElementType::LineTo: cairo_line_to(cr, e.points[0].x, e.points[0].y); break;
      case ElementType::CurveTo:
        cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
        break;
      case ElementType::Close: cairo_close_path(cr); break;
    }
  }
}

}  // namespace kit
