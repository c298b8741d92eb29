#include "kit/ui/ScreenChecker.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "kit/graphics/NamedImage.h"
#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/Control.h"
#include "kit/ui/KeyboardView.h"
#include "kit/ui/Responder.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScreenSight.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

using Kind = ScreenFinding::Kind;
using Seen = ScreenSight::Seen;
using sight::describe;
using sight::finding;
using sight::kSlack;
using sight::kVisibleAlpha;
using sight::overrun;
using sight::scrolls;

// How far a message box may sit from the middle it is meant for.
constexpr double kCentreSlack = 1;

// What a view and its subviews draw, in window coordinates (a label's glyphs, not its box).
Rect drawnRect(const View& view) {
  if (view.isHidden() || view.alpha() < kVisibleAlpha) return {};
  Rect drawn;
  if (auto* label = dynamic_cast<const Label*>(&view)) {
    const Rect ink = label->inkRect();
    if (!ink.isEmpty()) drawn = label->convertRect(ink, nullptr);
  } else if (sight::paints(view)) {
    drawn = view.convertRect(view.bounds(), nullptr);
  }
  for (const auto& sub : view.subviews()) drawn = drawn.unite(drawnRect(*sub));
  return drawn;
}

struct Unreachable {
  View* view;
  Rect frame;
  std::string detail;
};

// Whether scrolling the lists `view` sits in can bring it into the window; when not, the view that
// cannot be brought there (it, or a list it sits in that itself lies outside) and why.
std::optional<Unreachable> unreachable(View& view, const Rect& windowBounds) {
  const Rect frame = view.convertRect(view.bounds(), nullptr);
  for (View* a = view.superviewPtr(); a; a = a->superviewPtr()) {
    if (!scrolls(*a)) continue;
    if (auto* list = dynamic_cast<ScrollView*>(a)) {
      const Rect inList = view.convertRect(view.bounds(), list);
      if (auto why = overrun(inList, sight::reachableContent(*list), "what its list scrolls to")) {
        return Unreachable{&view, frame, *why};
      }
    }
    return unreachable(*a, windowBounds);
  }
  if (auto why = overrun(frame, windowBounds, "the window")) {
    // A control whose touch area only runs past the edge, with all it draws inside, looks whole.
    const Rect drawn = drawnRect(view);
    if (drawn.isEmpty() || !frame.intersects(windowBounds) || overrun(drawn, windowBounds, "")) {
      return Unreachable{&view, frame, *why};
    }
  }
  return std::nullopt;
}

bool foldsOnlyAtWindow(const Seen& seen, const Rect& windowBounds) {
  return seen.folding.insetBy(-kSlack, -kSlack).intersection(windowBounds) == windowBounds;
}

// The parts of [from, to] that none of `covers` (each a closed interval) overlaps.
bool gapLeft(double from, double to, std::vector<std::pair<double, double>> covers) {
  if (from > to) return false;
  std::sort(covers.begin(), covers.end());
  double at = from;
  for (const auto& [a, b] : covers) {
    if (a > at) return true;
    at = std::max(at, b);
    if (at >= to) return false;
  }
  return at < to;
}

// Whether some offset its list can reach brings a row's middle, now at `middle`, into the part of
// the list on screen and out from under every one of `covers` (window points). Each axis the list
// scrolls along is tried on its own.
bool listCanUncover(const ScrollView& list, const Rect& listShown, Point middle, const std::vector<Rect>& covers) {
  const Rect content = sight::reachableContent(list);
  const Point offset = list.contentOffset();
  const Size size = list.bounds().size;
  // How far the row's middle can move: the content moves against the offset.
  const double upBy = content.maxY() - size.height - offset.y, downBy = offset.y - content.minY();
  const double leftBy = content.maxX() - size.width - offset.x, rightBy = offset.x - content.minX();
  std::vector<std::pair<double, double>> across, along;
  for (const Rect& c : covers) {
    if (c.minX() <= middle.x && middle.x < c.maxX()) across.push_back({c.minY(), c.maxY()});
    if (c.minY() <= middle.y && middle.y < c.maxY()) along.push_back({c.minX(), c.maxX()});
  }
  const bool vertical =
      listShown.minX() <= middle.x && middle.x < listShown.maxX() &&
      gapLeft(std::max(listShown.minY(), middle.y - std::max(0.0, upBy)),
              std::min(listShown.maxY(), middle.y + std::max(0.0, downBy)), across);
  const bool horizontal =
      listShown.minY() <= middle.y && middle.y < listShown.maxY() &&
      gapLeft(std::max(listShown.minX(), middle.x - std::max(0.0, leftBy)),
              std::min(listShown.maxX(), middle.x + std::max(0.0, rightBy)), along);
  return vertical || horizontal;
}

