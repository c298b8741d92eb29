/*
 * Covers a view with a dimmed overlay holding a card: a picture, a short text and a round close
 * button. viewFromNib builds the overlay, setAdDic fills it from a record, and showInView adds it
 * and fades it in. Tapping the picture passes the stored link to the delegate and leaves the
 * overlay in place, while the close button fades it out and then removes it.
 */
#include "ui/views/ADView.h"

#include <cmath>

#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Nib.h"
#include "kit/ui/WebImage.h"

namespace {

constexpr const char* kPlaceholder = "image_holder5";
// The stock nib's card: width share of the overlay, picture aspect, text band and close control.
constexpr double kCardWidthShare = 0.8;
constexpr double kPictureAspect = 4.0 / 3.0;  // height over width
constexpr double kCardInset = 8;
constexpr double kTextHeight = 44;
constexpr double kCloseSide = 32;

}  // namespace

std::shared_ptr<ADView> ADView::viewFromNib() {
  if (!kit::Nib::hasNib(kNibName)) kit::Nib::registerNib(kNibName, &ADView::makeFromStockNib);
  return kit::Nib::instantiateAs<ADView>(kNibName);
}

std::shared_ptr<kit::View> ADView::makeFromStockNib() {
  auto overlay = std::make_shared<ADView>();
  overlay->setBackgroundColor(kit::Color(0, 0, 0, 0.5));

  auto background = std::make_shared<kit::ImageView>();
  background->setBackgroundColor(kit::Color::white());
  overlay->addSubview(background);
  overlay->adBg_ = background;

  overlay->adImage_ = std::make_shared<kit::ImageView>();
  overlay->adImage_->setContentMode(kit::ContentMode::AspectFill);
  overlay->addSubview(overlay->adImage_);

  overlay->adText_ = std::make_shared<kit::Label>();
  overlay->adText_->setFont(kit::Font::systemFont(14));
  overlay->adText_->setTextColor(kit::Color::fromHex("666666"));
  overlay->adText_->setTextAlignment(kit::TextAlignment::Center);
  overlay->adText_->setNumberOfLines(2);
  overlay->addSubview(overlay->adText_);

  // The overlay owns its buttons and they own their handlers, so a strong capture here would keep
  // the overlay alive for good. Both handlers lock the weak reference and do nothing once the
  // overlay is gone.
  std::weak_ptr<ADView> weak = overlay;
  overlay->adButton_ = std::make_shared<kit::Button>(kit::ButtonType::Custom);
  overlay->adButton_->addTarget(
      [weak](kit::Control& sender) {
        if (auto self = weak.lock()) self->adDetail(&sender);
      },
      kit::ControlEvents::TouchUpInside);
  // Added after the picture and given the same frame in layoutSubviews, this button without title
  // or colour lies on top and takes the picture's taps.
  overlay->addSubview(overlay->adButton_);

  overlay->closeButton_ = std::make_shared<kit::Button>(kit::ButtonType::Custom);
  overlay->closeButton_->setTitle("×");
  overlay->closeButton_->setTitleColor(kit::Color::white());
  overlay->closeButton_->setBackgroundColor(kit::Color(0, 0, 0, 0.6));
  // Half the side as radius makes the square button a circle.
  overlay->closeButton_->setCornerRadius(kCloseSide / 2);
  overlay->closeButton_->addTarget(
      [weak](kit::Control& sender) {
        if (auto self = weak.lock()) self->close(&sender);
      },
      kit::ControlEvents::TouchUpInside);
  // Added last because it overlaps a corner of the picture button; beneath it, taps in that corner
  // would open the link instead of closing.
  overlay->addSubview(overlay->closeButton_);
  return overlay;
}

void ADView::layoutSubviews() {
  const kit::Rect b = bounds();
  // Sizes follow from the overlay's width. At 375 the card is 300 wide, the picture 300 - 16 = 284
  // by 379, and the card 8 + 379 + 44 = 431 high, centred both ways. The text band starts at the
  // picture's lower edge and ends with the card.
  const double cardWidth = std::round(b.width() * kCardWidthShare);
  const double pictureWidth = cardWidth - 2 * kCardInset;
  const double pictureHeight = std::round(pictureWidth * kPictureAspect);
  const double cardHeight = kCardInset + pictureHeight + kTextHeight;
  const kit::Rect card((b.width() - cardWidth) / 2, (b.height() - cardHeight) / 2, cardWidth, cardHeight);
  const kit::Rect picture(card.x() + kCardInset, card.y() + kCardInset, pictureWidth, pictureHeight);

  if (auto background = adBg()) background->setFrame(card);
  if (adImage_) adImage_->setFrame(picture);
  if (adText_) adText_->setFrame(kit::Rect(picture.x(), picture.maxY(), pictureWidth, kTextHeight));
  if (adButton_) adButton_->setFrame(picture);
  if (closeButton_) {
    closeButton_->setFrame(
        kit::Rect(card.maxX() - kCloseSide / 2 - 4, card.y() - kCloseSide / 2 - 4, kCloseSide, kCloseSide));
  }
}

void ADView::setAdDic(const kit::Value& record) {
  auto background = adBg();
  if (adImage_) adImage_->setCornerRadius(kCornerRadius);
  if (background) background->setCornerRadius(kCornerRadius);
  if (adImage_) {
    kit::setImageWithURL(adImage_, kit::stringForKey(record, "showpic"), kit::NamedImage::named(kPlaceholder));
    // The picture fills its frame by cropping, so without clipping it would spill over the card
    // and past the rounded corners.
    adImage_->setClipsToBounds(true);
  }
  if (adText_) adText_->setText(kit::stringForKey(record, "tip"));
  // Kept as an optional, so a record without a link stays distinguishable from one with an empty
  // link when adDetail hands it on.
  webUrl_ = kit::optionalStringForKey(record, "weburl");
}

void ADView::showInView(kit::View& view) {
  view.addSubview(sharedView());
  // Opacity must be 0 before the animation starts, or there would be no change to fade through.
  setAlpha(0);
  kit::View::animate(kFadeDuration, [this] { setAlpha(1); });
}

void ADView::close(kit::View* /*sender*/) {
  // Removal waits for the fade to end, and the weak reference lets the overlay disappear earlier
  // by other means.
  std::weak_ptr<kit::View> weak = sharedView();
  kit::View::animate(
      kFadeDuration, [this] { setAlpha(0); },
      [weak](bool /*finished*/) {
        if (auto self = weak.lock()) self->removeFromSuperview();
      });
}

void ADView::adDetail(kit::View* /*sender*/) {
  // Without a living delegate the tap has no effect.
  if (auto target = delegate()) target->toAdWebViewControllerWithUrlString(webUrl_);
}
