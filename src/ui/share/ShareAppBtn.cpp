/*
 * Builds a share button from an icon and a grey label, both left empty for the owner to fill in.
 */
#include "ui/share/ShareAppBtn.h"

#include "kit/graphics/Font.h"
#include "ui/categories/UIColor+Help.h"

ShareAppBtn::ShareAppBtn(const kit::Rect& frame) : kit::Button(frame, kit::ButtonType::Custom) { initSubView(); }

void ShareAppBtn::initSubView() {
  const double w = frame().width(), h = frame().height();
  // Centres the icon across the button: a width of 105 leaves (105 - 30) / 2 = 37.5 on either
  // side.
  imgView_ = std::make_shared<kit::ImageView>(kit::Rect((w - kIconSide) / 2, 0, kIconSide, kIconSide));
  addSubview(imgView_);

  labTitle_ = std::make_shared<kit::Label>(kit::Rect(0, kLabelTop, w, h - kIconSide));
  labTitle_->setFont(kit::Font::systemFont(kLabelFontSize));
  labTitle_->setTextAlignment(kit::TextAlignment::Center);
  labTitle_->setTextColor(Help::colorWithHexString("999999"));
  addSubview(labTitle_);
}
