#pragma once

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "kit/ui/ScreenFinding.h"

namespace kit {

class View;
class Window;
struct ScreenSight;

// Looks at a window the way a person does and lists what would stop them (see ScreenFinding):
//  - off screen: a visible, enabled control or cell that lies partly or wholly outside the window,
//    whatever clips it, and that no scrolling of the lists it sits in (by their content size and
//    insets) brings into it;
//  - covered: such a control whose middle, hit-tested as a tap would be, lands on another view, or
//    lies under something opaque drawn over it (whether that takes touches or not), or whose title
//    something opaque hides in part; a row of a list counts as covered when no offset the list can
//    reach brings its middle out from under them; the field being typed into, a message, or a
//    note on a box of its own, that the keyboard hides (a form's other controls and captions may
//    lie under it while a person types, as on a phone);
//  - clipped text: a view that draws text (label, button title, text field, placeholder, text
//    view) whose glyphs' ink, in any laid-out line, runs past what clips it, the window included,
//    or whose wrapped lines are dropped with no "…" to say so (a truncation keeps its ellipsis
//    inside, so it is never found); a text view's lines past its edges count only where a finger
//    cannot scroll them in (it takes no touches, or does not scroll);
//  - missing picture: a picture name asked for since the last check that the bundle has no file
//    for;
//  - hidden message: a status overlay, alert, sheet or message box that shows but is drawn over,
//    has no size, or lies outside the window;
//  - off centre: such a box more than a point from the middle of the view it sits in;
//  - low contrast: text (not a placeholder) whose rendered ink has less than 3:1 contrast against
//    the rendered pixels around it, by the WCAG relative luminance;
//  - text over text: the ink of two texts, or of a text and an icon or the words drawn in a
//    picture, drawn over each other;
//  - words cut by the picture's edge: words drawn in a shown picture (its "filmframe-text" boxes)
//    that run past the picture's edge, or past what its view shows of it.
// Contrast is judged glyph by glyph (a piece of a line as long as it is high), the worst counts.
// What a list has scrolled out of sight is not found, nor what lies under a message, or under a
// backdrop laid over the whole window (a dimmed strip, sheet or picker), that holds the screen.
// Main thread only; cheap enough to run on every screen (the window is rendered once a check).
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
  // Front-most, whole and centred; fills in what the messages hold.
  static void checkMessages(ScreenSight& sight, std::vector<ScreenFinding>& findings);
  // Controls on screen and not covered.
  static void checkControls(ScreenSight& sight, std::vector<ScreenFinding>& findings);
  // Text a person is meant to read that the keyboard hides.
  static void checkTextUnderKeyboard(ScreenSight& sight, std::vector<ScreenFinding>& findings);
  // Text whose ink stays inside what clips it, and wrapped lines not dropped unmarked.
  static void checkClippedText(ScreenSight& sight, std::vector<ScreenFinding>& findings);
  // Text drawn over other text or an icon.
  static void checkTextOverText(ScreenSight& sight, std::vector<ScreenFinding>& findings);
  // Text a person can tell from what lies behind it.
  static void checkContrast(ScreenSight& sight, std::vector<ScreenFinding>& findings);

  std::shared_ptr<Window> window_;
};

}  // namespace kit
