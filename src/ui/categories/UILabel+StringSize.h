#pragma once

#include "kit/graphics/Font.h"
#include "kit/graphics/Geometry.h"
#include "kit/ui/Label.h"

// Measuring a label's text for layouts made in code (captions, detail pages).
namespace StringSize {

// The size the label's text takes in the label's font, wrapped at word boundaries to
// `maxSize.width` and cut at `maxSize.height` (0 leaves that side unlimited).
kit::Size boundingRectWithSize(const kit::Label& label, kit::Size maxSize);

// The size of the label's text in `font` with no width or height limit: as wide as its longest
// line, as high as all its lines.
kit::Size boundingRectWithFont(const kit::Label& label, const kit::Font& font);

}  // namespace StringSize
