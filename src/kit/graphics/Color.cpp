/*
 * Converts colours between doubles in 0..1, hex text and packed 32-bit pixels. Text comes in
 * through parseHex, which fromHex wraps with a fallback; hexString and the 8-bit getters share one
 * clamp-and-round helper on the way out. The pixel conversions multiply and divide by alpha, so a
 * round trip is only as exact as 8 bits allow.
 */
#include "kit/graphics/Color.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace kit {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Clamping first keeps out-of-range components within two hex digits; 0.5 gives 127.5, which
// rounds to 128.
int to8(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

std::optional<Color> Color::parseHex(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  } else if (!text.empty() && text[0] == '#') {
    text.remove_prefix(1);
  }
  int digits[8];
  // The length is checked before the loop because `digits` has room for 8.
  if (text.size() != 3 && text.size() != 6 && text.size() != 8) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    digits[i] = hexDigit(text[i]);
    if (digits[i] < 0) return std::nullopt;
  }
  // Multiplying by 17 (0x11) doubles a digit: "8" gives 136, which is 0x88.
  if (text.size() == 3) {
    return Color::fromRGBA8(digits[0] * 17, digits[1] * 17, digits[2] * 17);
  }
  auto pair = [&](int i) { return digits[2 * i] * 16 + digits[2 * i + 1]; };
  return Color::fromRGBA8(pair(0), pair(1), pair(2), text.size() == 8 ? pair(3) : 255);
}

Color Color::fromHex(std::string_view text, Color fallback) { return parseHex(text).value_or(fallback); }

std::string Color::hexString() const {
  char buf[16];
  if (alpha8() == 255) {
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", red8(), green8(), blue8());
  } else {
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", red8(), green8(), blue8(), alpha8());
  }
  return buf;
}

int Color::red8() const { return to8(r); }
int Color::green8() const { return to8(g); }
int Color::blue8() const { return to8(b); }
int Color::alpha8() const { return to8(a); }

std::uint32_t Color::premultipliedARGB() const {
  const double alpha = std::clamp(a, 0.0, 1.0);
  // Rounds once, after multiplying by the unrounded alpha, so no channel exceeds the alpha byte.
  auto pm = [&](double c) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * alpha * 255.0));
  };
  return (static_cast<std::uint32_t>(alpha8()) << 24) | (pm(r) << 16) | (pm(g) << 8) | pm(b);
}

Color Color::fromPremultipliedARGB(std::uint32_t pixel) {
  const int a8 = static_cast<int>(pixel >> 24);
  if (a8 == 0) return clear();
  auto un = [&](int shift) {
    const int c = static_cast<int>((pixel >> shift) & 0xff);
    // A channel above its alpha would divide to more than 1, hence the cap; 64 under alpha 128
    // gives 0.5.
    return std::min(1.0, c / static_cast<double>(a8));
  };
  return {un(16), un(8), un(0), a8 / 255.0};
}

}  // namespace kit
