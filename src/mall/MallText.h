#pragma once

#include <cstdint>
#include <string>

#include "kit/graphics/AttributedString.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/Geometry.h"

// Texts the mall screens share: the struck market price and measuring a text the way the mall's
// layouts measure it (wrapped to a width, unlimited height).
namespace MallText {

// "￥%@ " with `price`, struck through with a single line in #999999, text in #999999.
kit::AttributedString struckPrice(const std::string& price);
// The size of `text` in `font` wrapped at `width` (0: one line), rounded up.
kit::Size measure(const std::string& text, const kit::Font& font, double width);
// A record text read by its leading integer (0 when there is none).
std::int64_t integer(const std::string& text);
// `value` floored to whole pixels of the main screen.
double floorToPixels(double value);

}  // namespace MallText
