#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/graphics/Geometry.h"
#include "kit/graphics/Path.h"

// Numbers read out of a template's texts: the leading integer or leading decimal number, 0 when
// the text starts with neither ("1.9" is 1 as an integer, 1.9 as a number).
namespace TemplateReading {
std::int64_t leadingInteger(std::string_view text);
// The same, saturated into 32 bits (the flags read the way a plain int reads them).
std::int32_t leadingInteger32(std::string_view text);
// Single precision, as the layout keeps it. A number no composition has room for (not finite, or
// beyond ten times the template's size either way) is refused like an unreadable text: it reads
// as 0, with a log line.
float leadingNumber(std::string_view text);
// The same refusal for a number read by other means.
double withinReach(double value);
bool isWithinReach(double value);
}  // namespace TemplateReading

// The template's 1242 x 1490 space mapped onto the composer's composition area: W wide (the
// screen's width) and 450 design points high scaled by the vertical layout factor. The mapping is
// not uniform: on a screen whose aspect is not the design's a template square turns oblong.
class TemplateSpace {
 public:
  static constexpr double kWidth = 1242;
  static constexpr double kHeight = 1490;
  static constexpr float kAreaDesignHeight = 450;

  enum class ShapeKind { Rectangle = 0, Triangle = 1, Circle = 2 };

  // What a cell's window came out as, with the messages the user is shown on the way.
  struct Shape {
    std::optional<kit::Path> path;  // none: a kind the layout does not know; the cell shows nothing
    std::vector<std::string> messages;
  };

  // The shape fields of one cell, as texts of the template.
  struct ShapeFields {
    std::string kind;
    std::string corner1, corner2, corner3;
    std::string centre;
    std::string radius;
  };

  static constexpr const char* kNotAPointMessage = "传入数据不是点坐标！";
  static constexpr const char* kBadCircleMessage = "服务器圆形信息传入错误";

  TemplateSpace(double screenWidth, float scaleY);

  double screenWidth() const { return width_; }
  // 450 sY, worked out in single precision.
  float areaHeight() const { return areaHeight_; }

  double mapX(double value) const { return value * width_ / kWidth; }
  // The product in single precision, the division in double.
  double mapY(float value) const { return static_cast<double>(value * areaHeight_) / kHeight; }

  // A cell's rectangle from its four texts. A width of 0 becomes W, a height of 0 the height the
  // whole template has at the screen's width (W x 1490 / 1242).
  kit::Rect mapRect(std::string_view x, std::string_view y, std::string_view width, std::string_view height) const;

  // "x,y": exactly two parts split at ",", each passing the composer's digit test (a sign or a
  // third part makes no point; blanks at the ends of a part are tolerated) and within reach.
  static bool isPointText(const std::string& text);
  kit::Point mapPoint(const std::string& text) const;

  // Through the mapped points in order (open; filling closes it). None, with the message, at the
  // first text that is no point.
  std::optional<kit::Path> pathThroughPoints(const std::vector<std::string>& texts, std::vector<std::string>& messages) const;

  // The window of a cell of `cellSize`: the whole cell, a triangle, a circle, or none.
  Shape cellShape(const ShapeFields& fields, kit::Size cellSize) const;

  // The circle's radius in points: the template's radius scaled like a width when it has one,
  // else the centre's own leading number.
  double circleRadius(const ShapeFields& fields) const;

 private:
  double width_;
  float areaHeight_;
};
