/*
 * Draws the strip over a video thumbnail by hand: the dark ground first, then the duration, then
 * the icon, so that text and icon lie on top of the shading.
 */
#include "studio/KeshVideoTitleView.h"

#include <algorithm>
#include <string>

#include "kit/graphics/Context.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/graphics/Path.h"
#include "kit/graphics/TextLayout.h"

KeshVideoTitleView::KeshVideoTitleView(const kit::Rect& frame) : kit::Label(frame) {
  setFont(kit::Font::systemFont(12));
  setTextColor(kit::Color::white());
  setTextAlignment(kit::TextAlignment::Right);
  setBackgroundColor(kit::Color::clear());
}

void KeshVideoTitleView::draw(kit::Context& context, const kit::Rect&) {
  const kit::Rect b = bounds();
  // At height 20 the gradient runs from clear at 0 to 0.8 black at 15, and a flat 0.8 fill covers
  // 15 to 20, so the two meet without a visible edge.
  const double knee = b.height() * 0.75;
  context.fillLinearGradient(kit::Path::rect({0, 0, b.width(), knee}), {0, 0}, kit::Color(0, 0, 0, 0), {0, knee},
                             kit::Color(0, 0, 0, 0.8));
  context.fillRect({0, knee, b.width(), b.height() - knee}, kit::Color(0, 0, 0, 0.8));

  kit::TextLayout layout(text(), font(), textColor());
  layout.setMaxWidth(78);
  layout.setNumberOfLines(1);
  layout.setLineBreakMode(kit::LineBreakMode::TruncateTail);
  const kit::Size size = layout.size();
  // The position is computed here, 2 points from the right edge and centred vertically.
  context.drawText(layout, {b.width() - size.width - 2, (b.height() - size.height) / 2});

  // When the icon image is not found, the strip keeps its shading and text.
  if (auto icon = kit::NamedImage::named(std::string(kit::NamedImage::kAssetPickerImages) + "/AssetsPickerVideo@2x.png")) {
    const kit::Size s = icon->size();
    context.drawImage(icon, {2, (b.height() - s.height) / 2, s.width, s.height});
  }
}