// The keyboard, or one of its parts.
bool isKeyboard(const View* view) {
  for (; view; view = view->superviewPtr()) {
    if (dynamic_cast<const KeyboardView*>(view)) return true;
  }
  return false;
}

// Whether `frame` runs past the window's top edge and no other.
bool onlyPastTop(const Rect& frame, const Rect& windowBounds) {
  if (frame.minY() >= windowBounds.minY() - kSlack) return false;
  const Rect rest(frame.x(), windowBounds.minY(), frame.width(), std::max(0.0, frame.maxY() - windowBounds.minY()));
  return !overrun(rest, windowBounds, "");
}

// Why part of a control's title cannot be read, if it cannot: something opaque drawn in front of
// it (not the keyboard, which is judged by the control's middle) hides some of its ink.
std::optional<std::string> titlePartlyHidden(const ScreenSight& sight, std::size_t index) {
  const Seen& control = sight.seen[index];
  for (const auto& text : sight.texts) {
    if (text.index < index || text.index >= control.end) continue;
    const Rect area = sight.shownArea(text);
    for (std::size_t j = control.end; j < sight.seen.size(); ++j) {
      const Seen& s = sight.seen[j];
      if (!sight::opaque(*s.view) || isKeyboard(s.view) || sight.insideMessage(s.view)) continue;
      const Rect over = s.frame.intersection(s.clip);
      for (const Rect& line : text.lines) {
        const Rect hidden = line.intersection(area).intersection(over);
        if (hidden.width() * hidden.height() >= sight::kOverlapArea) {
          return "part of its title lies under " + describe(*s.view);
        }
      }
    }
  }
  return std::nullopt;
}

// Whether a text sits on a box of its own, smaller than the window (a note or a panel put up over
// the screen), rather than on the screen's own page: a form's captions may lie under the keyboard
// while a person types, a note put up to be read may not.
bool onABox(const View& text, const Rect& windowBounds) {
  for (const View* v = text.superviewPtr(); v; v = v->superviewPtr()) {
    if (v->backgroundColor().a < 0.5) continue;
    const Rect frame = v->convertRect(v->bounds(), nullptr);
    return frame.width() < windowBounds.width() - sight::kSlack && frame.height() < windowBounds.height() / 2;
  }
  return false;
}

// Whether text drawn in `holder` lies under `area` (window points).
bool textUnder(const ScreenSight& sight, const View& holder, const Rect& area) {
  return std::any_of(sight.texts.begin(), sight.texts.end(), [&](const ScreenSight::Text& text) {
    const View* view = sight.seen[text.index].view;
    if (view != &holder && !view->isDescendantOf(&holder)) return false;
    return std::any_of(text.lines.begin(), text.lines.end(), [&](const Rect& line) {
      const Rect under = line.intersection(sight.shownArea(text)).intersection(area);
      return under.width() * under.height() >= sight::kOverlapArea;
    });
  });
}

// Whether the view is the input that has the keyboard.
bool isInput(const View& view) { return Responder::firstResponder().get() == &view; }

// Whether the view is, or holds, the input that has the keyboard.
bool isEditing(const View& view) {
  const auto first = Responder::firstResponder();
  const auto* input = dynamic_cast<const View*>(first.get());
  return input && (input == &view || input->isDescendantOf(&view));
}

