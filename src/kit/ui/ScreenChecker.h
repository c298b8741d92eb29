#pragma once

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "kit/ui/ScreenFinding.h"

namespace kit {

class View;
class Window;

// Looks at a window the way a person does and lists what would stop them (see ScreenFinding):
//  - off screen: a visible, enabled control or cell that lies partly or wholly outside the window
//    and cannot be brought into it by scrolling the lists it sits in;
//  - covered: such a control whose middle, hit-tested as a tap would be, lands on another view;
//  - clipped text: a label (a button's title too) whose glyphs' ink runs past what clips it, the
//    window included (a truncation keeps its ellipsis inside, so it is never found);
//  - missing picture: a picture name asked for since the last check that the bundle has no file
//    for;
//  - hidden message: a status overlay, alert, sheet or message box that shows but is drawn over,
//    has no size, or lies outside the window;
//  - off centre: such a box more than a point from the middle of the view it sits in.
// What a list has scrolled out of sight, and what lies under a message that holds the screen, is
// not found. Main thread only; cheap enough to run on every screen.
class ScreenChecker {
 public:
  explicit ScreenChecker(std::shared_ptr<Window> window);

  std::vector<ScreenFinding> check();

  // The views a person can see now, back to front: shown, not clipped away, and not under
  // something opaque drawn in front of their middle (a message left under the screen it belongs
  // to is not seen).
  std::vector<std::shared_ptr<View>> viewsInSight();

  // A class name without its namespaces ("app::GuideViewController" -> "GuideViewController").
  static std::string className(const std::type_info& type);
  // What a view shows as text (a label's, a button's title, a field's text or placeholder).
  static std::string shownText(const View& view);

 private:
  std::shared_ptr<Window> window_;
};

}  // namespace kit
