#include "kit/ui/ScreenChecker.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include "kit/graphics/NamedImage.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Carousel.h"
#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/Control.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/MessageBox.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

using Kind = ScreenFinding::Kind;

// Below this opacity a view counts as not shown (as hit testing does).
constexpr double kVisibleAlpha = 0.01;
// Frames and ink extents land on fractions of a point; less than this past an edge is rounding.
constexpr double kSlack = 0.5;
// How far a message box may sit from the middle it is meant for.
constexpr double kCentreSlack = 1;
// Overlaps smaller than this (in square points) are a shared edge, not a view drawn over another.
constexpr double kOverlapArea = 1;
// A layer over the whole window at least this opaque holds the screen behind it.
constexpr double kLayerAlpha = 0.1;

constexpr double kFar = std::numeric_limits<double>::max() / 4;
const Rect kEverywhere(-kFar, -kFar, 2 * kFar, 2 * kFar);

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", std::round(v * 10) / 10);
  return buf;
}

std::string demangled(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  return out;
}

// A view as the tree walk saw it.
struct Seen {
  View* view = nullptr;
  Rect frame;        // its bounds in window coordinates
  Rect clip;         // what clips it: its clipping ancestors and the window
  Rect textClip;     // the same, leaving out lists (what a list scrolls away is not cut off)
  Rect folding;      // the clipping ancestors that do not scroll, without the window
  bool interactive;  // it and all its ancestors take touches
  std::size_t end;   // the index past its last descendant: views from there on are drawn over it
};

// Lists and carousels bring what they hold into sight by moving it.
bool scrolls(const View& view) {
  if (auto* list = dynamic_cast<const ScrollView*>(&view)) return list->isScrollEnabled();
  return dynamic_cast<const Carousel*>(&view) != nullptr;
}

void collect(View& view, const Rect& clip, const Rect& textClip, const Rect& folding, bool interactive,
             std::vector<Seen>& out) {
  if (view.isHidden() || view.alpha() < kVisibleAlpha) return;
  const Rect frame = view.convertRect(view.bounds(), nullptr);
  interactive = interactive && view.isUserInteractionEnabled();
  const std::size_t index = out.size();
  out.push_back({&view, frame, clip, textClip, folding, interactive, 0});
  Rect innerClip = clip, innerText = textClip, innerFolding = folding;
  if (view.clipsToBounds()) {
    innerClip = clip.intersection(frame);
    if (!scrolls(view)) {
      innerText = textClip.intersection(frame);
      innerFolding = folding.intersection(frame);
    } else {
      // Text a list has moved past its own edge, or past the edges of what holds it, comes back
      // by scrolling; only what clips inside the list can cut it for good.
      innerText = Rect(-1e9, -1e9, 2e9, 2e9);
    }
  }
  // What a container that clips has folded away (a closed drawer) is out of reach on purpose.
  if (!view.clipsToBounds() || !innerFolding.isEmpty()) {
    const auto subviews = view.subviews();
    for (const auto& sub : subviews) collect(*sub, innerClip, innerText, innerFolding, interactive, out);
  }
  out[index].end = out.size();
}

std::optional<std::string> textOf(const View& view) {
  if (auto* label = dynamic_cast<const Label*>(&view)) return label->text();
  if (auto* button = dynamic_cast<const Button*>(&view)) return button->currentTitle();
  if (auto* field = dynamic_cast<const TextField*>(&view)) {
    return field->text().empty() ? field->placeholder() : field->text();
  }
  if (auto* textView = dynamic_cast<const TextView*>(&view)) {
    return textView->text().empty() ? textView->placeholder() : textView->text();
  }
  return std::nullopt;
}

// How a finding names a view: its text, its tag, for a control or a row the first text inside it
// (what a person reads on it), else its class.
// A message box is named by what it says too.
std::string nameOf(const View& view, bool readInside = false) {
  if (auto text = textOf(view); text && !text->empty()) return *text;
  if (view.tag() != 0) return "#" + std::to_string(view.tag());
  if (!readInside && !dynamic_cast<const Control*>(&view) && !dynamic_cast<const TableViewCell*>(&view) &&
      !dynamic_cast<const CollectionViewCell*>(&view)) {
    return ScreenChecker::className(typeid(view));
  }
  std::string inner;
  const std::function<bool(const View&)> find = [&](const View& v) {
    for (const auto& sub : v.subviews()) {
      if (sub->isHidden()) continue;
      if (auto text = textOf(*sub); text && !text->empty()) {
        inner = *text;
        return true;
      }
      if (find(*sub)) return true;
    }
    return false;
  };
  if (find(view)) return inner;
  return ScreenChecker::className(typeid(view));
}