bool isTarget(const Seen& seen) {
  if (!seen.interactive || seen.frame.width() < 1 || seen.frame.height() < 1) return false;
  if (auto* control = dynamic_cast<const Control*>(seen.view)) return control->isEnabled();
  // A text view is no control, but a person typing into it must see it.
  if (isInput(*seen.view)) return true;
  return dynamic_cast<const TableViewCell*>(seen.view) || dynamic_cast<const CollectionViewCell*>(seen.view);
}

}  // namespace

ScreenChecker::ScreenChecker(std::shared_ptr<Window> window) : window_(std::move(window)) {}

std::string ScreenChecker::className(const std::type_info& type) {
  const std::string name = sight::demangledName(type);
  // Template arguments would hold "::" too; screens and views are plain classes.
  const auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string ScreenChecker::shownText(const View& view) { return sight::textOf(view).value_or(""); }

std::vector<std::shared_ptr<View>> ScreenChecker::viewsInSight() {
  std::vector<std::shared_ptr<View>> views;
  if (!window_) return views;
  const ScreenSight sight(*window_);
  const auto& seen = sight.seen;
  // Back to front: the opaque parts seen so far from the front hide what comes before them.
  std::vector<Rect> hiding;
  std::vector<bool> inSight(seen.size(), false);
  for (std::size_t i = seen.size(); i-- > 0;) {
    const Seen& s = seen[i];
    const Rect shown = s.frame.intersection(s.clip);
    if (shown.isEmpty()) continue;
    const Point middle = shown.center();
    inSight[i] = std::none_of(hiding.begin(), hiding.end(), [&](const Rect& r) { return r.contains(middle); });
    if (sight::opaque(*s.view)) hiding.push_back(shown);
  }
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (inSight[i]) views.push_back(seen[i].view->sharedView());
  }
  return views;
}

std::vector<ScreenFinding> ScreenChecker::check() {
  std::vector<ScreenFinding> findings;
  for (const auto& name : NamedImage::takeMissingNames()) {
    findings.push_back({Kind::MissingPicture, {}, name, {}, "no picture of that name in the bundle"});
  }
  if (!window_) return findings;
  ScreenSight sight(*window_);
  checkMessages(sight, findings);
  checkControls(sight, findings);
  checkClippedText(sight, findings);
  checkTextOverText(sight, findings);
  checkContrast(sight, findings);
  return findings;
}

void ScreenChecker::checkMessages(ScreenSight& sight, std::vector<ScreenFinding>& findings) {
  const auto& seen = sight.seen;
  if (StatusOverlay::isVisible() && Window::keyWindow().get() == &sight.window) {
    const auto overlay = StatusOverlay::sharedView();
    const bool inTree = std::any_of(sight.messages.begin(), sight.messages.end(),
                                    [&](const ScreenSight::Message& m) { return seen[m.outer].view == overlay.get(); });
    if (!inTree) {
      findings.push_back(finding(Kind::HiddenMessage, *overlay->statusLabel(), {},
                                 "the status overlay shows, but not in the window"));
    }
  }
  for (const ScreenSight::Message& message : sight.messages) {
    View* box = message.box;
    if (!box || box->isHidden()) continue;
    const Rect frame = box->convertRect(box->bounds(), nullptr);
    if (frame.width() < 1 || frame.height() < 1) {
      findings.push_back(finding(Kind::HiddenMessage, *box, frame, "drawn with no size"));
      continue;
    }
    if (auto why = overrun(frame, sight.bounds, "the window")) {
      findings.push_back(finding(Kind::HiddenMessage, *box, frame, *why));
    }
    for (std::size_t j = seen[message.outer].end; j < seen.size(); ++j) {
      const Rect over = seen[j].frame.intersection(seen[j].clip).intersection(frame);
      if (over.width() * over.height() < sight::kOverlapArea || !sight::paints(*seen[j].view)) continue;
      if (isKeyboard(seen[j].view)) {
        // A message the keyboard hides goes unread as surely as one drawn over; a sheet's panel
        // may rise above the keyboard over a backdrop that runs on under it.
        if (!textUnder(sight, *box, over)) continue;
        ScreenFinding found = finding(Kind::Covered, *box, frame, "under the keyboard");
        found.name = sight::nameOf(*box, true);
        findings.push_back(std::move(found));
      } else {
        findings.push_back(finding(Kind::HiddenMessage, *box, frame, "under " + describe(*seen[j].view)));
      }
      break;
    }
    if (!message.centred) continue;
    if (View* holder = box->superviewPtr()) {
      const View& holderView = *holder;
      const Rect area = holder->convertRect(holder->bounds(), nullptr).intersection(sight.bounds);
      const double dx = frame.midX() - area.midX(), dy = frame.midY() - area.midY();
      if (!area.isEmpty() && (std::abs(dx) > kCentreSlack || std::abs(dy) > kCentreSlack)) {
        std::string where;
        const auto number = ScreenFinding::number;
        if (std::abs(dy) > kCentreSlack) where += number(std::abs(dy)) + " pt " + (dy > 0 ? "below" : "above");
        if (std::abs(dx) > kCentreSlack) {
          where += (where.empty() ? "" : " and ") + number(std::abs(dx)) + " pt " + (dx > 0 ? "right of" : "left of");
        }
        findings.push_back(finding(Kind::OffCentre, *box, frame,
                                   where + " the middle of " + className(typeid(holderView)) + " " +
                                       number(area.midX()) + "," + number(area.midY())));
      }
    }
  }
}

