/*
 * Shows a row of bar button items through their custom views: replacing the items swaps the
 * subviews at once, and positions follow in the next layout pass.
 */
#include "kit/ui/Toolbar.h"

#include "kit/ui/BarButtonItem.h"
#include "kit/graphics/Color.h"

namespace kit {

Toolbar::Toolbar(Rect frame) : View(frame) { setBackgroundColor(Color(0.97, 0.97, 0.97, 1)); }

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
  // The old views leave first, so a view present in both lists is added back afterwards.
  for (const auto& item : items_) {
    if (item && item->customView()) item->customView()->removeFromSuperview();
  }
  items_ = std::move(items);
  for (const auto& item : items_) {
    if (item && item->customView()) addSubview(item->customView());
  }
  setNeedsLayout();
}

void Toolbar::layoutSubviews() {
  View::layoutSubviews();
  // Views 30 wide around a fixed space of 20 start at x = 8 and x = 66.
  double x = kItemGap;
  for (const auto& item : items_) {
    if (!item) continue;
    if (item->isFixedSpace()) {
      x += item->width();
      continue;
    }
    const auto& view = item->customView();
    if (!view) continue;
    const Size size = view->frame().size;
    view->setFrame(Rect(x, (bounds().height() - size.height) / 2, size.width, size.height));
    x += size.width + kItemGap;
  }
}

}  // namespace kit
