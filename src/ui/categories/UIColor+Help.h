#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "kit/graphics/Color.h"

namespace Help {

// Raised for a hex colour text of a length other than 3, 4, 6 or 8 digits; what() is the reason.
class InvalidColorValue : public std::invalid_argument {
 public:
  explicit InvalidColorValue(const std::string& value);
  static constexpr const char* name() { return "Invalid color value"; }
};

// Every "#" removed, then by length: RGB, ARGB (alpha first), RRGGBB or AARRGGBB; the three- and
// four-digit forms double each digit. Throws InvalidColorValue for any other length. Meant for
// literal colours; texts from outside go through MTDLib::colorWithHexString.
kit::Color colorWithHexString(const std::string& text);

// The characters [start, start + length) of the text (UTF-16 positions) read as a hex number and
// divided by 255; a single character is doubled first ("F" reads as "FF"). Reading stops at the
// first character that is not a hex digit; no digits read as 0, and the part of the range past
// the end of the text is left out.
double colorComponentFrom(const std::string& text, std::size_t start, std::size_t length);

// Red from bits 16-23, green 8-15, blue 0-7.
kit::Color colorWithHex(std::uint32_t hex, double alpha);
kit::Color colorWithHex(std::uint32_t hex);

// "#" and the red, green and blue components times 255, cut to integers, each in lowercase hex
// without leading zeros: opaque red is "#ff00", not "#ff0000".
std::string hexFromUIColor(const kit::Color& color);

}  // namespace Help