void ScreenChecker::checkControls(ScreenSight& sight, std::vector<ScreenFinding>& findings) {
  const auto& seen = sight.seen;
  const bool keyboardUp = std::any_of(seen.begin(), seen.end(), [](const Seen& s) { return isKeyboard(s.view); });
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const Seen& s = seen[i];
    if (!isTarget(s) || !sight.inReach(i)) continue;
    // What a container smaller than the window that clips has folded away (a closed drawer, a
    // card's hidden part) is out of reach on purpose; what only a container over the whole window
    // (the navigation container) cuts off has left the window, and is lost.
    if (s.frame.intersection(s.folding).isEmpty() && !foldsOnlyAtWindow(s, sight.bounds)) continue;
    auto out = unreachable(*s.view, sight.bounds);
    // While a person types, a screen moved up to make room for the keyboard may take the top of
    // what holds a control past the window's top edge, as on a phone; the control itself still in
    // the window is lost only for as long as they type.
    if (out && out->view != s.view && keyboardUp && !overrun(s.frame, sight.bounds, "") &&
        onlyPastTop(out->frame, sight.bounds)) {
      out.reset();
    }
    if (out) {
      if (std::find(sight.offScreen.begin(), sight.offScreen.end(), out->view) == sight.offScreen.end()) {
        sight.offScreen.push_back(out->view);
        findings.push_back(finding(Kind::OffScreen, *out->view, out->frame, out->detail));
      }
      continue;
    }
    const Rect shown = s.frame.intersection(s.clip);
    if (shown.isEmpty()) continue;  // scrolled out of sight, or folded away
    const Point middle = shown.center();
    auto hit = sight.window.hitTest(middle);
    const bool hitsIt = hit && (hit.get() == s.view || hit->isDescendantOf(s.view) || s.view->isDescendantOf(hit.get()));
    const Seen* hider = sight.opaqueInFront(i, middle);
    // A passing message drawn over a control is the message's to show for its moment; one that
    // holds the screen leaves the control out of reach altogether.
    if (hider && sight.insideMessage(hider->view)) hider = nullptr;
    if (hitsIt && !hider) {
      if (auto why = titlePartlyHidden(sight, i)) findings.push_back(finding(Kind::Covered, *s.view, s.frame, *why));
      continue;
    }
    if (hit && !hider && sight.insideMessage(hit.get())) continue;
    // A row of a list is covered for good only when no offset the list reaches brings it out.
    const View* scroller = nullptr;
    for (View* a = s.view->superviewPtr(); a && !scroller; a = a->superviewPtr()) {
      if (scrolls(*a)) scroller = a;
    }
    const auto* list = dynamic_cast<const ScrollView*>(scroller);
    // A carousel's or a wheel's rows move through what lies in front of them.
    if (scroller && !list && !hider && hit && !hit->isDescendantOf(scroller)) continue;
    const View* coverView = hider ? hider->view : hit.get();
    // What the keyboard covers of a form while a person types is out of reach only for as long as
    // they type, as on a phone; the field they type into must show above it. (A message, and a
    // note on a box of its own, are another matter: they are to be read now.)
    if (isKeyboard(coverView)) {
      if (isEditing(*s.view)) {
        findings.push_back(finding(Kind::Covered, *s.view, s.frame, "the field being typed into lies under the keyboard"));
      }
      continue;
    }
    if (list && coverView && !coverView->isDescendantOf(list)) {
      std::size_t listIndex = 0;
      while (listIndex < seen.size() && seen[listIndex].view != list) ++listIndex;
      if (listIndex == seen.size()) continue;
      std::vector<Rect> covers;
      if (hit && !hitsIt && !hit->isDescendantOf(list)) covers.push_back(hit->convertRect(hit->bounds(), nullptr));
      for (std::size_t j = seen[listIndex].end; j < seen.size(); ++j) {
        const Seen& c = seen[j];
        if (sight.insideMessage(c.view)) continue;
        if (sight::opaque(*c.view) || (c.interactive && sight::paints(*c.view))) {
          covers.push_back(c.frame.intersection(c.clip));
        }
      }
      const Seen& l = seen[listIndex];
      if (listCanUncover(*list, l.frame.intersection(l.clip), middle, covers)) continue;
      findings.push_back(finding(Kind::Covered, *s.view, s.frame,
                                 "under " + describe(*coverView) + " at every offset its list reaches"));
      continue;
    }
    if (hider) {
      findings.push_back(finding(Kind::Covered, *s.view, s.frame, "its middle lies under " + describe(*hider->view)));
    } else {
      findings.push_back(finding(Kind::Covered, *s.view, s.frame,
                                 hit ? "a tap on its middle lands on " + describe(*hit)
                                     : "a tap on its middle reaches nothing"));
    }
  }
  checkTextUnderKeyboard(sight, findings);
}

