/*
 * Measures a label's text by laying it out afresh with TextLayout, so the label itself is neither
 * resized nor changed.
 */
#include "ui/categories/UILabel+StringSize.h"

#include <algorithm>

#include "kit/graphics/TextLayout.h"

namespace StringSize {

kit::Size boundingRectWithSize(const kit::Label& label, kit::Size maxSize) {
  kit::TextLayout layout(label.text(), label.font());
  layout.setLineBreakMode(kit::LineBreakMode::WordWrap);
  // Negative limits are raised to 0, which means unlimited.
  layout.setMaxWidth(std::max(maxSize.width, 0.0));
  layout.setMaxHeight(std::max(maxSize.height, 0.0));
  return layout.size();
}

kit::Size boundingRectWithFont(const kit::Label& label, const kit::Font& font) {
  kit::TextLayout layout(label.text(), font);
  layout.setLineBreakMode(kit::LineBreakMode::TruncateTail);
  return layout.size();
}

}  // namespace StringSize
