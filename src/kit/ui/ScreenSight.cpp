/*
 * Takes one snapshot of a window that a set of layout checks can query. The constructor lays out
 * and draws the window, then walks its views into a flat back-to-front list with the clips that
 * apply to each. From that list it picks out the messages, then the range a person can reach, then
 * the texts in that range, each step relying on the one before. The queries work with indexes into
 * the list, so its order must not change afterwards. The helpers in `sight` judge single views and
 * word the findings.
 */
#include "kit/ui/ScreenSight.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Animator.h"
#include "kit/ui/Button.h"
#include "kit/ui/Carousel.h"
#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/Control.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/MessageBox.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/ScreenChecker.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

using sight::kVisibleAlpha;

// A layer over the whole window at least this opaque holds the screen behind it.
constexpr double kLayerAlpha = 0.1;
// Where a navigation bar ends: a backdrop from there down holds the screen under the bar.
constexpr double kBarBottom = 64;

// A quarter of the largest double, so the rectangle's width of 2 * kFar and its far edges stay
// finite. It stands for "no clip yet" and leaves whatever it is intersected with unchanged.
constexpr double kFar = std::numeric_limits<double>::max() / 4;
const Rect kEverywhere(-kFar, -kFar, 2 * kFar, 2 * kFar);

// Falls back on the raw type name when demangling fails. The demangler allocates its result with
// malloc, hence the free, which also accepts null.
std::string demangled(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  return out;
}

// Adds the view, then its subtree, so a parent comes before its children and later siblings after
// earlier ones. For a window holding A (with a child A1) and B the indexes are 0, 1, 2, 3 and the
// ends 4, 3, 3, 4.
void collect(View& view, const Rect& clip, const Rect& textClip, const Rect& folding, const Rect& shownByLists,
             bool interactive, std::vector<ScreenSight::Seen>& out) {
  // Skips the whole subtree, so views inside a hidden parent are not in the walk. Only the view's
  // own alpha is compared, not the product with its ancestors'.
  if (view.isHidden() || view.alpha() < kVisibleAlpha) return;
  const Rect frame = view.convertRect(view.bounds(), nullptr);
  interactive = interactive && view.isUserInteractionEnabled();
  const std::size_t index = out.size();
  // The clips stored are those of the ancestors; the view's own clipping narrows only what is
  // passed to its children. The end stays 0 until the subtree has been walked.
  out.push_back({&view, frame, clip, textClip, folding, shownByLists, interactive, 0});
  Rect innerClip = clip, innerText = textClip, innerFolding = folding, innerLists = shownByLists;
  if (view.clipsToBounds()) {
    innerClip = clip.intersection(frame);
    // A scrolling container cuts `clip` and `shownByLists` but not `textClip` or `folding`,
    // because what it hides can be scrolled into sight. Any other clipping container cuts `clip`,
    // `textClip` and `folding`.
    if (sight::scrolls(view)) {
      innerLists = shownByLists.intersection(frame);
    } else {
      innerText = textClip.intersection(frame);
      innerFolding = folding.intersection(frame);
    }
  }
  // What a container that clips has folded away is walked too: a closed drawer inside the window
  // is out of reach on purpose, but a bar moved wholly out of the window is lost.
  const auto subviews = view.subviews();
  for (const auto& sub : subviews) collect(*sub, innerClip, innerText, innerFolding, innerLists, interactive, out);
  // Written through the index, since the recursion may have grown the vector and moved its
  // elements.
  out[index].end = out.size();
}

}  // namespace

namespace sight {

// The first matching type decides. A label without text gives an empty string rather than nothing,
// so callers test for both; an empty field or text view answers with its placeholder.
std::optional<std::string> textOf(const View& view) {
  if (auto* label = dynamic_cast<const Label*>(&view)) return label->text();
  if (auto* button = dynamic_cast<const Button*>(&view)) return button->currentTitle();
  if (auto* field = dynamic_cast<const TextField*>(&view)) {
    return field->text().empty() ? field->placeholder() : field->text();
  }
  if (auto* textView = dynamic_cast<const TextView*>(&view)) {
    return textView->text().empty() ? textView->placeholder() : textView->text();
  }
  if (auto* drawer = dynamic_cast<const DrawsText*>(&view)) {
    if (auto drawn = drawer->drawnText()) return drawn->layout.text();
  }
  return std::nullopt;
}

}  // namespace sight

