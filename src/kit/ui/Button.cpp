/*
 * Shows a title, an image and a background chosen from per-state tables. A setter changes its
 * table and calls updateAppearance, which resolves the values for the current state, hands them to
 * the label and image view, and asks for layout and drawing; a state change takes the same path.
 * layoutSubviews then places the two subviews, while the background is drawn directly in draw.
 * sizeThatFits measures the label, so it depends on updateAppearance having put the current title
 * there.
 */
#include "kit/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "kit/graphics/Context.h"

namespace kit {

Button::Button(ButtonType type) : Button(Rect(), type) {}

Button::Button(const Rect& frame, ButtonType type) : Control(frame), type_(type) {
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::systemFont(15));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
  // Both parts start hidden; updateAppearance shows each one once there is something in it.
  titleLabel_->setHidden(true);
  imageView_ = std::make_shared<ImageView>();
  imageView_->setHidden(true);
  addSubview(imageView_);
  addSubview(titleLabel_);
  updateAppearance();
}

// Finds the entry for a combined state: the exact combination first, then its single states, then
// Normal. For Selected and Highlighted together with no entry of their own, Selected is tried
// before Highlighted. A disabled state skips both and falls from Disabled straight to Normal.
template <typename T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& table, ControlState state) {
  const auto find = [&](ControlState s) -> const T* {
    auto it = table.find(static_cast<unsigned>(s));
    return it == table.end() ? nullptr : &it->second;
  };
  if (const T* v = find(state)) return *v;
  if (hasState(state, ControlState::Disabled)) {
    if (const T* v = find(ControlState::Disabled)) return *v;
  } else {
    if (hasState(state, ControlState::Selected)) {
      if (const T* v = find(ControlState::Selected)) return *v;
    }
    if (hasState(state, ControlState::Highlighted)) {
      if (const T* v = find(ControlState::Highlighted)) return *v;
    }
  }
  if (const T* v = find(ControlState::Normal)) return *v;
  return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, ControlState state) {
  // No value removes the entry, so the state falls back to another one. An empty string is stored
  // as a value instead: it stops the fallback and hides the label for that state.
  if (title) {
    titles_[static_cast<unsigned>(state)] = std::move(*title);
  } else {
    titles_.erase(static_cast<unsigned>(state));
  }
  updateAppearance();
}

std::optional<std::string> Button::titleForState(ControlState state) const { return lookup(titles_, state); }

std::string Button::currentTitle() const { return titleForState(state()).value_or(""); }

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
  if (color) {
    titleColors_[static_cast<unsigned>(state)] = *color;
  } else {
    titleColors_.erase(static_cast<unsigned>(state));
  }
  updateAppearance();
}

std::optional<Color> Button::titleColorForState(ControlState state) const { return lookup(titleColors_, state); }

Color Button::currentTitleColor() const {
  const ControlState s = state();
  if (auto c = titleColorForState(s)) {
    // A system button dims its colour while pressed unless it has a pressed colour of its own.
    if (type_ == ButtonType::System && hasState(s, ControlState::Highlighted) &&
        !titleColors_.count(static_cast<unsigned>(s))) {
      return c->withAlpha(c->a * 0.2);
    }
    return *c;
  }
  // No colour was set for the state or for Normal: a custom button uses white, a system button a
  // faint black when disabled and otherwise its tint, dimmed while pressed.
  if (type_ == ButtonType::Custom) return Color::white();
  if (hasState(s, ControlState::Disabled)) return Color(0, 0, 0, 0.35);
  const Color tint = tintColor();
  return hasState(s, ControlState::Highlighted) ? tint.withAlpha(tint.a * 0.2) : tint;
}

void Button::setImage(ImagePtr image, ControlState state) {
  if (image) {
    images_[static_cast<unsigned>(state)] = std::move(image);
  } else {
    images_.erase(static_cast<unsigned>(state));
  }
  updateAppearance();
}

// setImage erases on null and stores no null images, so null here means that neither the state nor
// its fallbacks have one.
ImagePtr Button::imageForState(ControlState state) const { return lookup(images_, state).value_or(nullptr); }

ImagePtr Button::currentImage() const { return imageForState(state()); }

void Button::setBackgroundImage(ImagePtr image, ControlState state) {
  if (image) {
    backgroundImages_[static_cast<unsigned>(state)] = std::move(image);
  } else {
    backgroundImages_.erase(static_cast<unsigned>(state));
  }
  updateAppearance();
}

ImagePtr Button::backgroundImageForState(ControlState state) const {
  return lookup(backgroundImages_, state).value_or(nullptr);
}

ImagePtr Button::currentBackgroundImage() const { return backgroundImageForState(state()); }

void Button::setContentEdgeInsets(EdgeInsets insets) {
  contentInsets_ = insets;
  // Insets only move the parts, so layout is enough and the state tables need not be resolved
  // again.
  setNeedsLayout();
}

void Button::setTitleEdgeInsets(EdgeInsets insets) {
  titleInsets_ = insets;
  setNeedsLayout();
}

void Button::setImageEdgeInsets(EdgeInsets insets) {
  imageInsets_ = insets;
  setNeedsLayout();
}

void Button::stateDidChange() {
  // Done before the base class is told, so the title and image already match the new state by
  // then.
  updateAppearance();
  Control::stateDidChange();
}

