#pragma once

#include <string>

#include "kit/graphics/Color.h"

namespace MTDLib {

// The colour of a six-digit hex text ("ff0000", "#FF0000", "0xff0000", blanks around it allowed)
// with the given alpha. Anything else gives the clear colour: a malformed colour from the server
// draws invisible text instead of stopping the screen. Components are the pairs read as hex and
// divided by 255 in single precision; a pair that does not start with a hex digit reads as its
// leading hex digits (0 when there are none).
kit::Color colorWithHexString(const std::string& text, double alpha);

}  // namespace MTDLib
