#pragma once

#include <optional>

#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"
#include "kit/ui/View.h"

// A thin dashed line (1 point on, 1 point off) along the view's top edge, light grey unless given
// a colour. The line runs from x = left - 10 to x = left + right - 20 in the view's coordinates,
// where left and right are the frame's edges in the superview. Main thread only.
class MCImaginaryLine : public kit::View {
 public:
  using View::View;

  // The grey used when no colour is set: 0.8 held in single precision, as the design tools give it.
  static kit::Color defaultLineColor();

  const std::optional<kit::Color>& lineColor() const { return lineColor_; }
  // Stores the colour and asks for a redraw.
  void setLineColor(std::optional<kit::Color> color);
  // Kept for callers; the drawing does not use them.
  kit::Point startPoint() const { return startPoint_; }
  void setStartPoint(kit::Point point) { startPoint_ = point; }
  kit::Point endPoint() const { return endPoint_; }
  void setEndPoint(kit::Point point) { endPoint_ = point; }

  void draw(kit::Context& context, const kit::Rect& rect) override;

 private:
  std::optional<kit::Color> lineColor_;
  kit::Point startPoint_;
  kit::Point endPoint_;
};
