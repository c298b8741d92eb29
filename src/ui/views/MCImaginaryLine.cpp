#include "ui/views/MCImaginaryLine.h"

#include "kit/graphics/Context.h"
#include "kit/graphics/Path.h"

kit::Color MCImaginaryLine::defaultLineColor() {
  constexpr float kGrey = 0.8f;
  return kit::Color(kGrey, kGrey, kGrey, 1.0);
}

void MCImaginaryLine::setLineColor(std::optional<kit::Color> color) {
  lineColor_ = color;
  setNeedsDisplay();
}

void MCImaginaryLine::draw(kit::Context& context, const kit::Rect& /*rect*/) {
  // The whole line is drawn afresh each time, so a new colour replaces the old line.
  const kit::Rect f = frame();
  kit::Path path;
  path.moveTo({f.x() - 10, 0});
  path.lineTo({f.x() + f.maxX() - 20, 0});
  context.strokePath(path, lineColor_.value_or(defaultLineColor()), 1, {1, 1});
}
