/*
 * Converts colours between text, packed integers and kit::Color. Text is first turned into UTF-16,
 * so that positions and lengths count UTF-16 units, and its pieces then pass through component,
 * which reads them with leadingHex and scales them by 255. Packed integers are split by shifting
 * instead, and hexFromUIColor goes the other way and leaves alpha out. Nothing is shared between
 * calls.
 */
#include "ui/categories/UIColor+Help.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "kit/foundation/Text.h"

namespace Help {

namespace {

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The leading hex digits as a number; a value too large for 32 bits stays at the largest one.
std::uint32_t leadingHex(std::u16string_view digits) {
  // 64 bits hold the 32-bit maximum times 16 plus a digit, so the product cannot wrap before
  // std::min cuts it.
  std::uint64_t value = 0;
  for (char16_t c : digits) {
    const int digit = hexValue(c);
    if (digit < 0) break;
    value = std::min<std::uint64_t>(value * 16 + static_cast<std::uint64_t>(digit),
                                    std::numeric_limits<std::uint32_t>::max());
  }
  return static_cast<std::uint32_t>(value);
}

double component(std::u16string_view text, std::size_t start, std::size_t length) {
  // substr throws for a start beyond the end, so such a range must be answered with 0 first.
  if (start >= text.size()) return 0;
  std::u16string part(text.substr(start, length));
  // Doubling makes a short digit span the whole range: "F" gives 255 / 255 = 1, and "8" gives 0x88
  // = 136, about 0.533.
  if (part.size() == 1) part += part;
  return leadingHex(part) / 255.0;
}

// A component times 255, cut to an integer; out-of-range components are held to 0..255.
unsigned byteOf(double c) { return static_cast<unsigned>(std::clamp(c, 0.0, 1.0) * 255.0); }

}  // namespace

InvalidColorValue::InvalidColorValue(const std::string& value)
    : std::invalid_argument("Color value " + value +
                            " is invalid.  It should be a hex value of the form #RBG, #ARGB, #RRGGBB, or #AARRGGBB") {}

kit::Color colorWithHexString(const std::string& text) {
  std::u16string s;
  for (char16_t c : kit::text::toUtf16(text)) {
    if (c == u'#') continue;
    s += (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
  }
  // Only the length is checked: a non-hex pair such as "GG" does not throw but reads as 0. "#F80"
  // gives red 1, green 136 / 255 and blue 0.
  switch (s.size()) {
    case 3: return {component(s, 0, 1), component(s, 1, 1), component(s, 2, 1), 1.0};
    case 4: return {component(s, 1, 1), component(s, 2, 1), component(s, 3, 1), component(s, 0, 1)};
    case 6: return {component(s, 0, 2), component(s, 2, 2), component(s, 4, 2), 1.0};
    case 8: return {component(s, 2, 2), component(s, 4, 2), component(s, 6, 2), component(s, 0, 2)};
    default: throw InvalidColorValue(text);
  }
}

double colorComponentFrom(const std::string& text, std::size_t start, std::size_t length) {
  return component(kit::text::toUtf16(text), start, length);
}

kit::Color colorWithHex(std::uint32_t hex, double alpha) {
  return {((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0, alpha};
}

kit::Color colorWithHex(std::uint32_t hex) { return colorWithHex(hex, 1.0); }

std::string hexFromUIColor(const kit::Color& color) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "#%x%x%x", byteOf(color.r), byteOf(color.g), byteOf(color.b));
  return buf;
}

}  // namespace Help
