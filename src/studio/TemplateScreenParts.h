#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/foundation/Value.h"
#include "kit/graphics/Geometry.h"

namespace kit {
class Button;
class ScrollView;
class SwipeGestureRecognizer;
class View;
enum class SwipeDirection : unsigned;
}  // namespace kit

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

// The generic call for `path`: a failure shows its text in the status overlay, a reply goes to
// `onReply` (on the main queue).
void request(const std::string& path, const kit::Value& params, std::function<void(const kit::Value& reply)> onReply);

}  // namespace TemplateScreenParts
