#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kit/graphics/Image.h"
#include "kit/ui/DrawsText.h"
#include "kit/ui/ScreenFinding.h"

namespace kit {

class ScrollView;
class View;
class Window;

// What one check of a window sees, shared by the screen checker's parts (not for use elsewhere):
// the views drawn, back to front, with what clips each; the messages that show; the part of the
// walk a person can reach; the texts drawn; and the window rendered once.
struct ScreenSight {
  // A view as the tree walk saw it.
  struct Seen {
    View* view = nullptr;
    Rect frame;         // its bounds in window coordinates
    Rect clip;          // what clips it: its clipping ancestors and the window
    Rect textClip;      // the same, leaving out lists (what a list scrolls away is not cut off)
    Rect folding;       // the clipping ancestors that do not scroll, without the window
    Rect shownByLists;  // the clipping ancestors that scroll, without the window
    bool interactive;   // it and all its ancestors take touches
    std::size_t end;    // the index past its last descendant: views from there on are drawn over it
  };
  struct Message {
    std::size_t outer;  // index into the walk
    View* box;
    bool centred;
    bool blocks;
  };
  // A text a view draws, placed in the window.
  struct Text {
    std::size_t index;        // into the walk
    DrawnText drawn;
    std::vector<Rect> lines;  // each shown line's ink, in window points (empty for a blank line)
    Rect area;                // what lets it show: the view's own cut, what clips it, the window
  };

  explicit ScreenSight(Window& window);

  // Whether a person can reach the view at `index`: not under a message or a backdrop that holds
  // the screen.
  bool inReach(std::size_t index) const;
  bool insideMessage(const View* view) const;
  // The view drawn opaque in front of the point, outside the subtree at `index`: what hides it.
  const Seen* opaqueInFront(std::size_t index, Point point) const;
  // The window as drawn, at `scale` pixels a point, as the check began.
  const ImagePtr& picture();
  // A view and what it holds as they show once their animations end, at `scale`.
  ImagePtr rendered(View& view) const;
  // Where a text's glyphs put ink within `box` (window points, whole pixels at `scale`), cut to
  // what lets the text show: one coverage byte a pixel, row after row.
  struct Mask {
    int x0 = 0, y0 = 0, width = 0, height = 0;  // in window pixels
    std::vector<unsigned char> coverage;
    unsigned char at(int x, int y) const {
      x -= x0;
      y -= y0;
      return x < 0 || y < 0 || x >= width || y >= height ? 0 : coverage[static_cast<std::size_t>(y * width + x)];
    }
  };
  Mask inkMask(const Text& text, const Rect& box) const;
  // What lets a text show, in window points: what clips its view, its own cut, the lists.
  Rect shownArea(const Text& text) const;

  Window& window;
  Rect bounds;
  double scale;
  std::vector<Seen> seen;
  std::vector<Message> messages;
  std::optional<std::pair<std::size_t, std::size_t>> reach;  // the walk's indexes a person can reach
  std::vector<Text> texts;                                   // in reach and drawn, back to front
  std::vector<const View*> offScreen;                        // controls found off screen

 private:
  ImagePtr picture_;
  std::vector<std::shared_ptr<View>> held_;
};

// The pieces of the checker's rules that its parts share.
namespace sight {

// Below this opacity a view counts as not shown (as hit testing does).
inline constexpr double kVisibleAlpha = 0.01;
// Frames and ink extents land on fractions of a point; less than this past an edge is rounding.
inline constexpr double kSlack = 0.5;
// Overlaps smaller than this (in square points) are a shared edge, not a view drawn over another.
inline constexpr double kOverlapArea = 1;

// Lists, carousels and a picker's wheels bring what they hold into sight by moving it.
bool scrolls(const View& view);
// Whether a view hides what lies under it.
bool opaque(const View& view);
// Whether a view puts anything on the screen of its own (not only through its subviews).
bool paints(const View& view);
// How far `r` runs past `area` and at which edge; nothing when within the slack.
std::optional<std::string> overrun(const Rect& r, const Rect& area, const std::string& what);
// The part of a list's content its bounds can be scrolled over, in its own coordinates.
Rect reachableContent(const ScrollView& list);
// How a finding names a view: its text, its tag, for a control or a row the first text inside it.
std::string nameOf(const View& view, bool readInside = false);
// "Button \"取消\"": how a detail names another view.
std::string describe(const View& view);
ScreenFinding finding(ScreenFinding::Kind kind, const View& view, const Rect& frame, std::string detail);
// The full name of a type, namespaces included.
std::string demangledName(const std::type_info& type);

}  // namespace sight
}  // namespace kit
