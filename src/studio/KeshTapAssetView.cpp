/*
 * Paints the state of one thumbnail as a tint and a check mark, and turns a finished touch into a
 * delegate call. Disabled wins over selected, and since setDisabled() resets the tint without
 * touching the mark, callers set disabled first and selected second.
 */
#include "studio/KeshTapAssetView.h"

#include <string>

#include "kit/foundation/SystemVersion.h"
#include "kit/graphics/NamedImage.h"

kit::Color KeshTapAssetView::selectedColor() { return kit::Color(1, 1, 1, 0.3); }
kit::Color KeshTapAssetView::disabledColor() { return kit::Color(1, 1, 1, 0.9); }

kit::ImagePtr KeshTapAssetView::checkedIcon() {
  // Looked up on the first call and then shared by all thumbnails, so the version test runs once.
  static const kit::ImagePtr icon = [] {
    const std::string name =
        kit::SystemVersion::compare(kit::SystemVersion::current(), "7.0") < 0 ? "AssetsPickerChecked~iOS6" : "AssetsPickerChecked";
    return kit::NamedImage::named(std::string(kit::NamedImage::kAssetPickerImages) + "/" + name + "@2x.png");
  }();
  return icon;
}

KeshTapAssetView::KeshTapAssetView(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(kit::Color::clear());
  selectView_ = std::make_shared<kit::ImageView>(kit::Rect());
  addSubview(selectView_);
  setUserInteractionEnabled(true);
}

void KeshTapAssetView::setDisabled(bool disabled) {
  disabled_ = disabled;
  setBackgroundColor(disabled ? disabledColor() : kit::Color::clear());
}

void KeshTapAssetView::setSelected(bool selected) {
  // A disabled layer drops the selection and the mark, even when asked to select.
  if (disabled_) {
    selected_ = false;
    setBackgroundColor(disabledColor());
    selectView_->setImage(nullptr);
    return;
  }
  selected_ = selected;
  setBackgroundColor(selected ? selectedColor() : kit::Color::clear());
  const kit::ImagePtr icon = selected ? checkedIcon() : nullptr;
  selectView_->setImage(icon);
  if (icon) {
    const kit::Size size = icon->size();
    // Puts the icon at its own size in the bottom right corner: a 20-point icon in a 78-point
    // layer starts at 58, 58.
    selectView_->setFrame({bounds().width() - size.width, bounds().height() - size.height, size.width, size.height});
  }
}

void KeshTapAssetView::touchesEnded(const kit::TouchList&, const kit::Event&) {
  if (auto delegate = delegate_.lock()) delegate->touchSelect(true);
}
