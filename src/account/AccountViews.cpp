/*
 * Builds the fields, buttons and labels that account screens are made of, adds each one to its
 * parent and hands it back, so that a screen can keep it and restyle it afterwards. Screens wire
 * their taps through onTap, run their checks through showFirstFailure before sending, and compare
 * screenPixels with known sizes. The functions keep no state of their own between calls.
 */
#include "account/AccountViews.h"

#include <cmath>

#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"

namespace AccountViews {

namespace {
// Deep enough that the white titles of the main buttons read (over 4:1).
const kit::Color kBlue = kit::Color::fromRGBA8(84, 118, 222);
// How far a row's text and hint stand off the left edge of its white box.
constexpr double kFieldTextInset = 10;
}

// The hairline is a sibling of the field, not a child, and starts at the field's bottom edge. A
// field at y 215 with height 44 therefore takes up 45 points: its line runs from 259 to 260.
std::shared_ptr<kit::TextField> addField(kit::View& parent, const kit::Rect& frame, const std::string& placeholder,
                                         bool secure) {
  auto field = std::make_shared<kit::TextField>(frame);
  field->setPlaceholder(placeholder);
  field->setFont(kit::Font::systemFont(15));
  field->setSecureTextEntry(secure);
  field->setBackgroundColor(kit::Color::white());
  // A bare field writes flush against its box: the text and the caret want room before them.
  auto inset = std::make_shared<kit::View>(kit::Rect(0, 0, kFieldTextInset, 1));
  // The spacer is there for its width alone, so it must not take touches meant for the field.
  inset->setUserInteractionEnabled(false);
  field->setLeftView(std::move(inset));
  field->setLeftViewMode(kit::TextFieldViewMode::Always);
  parent.addSubview(field);
  auto line = std::make_shared<kit::View>(kit::Rect(frame.x(), frame.maxY(), frame.width(), 1));
  line->setBackgroundColor(kit::Color::fromRGBA8(221, 221, 221));
  parent.addSubview(line);
  return field;
}

std::shared_ptr<kit::Button> addMainButton(kit::View& parent, const kit::Rect& frame, const std::string& title) {
  auto button = std::make_shared<kit::Button>(frame, kit::ButtonType::Custom);
  button->setTitle(title);
  button->setTitleColor(kit::Color::white());
  button->titleLabel()->setFont(kit::Font::systemFont(16));
  button->setBackgroundColor(kBlue);
  button->setCornerRadius(4);
  parent.addSubview(button);
  return button;
}

std::shared_ptr<kit::Button> addTextButton(kit::View& parent, const kit::Rect& frame, const std::string& title) {
  auto button = std::make_shared<kit::Button>(frame, kit::ButtonType::Custom);
  button->setTitle(title);
  button->setTitleColor(kit::Color::fromRGBA8(102, 102, 102));
  button->titleLabel()->setFont(kit::Font::systemFont(14));
  parent.addSubview(button);
  return button;
}

std::shared_ptr<kit::Label> addLabel(kit::View& parent, const kit::Rect& frame, const std::string& text, double size) {
  auto label = std::make_shared<kit::Label>(frame);
  label->setText(text);
  label->setFont(kit::Font::systemFont(size));
  label->setTextColor(kit::Color::fromRGBA8(51, 51, 51));
  parent.addSubview(label);
  return label;
}

// The button holds the owner weakly as its target, so it does not keep the screen alive. Callers
// rely on this when their action captures a bare `this`.
void onTap(kit::Button& button, kit::ViewController& owner, std::function<void()> action) {
  button.addTarget(std::weak_ptr<void>(owner.sharedViewController()),
                   [action = std::move(action)](kit::Control&) { action(); }, kit::ControlEvents::TouchUpInside);
}

// The caller has already evaluated every condition when the list is built; the loop only picks
// which text to show. An empty list passes.
bool showFirstFailure(std::initializer_list<Check> checks) {
  for (const auto& check : checks) {
    if (check.failed) {
      kit::StatusOverlay::showErrorWithStatus(check.text);
      return true;
    }
  }
  return false;
}

// Rounding gives whole numbers that callers can compare with ==. For example, 320 by 568 points at
// scale 2 gives 640 by 1136.
Pixels screenPixels() {
  const auto& screen = kit::Screen::main();
  return {std::lround(screen.bounds().width() * screen.scale()), std::lround(screen.bounds().height() * screen.scale())};
}

}  // namespace AccountViews
