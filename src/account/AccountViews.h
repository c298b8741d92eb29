#pragma once

#include <functional>
#include <initializer_list>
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
// button, plain text buttons, each added to `parent`; and what their forms share.
namespace AccountViews {

std::shared_ptr<kit::TextField> addField(kit::View& parent, const kit::Rect& frame, const std::string& placeholder,
                                         bool secure);
std::shared_ptr<kit::Button> addMainButton(kit::View& parent, const kit::Rect& frame, const std::string& title);
std::shared_ptr<kit::Button> addTextButton(kit::View& parent, const kit::Rect& frame, const std::string& title);
std::shared_ptr<kit::Label> addLabel(kit::View& parent, const kit::Rect& frame, const std::string& text, double size);

// Binds the button's tap to `action` for as long as `owner` lives.
void onTap(kit::Button& button, kit::ViewController& owner, std::function<void()> action);

// One check of a form before it is sent: when `failed`, `text` tells the user what to mend.
struct Check {
  bool failed;
  const char* text;
};
// Shows the text of the first failed check, in order, in the status overlay; true when one failed.
bool showFirstFailure(std::initializer_list<Check> checks);

// The main screen's size in pixels: the forms move their fields out of the keyboard's way by it.
struct Pixels {
  long width;
  long height;
};
Pixels screenPixels();

}  // namespace AccountViews
