#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/graphics/Geometry.h"

namespace kit {
class Button;
class Control;
class Label;
class TextField;
class View;
class ViewController;
}  // namespace kit

// The account screens' shared look: white input rows with a hairline below, the blue main
// button, plain text buttons. Each part is added to `parent`.
namespace AccountViews {

std::shared_ptr<kit::TextField> addField(kit::View& parent, const kit::Rect& frame, const std::string& placeholder,
                                         bool secure);
std::shared_ptr<kit::Button> addMainButton(kit::View& parent, const kit::Rect& frame, const std::string& title);
std::shared_ptr<kit::Button> addTextButton(kit::View& parent, const kit::Rect& frame, const std::string& title);
std::shared_ptr<kit::Label> addLabel(kit::View& parent, const kit::Rect& frame, const std::string& text, double size);

// Binds the button's tap to `action` for as long as `owner` lives.
void onTap(kit::Button& button, kit::ViewController& owner, std::function<void()> action);

}  // namespace AccountViews
