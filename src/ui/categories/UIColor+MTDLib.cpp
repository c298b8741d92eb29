#include "ui/categories/UIColor+MTDLib.h"

#include <cstdint>
#include <string_view>

#include "kit/foundation/Text.h"

namespace MTDLib {

namespace {

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;  // the text is upper case by now
}

// The pair's leading hex digits as a number (0 when it starts with something else).
float pairValue(std::u16string_view pair) {
  std::uint32_t value = 0;
  for (char16_t c : pair) {
    const int digit = hexValue(c);
    if (digit < 0) break;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return static_cast<float>(value);
}

}  // namespace

kit::Color colorWithHexString(const std::string& text, double alpha) {
  // Lengths count UTF-16 units, as the server's texts were measured where they were written.
  std::u16string s = kit::text::toUtf16(kit::text::trim(text));
  for (char16_t& c : s) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  if (s.size() < 6) return kit::Color::clear();
  std::u16string_view rest = s;
  if (rest.starts_with(u"0X")) rest.remove_prefix(2);
  if (rest.starts_with(u"#")) rest.remove_prefix(1);
  if (rest.size() != 6) return kit::Color::clear();
  const float r = pairValue(rest.substr(0, 2)) / 255.0f;
  const float g = pairValue(rest.substr(2, 2)) / 255.0f;
  const float b = pairValue(rest.substr(4, 2)) / 255.0f;
  return {r, g, b, alpha};
}

}  // namespace MTDLib
