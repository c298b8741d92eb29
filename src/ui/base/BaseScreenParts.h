#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Value.h"
#include "kit/net/HttpRequest.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ViewController.h"

// What the two base screens (the plain one and the table one) share; they differ only in the
// measures below.
namespace BaseScreenParts {

struct NavBarStyle {
  double backImageInsetLeft;  // the back arrow pulled towards the edge
  double fixedSpace;          // pulls each side's button towards its edge
  double rightButtonX;
  double titleFontSize;
  bool centreTitleOnView;
};

struct NavBarViews {
  std::shared_ptr<kit::Button> leftBtn;
  std::shared_ptr<kit::Button> rightBtn;
  std::shared_ptr<kit::Label> navTitleLabel;
};

using ButtonAction = std::function<void(kit::Responder* sender)>;

// Builds the bar of `screen` (background picture, back button, right button, title label) and
// the view's background; the actions run while `screen` lives.
NavBarViews buildNavBar(kit::ViewController& screen, const NavBarStyle& style, ButtonAction back, ButtonAction right);

// The "title" entry of a query as the screen title: a text unchanged, a number as its decimal
// text, anything else ""; nullopt without a query.
std::optional<std::string> titleFromQuery(const std::optional<kit::Value>& queryData);

// Detaches the request's UI callback, cancels it and empties the slot (nothing when empty).
void cancelRequest(std::shared_ptr<kit::HttpRequest>& slot);

// The keyboard's height worked out from a will-show / will-hide notification: the screen height
// less the y of the keyboard's end frame. nullopt without an end frame.
struct KeyboardChange {
  float height;
  kit::Rect endFrame;
};
std::optional<KeyboardChange> keyboardChange(const kit::Notification& notification);
// "{{x, y}, {w, h}}".
std::string rectText(const kit::Rect& rect);

// Moves the view vertically by `distance` in a 0.3 s animation named "anim" that begins from the
// current state. `restY` keeps where the view rested before its first move (below the bar, where
// its screen has one).
void animateUp(kit::View& view, float distance, std::optional<double>& restY);
// Puts the view back where it rested, full screen width, in the same kind of animation.
void animateDown(kit::View& view, std::optional<double>& restY);

}  // namespace BaseScreenParts
