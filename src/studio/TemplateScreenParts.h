#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/foundation/Value.h"
#include "kit/graphics/Geometry.h"

namespace kit {
class Button;
class Label;
class ScrollView;
class SwipeGestureRecognizer;
class View;
enum class SwipeDirection : unsigned;
}  // namespace kit

class BaseViewController;

// What the template screens (the composer, the fun screen, the legacy template screen) build and
// ask for alike.
namespace TemplateScreenParts {

// The row under the picture: the "常规" and "趣味" buttons stacked at the left, the strip of
// template thumbnails beside them, scrolling sideways without indicators.
struct KindRow {
  std::shared_ptr<kit::Button> changgui;
  std::shared_ptr<kit::Button> quwei;
  std::shared_ptr<kit::ScrollView> strip;
};
// Added to `parent`, the "常规" button at `first` (in the parent's points); `sx` and `sy` are the
// screen's scale factors.
KindRow addKindRow(kit::View& parent, const kit::Rect& first, float sx, float sy);

struct Swipes {
  std::shared_ptr<kit::SwipeGestureRecognizer> left;
  std::shared_ptr<kit::SwipeGestureRecognizer> right;
};
// A left and a right swipe over `view`, each handing its direction to `onSwipe` for as long as
// `owner` lives.
Swipes addSwipes(kit::View& view, const std::weak_ptr<void>& owner, std::function<void(kit::SwipeDirection)> onSwipe);

// The more-movies arrow `extra` points right of the title's text. The title label spans the whole
// bar, so letting it take touches would hide the bar's buttons: the arrow sits beside the label,
// at the same place, in the bar once the label is in one (the bar is shared by every screen of
// the stack, so the screen takes the arrow away when it leaves).
void placeBesideTitle(const std::shared_ptr<kit::Button>& arrow, const std::shared_ptr<kit::Label>& title, double extra);

// Back from a template screen: to the stack's root when the query's "isToRoot" reads a number
// other than 0, otherwise one screen.
void goBack(BaseViewController& screen);

// The generic call for `path`: a failure shows its text in the status overlay, a reply goes to
// `onReply` (on the main queue).
void request(const std::string& path, const kit::Value& params, std::function<void(const kit::Value& reply)> onReply);

}  // namespace TemplateScreenParts
