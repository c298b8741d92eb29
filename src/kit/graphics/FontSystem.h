#pragma once

// Internal to kit/graphics: the Pango objects text layout runs on.

#include <pango/pangocairo.h>

#include <string>

#include "kit/graphics/Font.h"

namespace kit::fontsystem {

// The calling thread's Pango context on the bundled font set: unhinted metrics, unrounded glyph
// positions, so sizes do not depend on the drawing scale.
PangoContext* threadContext();

// A new font description for `font` (the caller frees it).
PangoFontDescription* describe(const Font& font);

}  // namespace kit::fontsystem
