/*
 * Sets up the backgrounds, titles and touch actions of buttons, state by state. Backgrounds are
 * either plain colours turned into images or named pictures stretched with fixed caps. The
 * stretching happens during the call, for the bounds the button has then, and nothing here repeats
 * it. A button should therefore have its final size first, since a later resize stretches the
 * finished picture as a whole, caps included.
 */
#include "ui/categories/UIButton+Help.h"

#include <algorithm>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "ui/categories/UIImage+Help.h"

namespace Help {
namespace {

constexpr kit::EdgeInsets kDefaultInsets{15, 15, 15, 10};  // top, left, bottom, right
constexpr double kDefaultTitleFontSize = 12;
constexpr double kShadowAlpha = 0.8;
// The system blue behind a pressed title button.
constexpr kit::Color kSystemBlue{0, 122 / 255.0, 1, 1};

// An exact comparison is enough, as it looks for insets passed as literal zeros and not for
// computed ones.
bool allZero(const kit::EdgeInsets& e) { return e.top == 0 && e.left == 0 && e.bottom == 0 && e.right == 0; }

// A resource picture stretched to the button as it is now (the plain picture while it has no
// size yet). Null when there is no such picture.
kit::ImagePtr stretchedPicture(const kit::Button& button, const std::string& name, kit::EdgeInsets insets) {
  if (name.empty()) return nullptr;
  const StretchableImage stretchable = stretchableImage(imageNoCache(name), insets);
  if (!stretchable) return nullptr;
  return stretchable.imageOfSize(button.bounds().size, kit::Screen::main().scale());
}

void setBackground(kit::Button& button, const std::string& name, kit::EdgeInsets insets, kit::ControlState state) {
  // When no picture results, the background already set for this state stays as it was.
  if (auto picture = stretchedPicture(button, name, insets)) button.setBackgroundImage(picture, state);
}

}  // namespace

// The colours go in as images because a background image is set per control state, while
// setBackgroundColor() takes no state.
void setBackgroundColorNormal(kit::Button& button, kit::Color normal, kit::Color highlighted) {
  button.setBackgroundImage(imageWithColor(normal), kit::ControlState::Normal);
  button.setBackgroundImage(imageWithColor(highlighted), kit::ControlState::Highlighted);
}

void buttonWithNormalImageName(kit::Button& button, const std::string& normalImageName,
                               const std::string& highlightedImageName, kit::EdgeInsets edgeInsets,
                               const std::string& layerImageName, const std::string& titleName, double titleFontSize,
                               ButtonAction action) {
  // Only insets with four zeros are replaced. One non-zero side keeps the rest as passed, so {0,
  // 5, 0, 0} is used unchanged and not filled up from the defaults.
  const kit::EdgeInsets insets = allZero(edgeInsets) ? kDefaultInsets : edgeInsets;
  setBackground(button, normalImageName, insets, kit::ControlState::Normal);
  setBackground(button, highlightedImageName, insets, kit::ControlState::Highlighted);
  if (!layerImageName.empty()) {
    if (auto picture = imageNoCache(layerImageName)) {
      // Each call with a layer picture adds a new image view; one added by an earlier call is not
      // removed.
      auto layer = std::make_shared<kit::ImageView>(picture);
      // The button's centre is in its superview's coordinates; the image view lands there in the
      // button's own, as it always has.
      layer->setCenter(button.center());
      button.addSubview(layer);
    }
  }
  if (!titleName.empty()) {
    button.setTitle(titleName, kit::ControlState::Normal);
    button.setTitle(titleName, kit::ControlState::Highlighted);
  }
  // This runs even without a titleName, so a title set elsewhere also gets this font, colour and
  // shadow.
  if (auto label = button.titleLabel()) {
    // Exactly 0 selects the default of 12; other sizes are passed on unchecked.
    label->setFont(kit::Font::systemFont(titleFontSize == 0 ? kDefaultTitleFontSize : titleFontSize));
    label->setTextColor(kit::Color::white());
    label->setShadowColor(kit::Color(1, 1, 1, kShadowAlpha));
    label->setShadowOffset({1, -1});
  }
  if (action) button.addTarget(std::move(action), kit::ControlEvents::TouchUpInside);
}

void buttonWithSelectedImageName(kit::Button& button, const std::string& selectedImageName,
                                 const std::string& disabledImageName, kit::EdgeInsets edgeInsets) {
  // The insets are used as passed: zeros are not exchanged for the defaults here, so a caller who
  // wants the same caps as in buttonWithNormalImageName() has to pass them.
  setBackground(button, selectedImageName, edgeInsets, kit::ControlState::Selected);
  setBackground(button, disabledImageName, edgeInsets, kit::ControlState::Disabled);
}

void buttonWithNormalTitleColor(kit::Button& button, std::optional<kit::Color> normal,
                                std::optional<kit::Color> highlighted) {
  // A missing colour means white, and so overwrites a title colour set before; buttonWithTitle()
  // leaves the colour alone in that case.
  button.setTitleColor(normal.value_or(kit::Color::white()), kit::ControlState::Normal);
  button.setTitleColor(highlighted.value_or(kit::Color::white()), kit::ControlState::Highlighted);
}

std::shared_ptr<kit::Button> buttonWithTitle(const std::string& title, std::optional<kit::Color> titleColor,
                                             std::optional<kit::Color> backgroundColor, ButtonAction action) {
  // No frame is set on the new button, so its size and place are up to the caller.
  auto button = kit::Button::buttonWithType(kit::ButtonType::Custom);
  button->setTitle(title, kit::ControlState::Normal);
  button->setTitle(title, kit::ControlState::Highlighted);
  if (titleColor) {
    button->setTitleColor(*titleColor, kit::ControlState::Normal);
    button->setTitleColor(*titleColor, kit::ControlState::Highlighted);
  }
  if (backgroundColor) button->setBackgroundColor(*backgroundColor);
  // The background colour above holds for the button as a whole, so the pressed look comes from
  // this image, whether or not a colour was given.
  button->setBackgroundImage(imageWithColor(kSystemBlue), kit::ControlState::Highlighted);
  if (action) button->addTarget(std::move(action), kit::ControlEvents::TouchUpInside);
  return button;
}

}  // namespace Help