void Button::updateAppearance() {
  const std::string title = currentTitle();
  titleLabel_->setText(title);
  titleLabel_->setTextColor(currentTitleColor());
  titleLabel_->setHidden(title.empty());
  const ImagePtr image = currentImage();
  imageView_->setImage(image);
  imageView_->setHidden(!image);
  setNeedsLayout();
  setNeedsDisplay();
}

// The offered size is ignored. An image of 20 by 20, a title of 50 by 18 and content insets of 10
// on each side give 90 by 40. Title and image insets do not count, as they shift the parts without
// making room for them.
Size Button::sizeThatFits(Size) const {
  const ImagePtr image = currentImage();
  const Size imageSize = image ? image->size() : Size{};
  const Size titleSize = currentTitle().empty() ? Size{} : titleLabel_->sizeThatFits({0, 0});
  double w = imageSize.width + titleSize.width + contentInsets_.left + contentInsets_.right;
  double h = std::max(imageSize.height, titleSize.height) + contentInsets_.top + contentInsets_.bottom;
  const ImagePtr background = currentBackgroundImage();
  // The background sets a minimum size rather than adding to the content.
  if (background) {
    w = std::max(w, background->size().width);
    h = std::max(h, background->size().height);
  }
  // Rounded up so that a fractional text width is not cut off.
  return {std::ceil(w), std::ceil(h)};
}

void Button::layoutSubviews() {
  const Rect content = bounds().inset(contentInsets_);
  const ImagePtr image = currentImage();
  Size imageSize = image ? image->size() : Size{};
  if (imageSize.width > content.width() || imageSize.height > content.height()) {
    // Too big: shrink proportionally into the content area.
    const double s = std::max(0.0, std::min(content.width() / std::max(imageSize.width, 1e-9),
                                            content.height() / std::max(imageSize.height, 1e-9)));
    imageSize = {imageSize.width * s, imageSize.height * s};
  }
  // A title allowed several lines wraps in the room beside the image; a one-line title keeps its
  // own width and is truncated to that room.
  const double titleRoom = std::max(0.0, content.width() - imageSize.width);
  Size titleSize = currentTitle().empty() ? Size{} : titleLabel_->sizeThatFits({titleRoom, 0});
  titleSize.width = std::min(titleSize.width, titleRoom);
  titleSize.height = std::min(titleSize.height, std::max(0.0, content.height()));

  const auto h = contentHorizontalAlignment();
  const auto v = contentVerticalAlignment();
  // Image and title are aligned as one row. Centred in a width of 100, an image of 20 and a title
  // of 40 start at x = 20, with the title at 40.
  const double total = imageSize.width + titleSize.width;
  double x = content.x();
  if (h == ContentHorizontalAlignment::Center) x += (content.width() - total) / 2;
  if (h == ContentHorizontalAlignment::Right) x = content.maxX() - total;
  // Each part is aligned vertically by its own height, so a short title and a tall image share a
  // centre line when centred.
  const auto top = [&](double height) {
    switch (v) {
      case ContentVerticalAlignment::Top:
      case ContentVerticalAlignment::Fill: return content.y();
      case ContentVerticalAlignment::Bottom: return content.maxY() - height;
      case ContentVerticalAlignment::Center: break;
    }
    return content.y() + (content.height() - height) / 2;
  };
  // Horizontal fill stretches only a title that stands alone; beside an image both keep their
  // widths and start at the left. This comes after total is computed, which fill does not use for
  // x.
  if (h == ContentHorizontalAlignment::Fill && !image) titleSize.width = content.width();
  if (v == ContentVerticalAlignment::Fill) {
    titleSize.height = content.height();
    // Only the height is stretched, so the image frame need not keep the image's proportions.
    if (image) imageSize.height = content.height();
  }
  // Edge insets move each part: by half their difference when centred, else by the near side.
  const auto shift = [&](const EdgeInsets& e) {
    // Sizes stay as they are. A left inset of 10 with no right inset moves a centred part by 5 and
    // a left-aligned one by 10, and leaves a right-aligned one in place.
    const double dx = h == ContentHorizontalAlignment::Center   ? (e.left - e.right) / 2
                      : h == ContentHorizontalAlignment::Right ? -e.right
                                                                : e.left;
    const double dy = v == ContentVerticalAlignment::Center   ? (e.top - e.bottom) / 2
                      : v == ContentVerticalAlignment::Bottom ? -e.bottom
                                                               : e.top;
    return Point{dx, dy};
  };
  const Point is = shift(imageInsets_);
  const Point ts = shift(titleInsets_);
  imageView_->setFrame(Rect(x + is.x, top(imageSize.height) + is.y, imageSize.width, imageSize.height));
  // The title follows the image's width but not its inset shift, so imageInsets_ moves the image
  // alone.
  titleLabel_->setFrame(Rect(x + imageSize.width + ts.x, top(titleSize.height) + ts.y, titleSize.width,
                             titleSize.height));
}

void Button::draw(Context& context, const Rect& rect) {
  // Only the background is drawn here; the title and image are subviews with frames of their own.
  if (const ImagePtr background = currentBackgroundImage()) context.drawImage(*background, rect);
}

}  // namespace kit
