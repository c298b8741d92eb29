/*
 * Reads numbers out of template texts and turns them into rectangles, points and window paths in
 * screen points. Every layout number passes through leadingNumber(), which refuses extreme values
 * before narrowing to float; the mapping functions then scale it by the screen's width or the
 * area's height. cellShape() builds on these and falls back to the whole cell when a triangle or
 * circle cannot be read, collecting the messages for the user instead of showing them itself.
 */
#include "studio/TemplateSpace.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <limits>

#include "kit/foundation/Log.h"
#include "kit/foundation/Value.h"
#include "ui/categories/NSString+MTDLib.h"

namespace TemplateReading {

std::int64_t leadingInteger(std::string_view text) { return kit::intValue(text); }

std::int32_t leadingInteger32(std::string_view text) {
  using Limits = std::numeric_limits<std::int32_t>;
  // Clamped before the cast, which would otherwise wrap: "3000000000" becomes 2147483647.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(kit::intValue(text), Limits::min(), Limits::max()));
}

bool isWithinReach(double value) {
  // Sizes, positions and font sizes all live in the template's space; ten times its larger side
  // either way is far beyond any layout, yet small enough that no product overflows a float.
  constexpr double kReach = 10 * TemplateSpace::kHeight;
  // The limit is 14900 on either side, itself included; the finite test refuses NaN and
  // infinities.
  return std::isfinite(value) && std::fabs(value) <= kReach;
}

double withinReach(double value) {
  if (isWithinReach(value)) return value;
  kit::Log::line("template: the number " + std::to_string(value) + " is beyond any composition, read as 0");
  return 0;
}

// The range is checked while the value is still a double, since narrowing something like 1e300
// first would already be out of a float's range.
float leadingNumber(std::string_view text) { return static_cast<float>(withinReach(kit::doubleValue(text))); }

}  // namespace TemplateReading

namespace {

std::vector<std::string> splitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Empty parts are kept: "5," gives "5" and "", and an empty text gives one empty part. The
  // result therefore has at least one element, which mapPoint() relies on.
  while (true) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

bool isPointShaped(const std::string& text) {
  const auto parts = splitAtCommas(text);
  if (parts.size() != 2) return false;
  return MTDLib::isPureFloat(parts[0]) && MTDLib::isPureFloat(parts[1]);
}

bool isPointWithinReach(const std::string& text) {
  const auto parts = splitAtCommas(text);
  return std::all_of(parts.begin(), parts.end(),
                     [](const std::string& part) { return TemplateReading::isWithinReach(kit::doubleValue(std::string_view(part))); });
}

// Starts at (0, 0) because the path is in the cell's own coordinates, not the composition's.
kit::Path rectanglePath(kit::Size size) {
  kit::Path path;
  path.moveTo({0, 0});
  path.lineTo({size.width, 0});
  path.lineTo({size.width, size.height});
  path.lineTo({0, size.height});
  return path;
}

}  // namespace

TemplateSpace::TemplateSpace(double screenWidth, float scaleY)
    : width_(screenWidth), areaHeight_(kAreaDesignHeight * scaleY) {}

kit::Rect TemplateSpace::mapRect(std::string_view x, std::string_view y, std::string_view width,
                                 std::string_view height) const {
  using TemplateReading::leadingNumber;
  double w = mapX(leadingNumber(width));
  double h = mapY(leadingNumber(height));
  // An unreadable or refused text also reads as 0 and so gets the full size. On a 414 point screen
  // with scaleY 1, "621" by "745" maps to 207 by 225, while "0" by "0" becomes 414 by about
  // 496.67.
  if (w == 0) w = width_;
  if (h == 0) h = width_ * kHeight / kWidth;
  return {mapX(leadingNumber(x)), mapY(leadingNumber(y)), w, h};
}

bool TemplateSpace::isPointText(const std::string& text) {
  return isPointShaped(text) && isPointWithinReach(text);
}

kit::Point TemplateSpace::mapPoint(const std::string& text) const {
  const auto parts = splitAtCommas(text);
  const float x = TemplateReading::leadingNumber(parts[0]);
  // Does no checking of its own: a text without a comma gets y = 0. Callers that must reject such
  // texts test them first.
  const float y = parts.size() > 1 ? TemplateReading::leadingNumber(parts[1]) : 0.f;
  return {mapX(x), mapY(y)};
}

std::optional<kit::Path> TemplateSpace::pathThroughPoints(const std::vector<std::string>& texts,
                                                          std::vector<std::string>& messages) const {
  kit::Path path;
  bool first = true;
  for (const auto& text : texts) {
    if (!isPointText(text)) {
      // One bad text discards the whole path, including the points already added. An empty list is
      // no failure and returns an empty path.
      messages.emplace_back(kNotAPointMessage);
      return std::nullopt;
    }
    if (first)
      path.moveTo(mapPoint(text));
    else
      path.lineTo(mapPoint(text));
    first = false;
  }
  return path;
}

double TemplateSpace::circleRadius(const ShapeFields& fields) const {
  const float radius = TemplateReading::leadingNumber(fields.radius);
  // On a 414 point screen a radius of "30" gives 10 points. With a radius of 0 or less, a centre
  // of "300,400" gives 300, taken as points without scaling.
  if (radius > 0) return mapX(radius);
  return TemplateReading::leadingNumber(fields.centre);
}

TemplateSpace::Shape TemplateSpace::cellShape(const ShapeFields& fields, kit::Size cellSize) const {
  Shape shape;
  // A kind text without a leading number reads as 0 and is therefore a rectangle; a number such as
  // 3 matches no case and leaves the path unset.
  switch (TemplateReading::leadingInteger(fields.kind)) {
    case static_cast<int>(ShapeKind::Rectangle):
      shape.path = rectanglePath(cellSize);
      break;
    case static_cast<int>(ShapeKind::Triangle):
      shape.path = pathThroughPoints({fields.corner1, fields.corner2, fields.corner3}, shape.messages);
      if (!shape.path) shape.path = rectanglePath(cellSize);
      break;
    case static_cast<int>(ShapeKind::Circle):
      // Shape and reach are tested apart because they end differently: "621" has no second part
      // and quietly becomes the whole cell, while "0,300" or "99999,10" does so with a message.
      if (!isPointShaped(fields.centre)) {
        shape.path = rectanglePath(cellSize);
      } else if (!isPointWithinReach(fields.centre) || TemplateReading::leadingNumber(fields.centre) == 0) {
        shape.messages.emplace_back(kBadCircleMessage);
        shape.path = rectanglePath(cellSize);
      } else {
        kit::Path circle;
        // The centre is scaled separately in x and y but the radius only once, so the window stays
        // round where the mapping is uneven. The end angle of 6.28 stops just short of a full
        // turn, and filling closes the gap.
        circle.arc(mapPoint(fields.centre), circleRadius(fields), 0, 6.28, true);
        shape.path = circle;
      }
      break;
    default:
      break;
  }
  return shape;
}