void ScreenChecker::checkTextUnderKeyboard(ScreenSight& sight, std::vector<ScreenFinding>& findings) {
  const auto& seen = sight.seen;
  const auto keyboard = std::find_if(seen.begin(), seen.end(), [](const Seen& s) {
    return dynamic_cast<const KeyboardView*>(s.view) != nullptr;
  });
  if (keyboard == seen.end()) return;
  const Rect keys = keyboard->frame.intersection(keyboard->clip);
  const auto keyboardIndex = static_cast<std::size_t>(keyboard - seen.begin());
  for (const auto& text : sight.texts) {
    const Seen& s = seen[text.index];
    // Controls are judged by their middle, the field typed into too; a placeholder says nothing
    // that must be read.
    if (text.index >= keyboardIndex || text.drawn.placeholder || isInput(*s.view)) continue;
    bool inControl = false;
    for (const View* v = s.view; v && !inControl; v = v->superviewPtr()) {
      inControl = dynamic_cast<const Control*>(v) || dynamic_cast<const TableViewCell*>(v) ||
                  dynamic_cast<const CollectionViewCell*>(v);
    }
    // A message's text goes with its box, found on its own.
    if (inControl || sight.insideMessage(s.view) || !onABox(*s.view, sight.bounds)) continue;
    const Rect area = sight.shownArea(text);
    for (const Rect& line : text.lines) {
      const Rect under = line.intersection(area).intersection(keys);
      if (under.width() * under.height() < sight::kOverlapArea) continue;
      // A list that scrolls the line out from under the keys leaves it readable.
      const ScrollView* list = nullptr;
      for (View* a = s.view->superviewPtr(); a && !list; a = a->superviewPtr()) {
        if (scrolls(*a)) list = dynamic_cast<const ScrollView*>(a);
      }
      if (list) {
        const auto listSeen = std::find_if(seen.begin(), seen.end(), [&](const Seen& l) { return l.view == list; });
        if (listSeen != seen.end() &&
            listCanUncover(*list, listSeen->frame.intersection(listSeen->clip), under.center(), {keys})) {
          continue;
        }
      }
      findings.push_back(finding(Kind::Covered, *s.view, s.frame, "its text lies under the keyboard"));
      break;
    }
  }
}

}  // namespace kit
