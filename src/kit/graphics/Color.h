#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// A straight (not premultiplied) sRGB colour, every component in 0..1.
struct Color {
  double r = 0, g = 0, b = 0, a = 1;

  constexpr Color() = default;
  constexpr Color(double red, double green, double blue, double alpha = 1) : r(red), g(green), b(blue), a(alpha) {}
  friend bool operator==(const Color&, const Color&) = default;

  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color gray() { return {0.5, 0.5, 0.5, 1}; }
  static constexpr Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
  static constexpr Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
  static constexpr Color yellow() { return {1, 1, 0, 1}; }
  static constexpr Color orange() { return {1, 0.5, 0, 1}; }
  static Color fromRGBA8(int r8, int g8, int b8, int a8 = 255) {
    return {r8 / 255.0, g8 / 255.0, b8 / 255.0, a8 / 255.0};
  }
  // 0xRRGGBB.
  static Color fromRGB(unsigned rgb, double alpha = 1) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
  }

  // "RGB", "RRGGBB" or "RRGGBBAA" (alpha last), optionally behind "#" or "0x", surrounding blanks
  // ignored, either case. Anything else gives nothing.
  static std::optional<Color> parseHex(std::string_view text);
  // As parseHex, with `fallback` (the clear colour unless given) for text that is not a colour.
  static Color fromHex(std::string_view text, Color fallback = clear());
  // "#rrggbb", or "#rrggbbaa" when not opaque; components rounded to the nearest 8-bit value.
  std::string hexString() const;

  Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
  bool isOpaque() const { return a >= 1; }
  bool isClear() const { return a <= 0; }
  // Each component rounded to 0..255.
  int red8() const;
  int green8() const;
  int blue8() const;
  int alpha8() const;
  // Premultiplied ARGB32 pixel value (cairo's CAIRO_FORMAT_ARGB32 word).
  std::uint32_t premultipliedARGB() const;
  // The inverse of premultipliedARGB.
  static Color fromPremultipliedARGB(std::uint32_t pixel);
};

}  // namespace kit