namespace {

// For a MessageBox the view in the walk is the box itself; for the others the box is a part held
// by the view. A StatusOverlay holds the screen only while a mask type is set, and a sheet is the
// one kind not expected to be centred.
std::optional<ScreenSight::Message> messageAt(const std::vector<ScreenSight::Seen>& seen, std::size_t i) {
  View* view = seen[i].view;
  if (auto* overlay = dynamic_cast<StatusOverlay*>(view)) {
    return ScreenSight::Message{i, overlay->hudView().get(), true,
                                StatusOverlay::maskType() != StatusOverlay::MaskType::None};
  }
  if (auto* alert = dynamic_cast<AlertView*>(view)) return ScreenSight::Message{i, alert->contentView().get(), true, true};
  if (auto* hud = dynamic_cast<ProgressHUD*>(view)) return ScreenSight::Message{i, hud->box().get(), true, true};
  if (auto* sheet = dynamic_cast<ActionSheet*>(view)) return ScreenSight::Message{i, sheet->panel().get(), false, true};
  if (auto* box = dynamic_cast<MessageBox*>(view)) return ScreenSight::Message{i, view, true, box->blocksScreenBehind()};
  return std::nullopt;
}

}  // namespace

ScreenSight::ScreenSight(Window& w) : window(w), bounds(w.bounds()), scale(std::max(1.0, Screen::main().scale())) {
  window.layoutIfNeeded();
  // Drawing lays out what is pending, which may replace views (a list's rows): drawn first, the
  // tree the checks walk is the one in the picture. The walk holds every view it saw, so nothing
  // a check calls can free one under it.
  picture_ = rendered(window);
  // The window's bounds start both clips, while folding and lists start unlimited, so those two
  // tell only of containers inside the window.
  collect(window, bounds, bounds, kEverywhere, kEverywhere, true, seen);
  held_.reserve(seen.size());
  for (const Seen& s : seen) held_.push_back(s.view->sharedView());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (auto message = messageAt(seen, i)) messages.push_back(*message);
  }
  // Under a message that holds the screen only the message can be reached; under a backdrop laid
  // over the whole window (an advert, a dimmed strip, sheet or picker), only the backdrop and what
  // is drawn on it.
  for (std::size_t i = 1; i < seen.size(); ++i) {
    // The loop starts at 1 because index 0 is the window itself, whose own background would
    // otherwise count as a backdrop.
    const Seen& s = seen[i];
    const Rect shown = s.frame.intersection(s.clip);
    // A backdrop may leave the navigation bar free, whose button takes it away again.
    const Rect covered = shown.insetBy(-sight::kSlack, -sight::kSlack).intersection(bounds);
    // The outset by the slack, cut back to the window, lets an edge that falls 0.3 points short
    // still match. In a 320x480 window a backdrop from y 64 to 480 counts, while one that starts
    // at 100 does not.
    const bool belowBar = covered.minX() == bounds.minX() && covered.maxX() == bounds.maxX() &&
                          covered.maxY() == bounds.maxY() && covered.minY() <= bounds.minY() + kBarBottom;
    if (s.interactive && s.view->backgroundColor().a >= kLayerAlpha && belowBar) {
      // Runs to the end of the walk, not just to the end of the backdrop's subtree, so siblings
      // drawn over it stay in reach. A later backdrop replaces an earlier one.
      reach = std::pair{i, seen.size()};
    }
  }
  for (const Message& message : messages) {
    // Only a message in front of the current start takes over, and its range ends with its own
    // subtree. With a backdrop at 12, a message at 30 ending at 36 narrows the reach to 30 up to
    // 36, while a message at 5 changes nothing.
    if (message.blocks && (!reach || message.outer > reach->first)) {
      reach = std::pair{message.outer, seen[message.outer].end};
    }
  }
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const Seen& s = seen[i];
    auto* drawer = dynamic_cast<const DrawsText*>(s.view);
    // Needs `reach` to be final, which is why the texts are gathered last.
    if (!drawer || !inReach(i)) continue;
    auto drawn = drawer->drawnText();
    if (!drawn || drawn->layout.text().empty()) continue;
    Text text{i, std::move(*drawn), {}, s.textClip};
    for (const Rect& line : text.drawn.layout.lineInkRects()) {
      // A blank line keeps its place as an empty rectangle, so indexes in `lines` match the
      // layout's lines. Ink rectangles are relative to the layout, so the drawing origin is added
      // before converting to the window.
      text.lines.push_back(line.isEmpty() ? Rect()
                                          : s.view->convertRect(line.offsetBy(text.drawn.origin.x, text.drawn.origin.y),
                                                                nullptr));
    }
    if (text.drawn.area) text.area = text.area.intersection(s.view->convertRect(*text.drawn.area, nullptr));
    texts.push_back(std::move(text));
  }
}

