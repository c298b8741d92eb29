/*
 * Formats and measures text for the mall's layouts and snaps lengths to the pixel grid, keeping no
 * state between calls.
 */
#include "mall/MallText.h"

#include <cmath>

#include "kit/foundation/Value.h"
#include "kit/graphics/TextLayout.h"
#include "kit/ui/Screen.h"
#include "ui/categories/UIColor+Help.h"

namespace MallText {

kit::AttributedString struckPrice(const std::string& price) {
  const kit::Color grey = Help::colorWithHexString("999999");
  return kit::AttributedString("￥" + price + " ").addColor(grey).addStrikethrough(grey);
}

kit::Size measure(const std::string& text, const kit::Font& font, double width) {
  const kit::Size size = kit::TextLayout::measure(text, font, width);
  return {std::ceil(size.width), std::ceil(size.height)};
}

std::int64_t integer(const std::string& text) { return kit::intValue(std::string_view(text)); }

// At a scale of 2, 10.7 becomes 21.4 pixels, floors to 21 and returns 10.5. Without a positive
// scale it floors to whole points, which avoids dividing by zero.
double floorToPixels(double value) {
  const double scale = kit::Screen::main().scale();
  return scale > 0 ? std::floor(value * scale) / scale : std::floor(value);
}

}  // namespace MallText
