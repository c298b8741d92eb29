#pragma once

#include <optional>

#include "kit/graphics/Geometry.h"
#include "kit/graphics/TextLayout.h"

namespace kit {

// The text a view draws, laid out as it draws it: what the screen checker reads to find text a
// person cannot read whole, cannot tell from what lies behind it, or sees drawn over other text.
struct DrawnText {
  TextLayout layout;          // with the colour it is drawn in
  Point origin;               // the layout box's top-left corner, in the view's bounds coordinates
  std::optional<Rect> area;   // where the view itself cuts its text off (bounds coordinates), if it does
  bool placeholder = false;   // the faint hint an empty field shows
  bool scrolls = false;       // the view scrolls its text: lines it moves past its edges are not cut
};

// A view that draws text of its own (not through a label inside it). Main thread only.
class DrawsText {
 public:
  virtual ~DrawsText() = default;
  // Nothing when it shows no text now.
  virtual std::optional<DrawnText> drawnText() const = 0;
};

}  // namespace kit