// The range is half open, and with no range set the whole walk can be reached.
bool ScreenSight::inReach(std::size_t index) const {
  return !reach || (index >= reach->first && index < reach->second);
}

bool ScreenSight::insideMessage(const View* view) const {
  return std::any_of(messages.begin(), messages.end(), [&](const Message& m) {
    return view == seen[m.outer].view || view->isDescendantOf(seen[m.outer].view);
  });
}

// Starting at the subtree's end leaves out the view's descendants, and its ancestors come earlier
// in the walk. Of several views that cover the point, the rearmost is returned.
const ScreenSight::Seen* ScreenSight::opaqueInFront(std::size_t index, Point point) const {
  for (std::size_t j = seen[index].end; j < seen.size(); ++j) {
    const Seen& s = seen[j];
    if (sight::opaque(*s.view) && s.frame.intersection(s.clip).contains(point)) return &s;
  }
  return nullptr;
}

ImagePtr ScreenSight::rendered(View& view) const {
  Animator& animator = Animator::shared();
  // The animator is shared, so its earlier setting is put back once the image is drawn.
  const bool before = animator.presentsModelValues();
  animator.setPresentsModelValues(true);
  ImagePtr image = renderToImage(view, scale);
  animator.setPresentsModelValues(before);
  return image;
}

const ImagePtr& ScreenSight::picture() {
  if (!picture_) picture_ = rendered(window);
  return picture_;
}

// Differs from Text::area in that lists cut too: a row scrolled half out of its list has only its
// visible half here.
Rect ScreenSight::shownArea(const Text& text) const {
  const Seen& s = seen[text.index];
  Rect area = s.clip.intersection(s.shownByLists);
  if (text.drawn.area) area = area.intersection(s.view->convertRect(*text.drawn.area, nullptr));
  return area;
}

ScreenSight::Mask ScreenSight::inkMask(const Text& text, const Rect& box) const {
  Mask mask;
  // Rounds outwards to whole pixels so that partly covered ones are kept: at scale 2, a box from x
  // 10.3 to 20.2 spans 20.6 to 40.4, giving x0 20 and width 21.
  mask.x0 = static_cast<int>(std::floor(box.minX() * scale));
  mask.y0 = static_cast<int>(std::floor(box.minY() * scale));
  mask.width = std::max(0, static_cast<int>(std::ceil(box.maxX() * scale)) - mask.x0);
  mask.height = std::max(0, static_cast<int>(std::ceil(box.maxY() * scale)) - mask.y0);
  if (mask.width == 0 || mask.height == 0) return mask;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, mask.width, mask.height);
  cairo_t* cr = cairo_create(surface);
  // Cairo applies the later call to points first, so they are scaled to pixels and then shifted by
  // the mask's whole-pixel origin. Swapping the two calls would scale the shift as well.
  cairo_translate(cr, -mask.x0, -mask.y0);
  cairo_scale(cr, scale, scale);
  const Rect area = shownArea(text);
  cairo_rectangle(cr, area.x(), area.y(), area.width(), area.height());
  cairo_clip(cr);
  // Recolours a copy, leaving the stored text alone. The surface keeps only alpha, so opaque black
  // makes each byte the glyph's coverage whatever the text's real colour or transparency.
  TextLayout layout = text.drawn.layout;
  layout.setColor(Color::black());
  layout.draw(cr, seen[text.index].view->convertPoint(text.drawn.origin, nullptr));
  cairo_destroy(cr);
  // Cairo requires a flush before its pixels are read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  mask.coverage.resize(static_cast<std::size_t>(mask.width * mask.height));
  // Cairo may pad its rows to a longer stride, while the mask packs them at exactly `width` bytes,
  // as Mask::at expects.
  for (int y = 0; y < mask.height; ++y) {
    std::copy_n(data + y * stride, mask.width, mask.coverage.begin() + y * mask.width);
  }
  cairo_surface_destroy(surface);
  return mask;
}