// How far `r` runs past `area` and at which edge; nothing when within the slack.
std::optional<std::string> overrun(const Rect& r, const Rect& area, const std::string& what) {
  const std::pair<double, const char*> edges[] = {
      {area.minX() - r.minX(), "left"},
      {r.maxX() - area.maxX(), "right"},
      {area.minY() - r.minY(), "top"},
      {r.maxY() - area.maxY(), "bottom"},
  };
  const auto worst = std::max_element(std::begin(edges), std::end(edges),
                                      [](const auto& a, const auto& b) { return a.first < b.first; });
  if (worst->first <= kSlack) return std::nullopt;
  if (area.isEmpty() || !r.intersects(area)) return "wholly outside " + what;
  return number(worst->first) + " pt past the " + worst->second + " edge of " + what;
}

// The part of a list's content its bounds can be scrolled over, in its own coordinates.
Rect reachableContent(const ScrollView& list) {
  const Size content = list.contentSize();
  const EdgeInsets inset = list.contentInset();
  const Size size = list.bounds().size;
  const double x0 = -inset.left, y0 = -inset.top;
  const double x1 = std::max(x0 + size.width, content.width + inset.right);
  const double y1 = std::max(y0 + size.height, content.height + inset.bottom);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Whether a view puts anything on the screen of its own (not only through its subviews).
bool paints(const View& view);

// What a view and its subviews draw, in window coordinates (a label's glyphs, not its box).
Rect drawnRect(const View& view) {
  if (view.isHidden() || view.alpha() < kVisibleAlpha) return {};
  Rect drawn;
  if (auto* label = dynamic_cast<const Label*>(&view)) {
    const Rect ink = label->inkRect();
    if (!ink.isEmpty()) drawn = label->convertRect(ink, nullptr);
  } else if (paints(view)) {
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
      if (auto why = overrun(inList, reachableContent(*list), "what its list scrolls to")) {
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

bool isTarget(const Seen& seen) {
  if (!seen.interactive || seen.frame.width() < 1 || seen.frame.height() < 1) return false;
  if (auto* control = dynamic_cast<const Control*>(seen.view)) return control->isEnabled();
  return dynamic_cast<const TableViewCell*>(seen.view) || dynamic_cast<const CollectionViewCell*>(seen.view);
}

bool paints(const View& view) {
  if (view.backgroundColor().a > kVisibleAlpha || view.borderWidth() > 0) return true;
  if (auto* label = dynamic_cast<const Label*>(&view)) return !label->text().empty();
  if (auto* image = dynamic_cast<const ImageView*>(&view)) return image->image() != nullptr;
  // The kit's own views draw only what the checks above see; a view of the app's that draws
  // itself is taken to paint.
  return view.drawsOwnContent() && demangled(typeid(view)).rfind("kit::", 0) != 0;
}

// Whether a view hides what lies under it.
bool opaque(const View& view) {
  if (view.backgroundColor().a >= 0.9) return true;
  auto* image = dynamic_cast<const ImageView*>(&view);
  return image && image->image() && !image->image()->hasAlpha();
}

struct Message {
  std::size_t outer;  // index into the walk
  View* box;
  bool centred;
  bool blocks;
};

std::optional<Message> messageAt(const std::vector<Seen>& seen, std::size_t i) {
  View* view = seen[i].view;
  if (auto* overlay = dynamic_cast<StatusOverlay*>(view)) {
    return Message{i, overlay->hudView().get(), true, StatusOverlay::maskType() != StatusOverlay::MaskType::None};
  }
  if (auto* alert = dynamic_cast<AlertView*>(view)) return Message{i, alert->contentView().get(), true, true};
  if (auto* hud = dynamic_cast<ProgressHUD*>(view)) return Message{i, hud->box().get(), true, true};
  if (auto* sheet = dynamic_cast<ActionSheet*>(view)) return Message{i, sheet->panel().get(), false, true};
  if (auto* box = dynamic_cast<MessageBox*>(view)) return Message{i, view, true, box->blocksScreenBehind()};
  return std::nullopt;
}

// "Button \"取消\"": how a detail names another view.
std::string describe(const View& view) { return ScreenChecker::className(typeid(view)) + " \"" + nameOf(view) + "\""; }

ScreenFinding finding(Kind kind, const View& view, const Rect& frame, std::string detail) {
  const bool message = kind == Kind::HiddenMessage || kind == Kind::OffCentre;
  return {kind, ScreenChecker::className(typeid(view)), nameOf(view, message), frame, std::move(detail)};
}

}  // namespace

std::string ScreenFinding::kindName(Kind kind) {
  switch (kind) {
    case Kind::OffScreen: return "off screen";
    case Kind::Covered: return "covered";
    case Kind::ClippedText: return "clipped text";
    case Kind::MissingPicture: return "missing picture";
    case Kind::HiddenMessage: return "hidden message";
    case Kind::OffCentre: return "off centre";
  }
  return "unknown";
}

std::optional<ScreenFinding::Kind> ScreenFinding::kindNamed(std::string_view name) {
  std::string spaced(name);
  std::replace(spaced.begin(), spaced.end(), '-', ' ');
  for (Kind kind : {Kind::OffScreen, Kind::Covered, Kind::ClippedText, Kind::MissingPicture, Kind::HiddenMessage,
                    Kind::OffCentre}) {
    if (kindName(kind) == spaced) return kind;
  }
  return std::nullopt;
}

std::string ScreenFinding::line() const {
  std::string out = kindName(kind) + ": ";
  if (!viewClass.empty()) out += viewClass + " ";
  out += "\"" + name + "\"";
  if (!viewClass.empty()) {
    out += " (" + number(frame.x()) + "," + number(frame.y()) + " " + number(frame.width()) + "x" +
           number(frame.height()) + ")";
  }
  if (!detail.empty()) out += ": " + detail;
  return out;
}

ScreenChecker::ScreenChecker(std::shared_ptr<Window> window) : window_(std::move(window)) {}

std::string ScreenChecker::className(const std::type_info& type) {
  const std::string name = demangled(type);
  // Template arguments would hold "::" too; screens and views are plain classes.
  const auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string ScreenChecker::shownText(const View& view) { return textOf(view).value_or(""); }

std::vector<std::shared_ptr<View>> ScreenChecker::viewsInSight() {
  std::vector<std::shared_ptr<View>> views;
  if (!window_) return views;
  window_->layoutIfNeeded();
  const Rect windowBounds = window_->bounds();
  std::vector<Seen> seen;
  collect(*window_, windowBounds, windowBounds, kEverywhere, true, seen);
  // Back to front: the opaque parts seen so far from the front hide what comes before them.
  std::vector<Rect> hiding;
  std::vector<bool> inSight(seen.size(), false);
  for (std::size_t i = seen.size(); i-- > 0;) {
    const Seen& s = seen[i];
    const Rect shown = s.frame.intersection(s.clip);
    if (shown.isEmpty()) continue;
    const Point middle = shown.center();
    inSight[i] = std::none_of(hiding.begin(), hiding.end(), [&](const Rect& r) { return r.contains(middle); });
    if (opaque(*s.view)) hiding.push_back(shown);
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
  Window& window = *window_;
  window.layoutIfNeeded();
  const Rect windowBounds = window.bounds();
  std::vector<Seen> seen;
  collect(window, windowBounds, windowBounds, kEverywhere, true, seen);

  // --- Messages: front-most, whole, centred ---
  std::vector<Message> messages;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (auto message = messageAt(seen, i)) messages.push_back(*message);
  }
  if (StatusOverlay::isVisible() && Window::keyWindow() == window_) {
    const auto overlay = StatusOverlay::sharedView();
    const bool inTree = std::any_of(messages.begin(), messages.end(),
                                    [&](const Message& m) { return seen[m.outer].view == overlay.get(); });
    if (!inTree) {
      findings.push_back(finding(Kind::HiddenMessage, *overlay->statusLabel(), {},
                                 "the status overlay shows, but not in the window"));
    }
  }
  for (const Message& message : messages) {
    View* box = message.box;
    if (!box || box->isHidden()) continue;
    const Rect frame = box->convertRect(box->bounds(), nullptr);
    if (frame.width() < 1 || frame.height() < 1) {
      findings.push_back(finding(Kind::HiddenMessage, *box, frame, "drawn with no size"));
      continue;
    }
    if (auto why = overrun(frame, windowBounds, "the window")) {
      findings.push_back(finding(Kind::HiddenMessage, *box, frame, *why));
    }
    for (std::size_t j = seen[message.outer].end; j < seen.size(); ++j) {
      const Rect over = seen[j].frame.intersection(seen[j].clip).intersection(frame);
      if (over.width() * over.height() < kOverlapArea || !paints(*seen[j].view)) continue;
      findings.push_back(finding(Kind::HiddenMessage, *box, frame,
                                 "under " + describe(*seen[j].view)));
      break;
    }
    if (!message.centred) continue;
    if (View* holder = box->superviewPtr()) {
      const View& holderView = *holder;
      const Rect area = holder->convertRect(holder->bounds(), nullptr).intersection(windowBounds);
      const double dx = frame.midX() - area.midX(), dy = frame.midY() - area.midY();
      if (!area.isEmpty() && (std::abs(dx) > kCentreSlack || std::abs(dy) > kCentreSlack)) {
        std::string where;
        if (std::abs(dy) > kCentreSlack) where += number(std::abs(dy)) + " pt " + (dy > 0 ? "below" : "above");
        if (std::abs(dx) > kCentreSlack) {
          where += (where.empty() ? "" : " and ") + number(std::abs(dx)) + " pt " + (dx > 0 ? "right of" : "left of");
        }
        findings.push_back(finding(Kind::OffCentre, *box, frame,
                                   where + " the middle of " + className(typeid(holderView)) + " " + number(area.midX()) +
                                       "," + number(area.midY())));
      }
    }
  }
  // Under a message that holds the screen only the message can be reached; so too under a layer
  // laid over the whole window (an advert, a dimmed sheet), only the layer.
  std::optional<std::pair<std::size_t, std::size_t>> reachable;
  for (std::size_t i = 1; i < seen.size(); ++i) {
    const Seen& s = seen[i];
    const Rect shown = s.frame.intersection(s.clip);
    if (s.interactive && s.view->backgroundColor().a >= kLayerAlpha &&
        shown.insetBy(-kSlack, -kSlack).intersection(windowBounds) == windowBounds) {
      reachable = std::pair{i, s.end};
    }
  }
  for (const Message& message : messages) {
    if (message.blocks && (!reachable || message.outer > reachable->first)) {
      reachable = std::pair{message.outer, seen[message.outer].end};
    }
  }
  const auto insideMessage = [&](const View* view) {
    return std::any_of(messages.begin(), messages.end(), [&](const Message& m) {
      return view == seen[m.outer].view || view->isDescendantOf(seen[m.outer].view);
    });
  };

  // --- Controls: on screen and not covered ---
  std::set<const View*> offScreen;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const Seen& s = seen[i];
    if (!isTarget(s)) continue;
    if (reachable && (i < reachable->first || i >= reachable->second)) continue;
    if (s.frame.intersection(s.folding).isEmpty()) continue;
    if (auto out = unreachable(*s.view, windowBounds)) {
      if (offScreen.insert(out->view).second) {
        findings.push_back(finding(Kind::OffScreen, *out->view, out->frame, out->detail));
      }
      continue;
    }
    const Rect shown = s.frame.intersection(s.clip);
    if (shown.isEmpty()) continue;  // scrolled out of sight
    const auto hit = window.hitTest(shown.center());
    if (hit && (hit.get() == s.view || hit->isDescendantOf(s.view) || s.view->isDescendantOf(hit.get()))) continue;
    if (hit && insideMessage(hit.get())) continue;
    // Something in front of a list's row that the list scrolls away from is no cover for good.
    const View* list = nullptr;
    for (View* a = s.view->superviewPtr(); a && !list; a = a->superviewPtr()) {
      if (scrolls(*a)) list = a;
    }
    if (hit && list && !hit->isDescendantOf(list)) continue;
    findings.push_back(finding(Kind::Covered, *s.view, s.frame,
                               hit ? "a tap on its middle lands on " + describe(*hit)
                                   : "a tap on its middle reaches nothing"));
  }

  // --- Text: the ink stays inside what clips it ---
  for (const Seen& s : seen) {
    auto* label = dynamic_cast<Label*>(s.view);
    if (!label || label->text().empty() || s.frame.intersection(s.clip).isEmpty()) continue;
    // The title of a button found off screen is cut by the same fault.
    if (std::any_of(offScreen.begin(), offScreen.end(), [&](const View* v) { return label->isDescendantOf(v); })) {
      continue;
    }
    const Rect ink = label->inkRect();
    if (ink.isEmpty()) continue;
    const Rect inkInWindow = label->convertRect(ink, nullptr);
    // A row its list has moved past the window's edge comes back by scrolling: inside a list
    // that lies within the window, the ink has to stay inside what the list scrolls to.
    const ScrollView* list = nullptr;
    for (View* a = label->superviewPtr(); a && !list; a = a->superviewPtr()) {
      if (scrolls(*a)) list = dynamic_cast<const ScrollView*>(a);
    }
    if (list && overrun(list->convertRect(list->bounds(), nullptr), windowBounds, "the window")) list = nullptr;
    std::optional<std::string> why = list ? overrun(label->convertRect(ink, list), reachableContent(*list), "what its list scrolls to")
                                          : overrun(inkInWindow, windowBounds, "the window");
    if (!why && label->clipsToBounds()) why = overrun(inkInWindow, s.frame, "the label");
    if (!why) why = overrun(inkInWindow, s.textClip, "the view that clips it");
    if (why) findings.push_back(finding(Kind::ClippedText, *label, s.frame, "ink " + *why));
  }
  return findings;
}

}  // namespace kit
