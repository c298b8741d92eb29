/*
 * Draws a thin grey arrow pointing down, in proportion to the view's bounds, and takes no touches.
 */
#include "kit/ui/RefreshArrowView.h"

#include "kit/graphics/Context.h"

namespace kit {

RefreshArrowView::RefreshArrowView() : View(Rect(0, 0, 15, 40)) { setUserInteractionEnabled(false); }

void RefreshArrowView::draw(Context& context, const Rect&) {
  const Rect b = bounds();
  // At 15 by 40 the shaft runs from y 8 to 32, and the head's strokes start at y 26, 6 points
  // either side.
  const double cx = b.width() / 2, top = b.height() * 0.2, bottom = b.height() * 0.8;
  const Color color = Color{0.59, 0.59, 0.59, 1};
  Path shaft;
  shaft.moveTo({cx, top});
  shaft.lineTo({cx, bottom});
  Path head;
  head.moveTo({cx - b.width() * 0.4, bottom - b.width() * 0.4});
  head.lineTo({cx, bottom});
  head.lineTo({cx + b.width() * 0.4, bottom - b.width() * 0.4});
  context.strokePath(shaft, color, 1.5);
  context.strokePath(head, color, 1.5);
}

}  // namespace kit