namespace sight {

// A ScrollView with scrolling switched off counts as a plain clip, so what it cuts off is treated
// as lost. A picker's wheel is recognised by its direct parent.
bool scrolls(const View& view) {
  if (auto* list = dynamic_cast<const ScrollView*>(&view)) return list->isScrollEnabled();
  if (const View* holder = view.superviewPtr(); holder && dynamic_cast<const PickerView*>(holder)) return true;
  return dynamic_cast<const Carousel*>(&view) != nullptr;
}

// A label or image view without a background or border is decided by its content alone and never
// reaches the last test.
bool paints(const View& view) {
  if (view.backgroundColor().a > kVisibleAlpha || view.borderWidth() > 0) return true;
  if (auto* label = dynamic_cast<const Label*>(&view)) return !label->text().empty();
  if (auto* image = dynamic_cast<const ImageView*>(&view)) return image->image() != nullptr;
  // The kit's own views draw only what the checks above see; a view of the app's that draws
  // itself is taken to paint.
  return view.drawsOwnContent() && demangled(typeid(view)).rfind("kit::", 0) != 0;
}

bool opaque(const View& view) {
  if (view.backgroundColor().a >= 0.9) return true;
  auto* image = dynamic_cast<const ImageView*>(&view);
  return image && image->image() && !image->image()->hasAlpha();
}

// A positive entry is an overrun, and only the largest is reported. A rectangle from x 300 to 332
// in an area from 0 to 320 gives "12 pt past the right edge of" the area, provided no other edge
// is exceeded by more.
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
  return ScreenFinding::number(worst->first) + " pt past the " + worst->second + " edge of " + what;
}

// Covers at least one full screen even when the content is shorter. With content 1000 high, insets
// of 64 above and 50 below and bounds 480 high, y runs from -64 to 1050.
Rect reachableContent(const ScrollView& list) {
  const Size content = list.contentSize();
  const EdgeInsets inset = list.contentInset();
  const Size size = list.bounds().size;
  const double x0 = -inset.left, y0 = -inset.top;
  const double x1 = std::max(x0 + size.width, content.width + inset.right);
  const double y1 = std::max(y0 + size.height, content.height + inset.bottom);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Own text wins over the tag, and the tag over text found inside. Plain containers go by class
// unless `readInside` is set, since the first text in a large view says little about it.
std::string nameOf(const View& view, bool readInside) {
  if (auto text = textOf(view); text && !text->empty()) return *text;
  if (view.tag() != 0) return "#" + std::to_string(view.tag());
  if (!readInside && !dynamic_cast<const Control*>(&view) && !dynamic_cast<const TableViewCell*>(&view) &&
      !dynamic_cast<const CollectionViewCell*>(&view)) {
    return ScreenChecker::className(typeid(view));
  }
  std::string inner;
  // Searches depth first in subview order, skips hidden subtrees and stops at the first text that
  // is not empty.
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

std::string describe(const View& view) { return ScreenChecker::className(typeid(view)) + " \"" + nameOf(view) + "\""; }

ScreenFinding finding(ScreenFinding::Kind kind, const View& view, const Rect& frame, std::string detail) {
  using Kind = ScreenFinding::Kind;
  // Message kinds read inside, so a box is named by the words it shows instead of its class.
  const bool message = kind == Kind::HiddenMessage || kind == Kind::OffCentre;
  return {kind, ScreenChecker::className(typeid(view)), nameOf(view, message), frame, std::move(detail)};
}

std::string demangledName(const std::type_info& type) { return demangled(type); }

}  // namespace sight
}  // namespace kit
