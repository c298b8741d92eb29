#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/Geometry.h"
#include "kit/ui/Button.h"

// Button set-up in one call: plain-colour and stretchable background pictures, titles and their
// colours. Background pictures are resource pictures read afresh (Help::imageNoCache) and
// stretched to the button's size at the time of the call. Main thread only.
namespace Help {

using ButtonAction = std::function<void(kit::Control&)>;

// A plain picture of `normal` behind the normal state and of `highlighted` behind the pressed one.
void setBackgroundColorNormal(kit::Button& button, kit::Color normal, kit::Color highlighted);

// Insets all zero become top 15, left 15, bottom 15, right 10. A named normal (highlighted)
// picture, stretched with those insets, goes behind the normal (highlighted) state; a named layer
// picture becomes an image view centred on the button's centre, added as a subview; a title goes
// to the normal and highlighted states, in the system font of `titleFontSize` (12 when 0), white,
// with a white shadow of alpha 0.8 moved by (1, -1). `action` runs on touch-up-inside. Empty
// names and an empty action are left out.
void buttonWithNormalImageName(kit::Button& button, const std::string& normalImageName,
                               const std::string& highlightedImageName, kit::EdgeInsets edgeInsets,
                               const std::string& layerImageName, const std::string& titleName, double titleFontSize,
                               ButtonAction action);

// The same for the selected and disabled states' background pictures.
void buttonWithSelectedImageName(kit::Button& button, const std::string& selectedImageName,
                                 const std::string& disabledImageName, kit::EdgeInsets edgeInsets);

// Title colours for the normal and highlighted states; a missing colour is white.
void buttonWithNormalTitleColor(kit::Button& button, std::optional<kit::Color> normal,
                                std::optional<kit::Color> highlighted);

// A new custom button: the title for the normal and highlighted states, the title colour (when
// given) for both, the background colour (when given), a plain system-blue picture behind the
// highlighted state, and `action` on touch-up-inside.
std::shared_ptr<kit::Button> buttonWithTitle(const std::string& title, std::optional<kit::Color> titleColor,
                                             std::optional<kit::Color> backgroundColor, ButtonAction action);

}  // namespace Help
