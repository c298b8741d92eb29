// The screen checker's text rules: ink cut off or lines dropped unmarked, and text drawn over text
// or an icon.
#include <algorithm>
#include <cmath>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ScreenChecker.h"
#include "kit/ui/ScreenSight.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

using Kind = ScreenFinding::Kind;
using sight::finding;
using sight::overrun;

// A picture no bigger than this on either side (points) is an icon: a person reads it as a sign,
// and text drawn over it is text over text.
constexpr double kIconSide = 48;
// Coverage (of 255) from which a pixel counts as part of a glyph or an icon.
constexpr int kInked = 96;
// Pixels both inked before two drawings count as drawn over each other (at the window's scale).
constexpr int kOverlapPixels = 3;

// Whether a text view has scrolled to where its first line (column) starts.
bool atStart(const ScrollView& view, bool vertical) {
  const Rect content = sight::reachableContent(view);
  const Point offset = view.contentOffset();
  if (vertical) return offset.x >= content.maxX() - view.bounds().width() - sight::kSlack;
  return offset.y <= content.minY() + sight::kSlack;
}

std::string lineName(std::size_t line, std::size_t count) {
  return count > 1 ? "line " + std::to_string(line + 1) + " of " + std::to_string(count) + ": ink " : "ink ";
}

// Why one text's ink is cut, if it is.
std::optional<std::string> cutText(const ScreenSight& sight, const ScreenSight::Text& text) {
  const ScreenSight::Seen& s = sight.seen[text.index];
  View& view = *s.view;
  const auto* scroller = text.drawn.scrolls ? dynamic_cast<const ScrollView*>(&view) : nullptr;
  const bool vertical = text.drawn.layout.isVertical();
  std::optional<Rect> ownArea;
  if (text.drawn.area) ownArea = view.convertRect(*text.drawn.area, nullptr);
  Rect ink;
  for (const Rect& line : text.lines) ink = ink.unite(line);
  if (ink.isEmpty()) return std::nullopt;
  // Folded away by a container smaller than the window (a closed drawer): not in sight, on purpose.
  if (ink.intersection(s.textClip).isEmpty() &&
      s.folding.insetBy(-sight::kSlack, -sight::kSlack).intersection(sight.bounds) != sight.bounds) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < text.lines.size(); ++i) {
    // A line a list has moved partly or wholly past its edge is scrolled out of sight, not cut:
    // only what the lists let through is held to the window and the views that clip.
    Rect line = text.lines[i].intersection(s.shownByLists);
    if (line.isEmpty()) continue;
    const std::string what = lineName(i, text.lines.size());
    if (ownArea && text.drawn.scrolls && !scroller) {
      // A field scrolls a line longer than itself to its caret, as every phone's does: only what
      // shows of the line is held to the rest.
      line = vertical ? Rect(line.x(), std::max(line.minY(), ownArea->minY()), line.width(),
                             std::min(line.maxY(), ownArea->maxY()) - std::max(line.minY(), ownArea->minY()))
                      : Rect(std::max(line.minX(), ownArea->minX()), line.y(),
                             std::min(line.maxX(), ownArea->maxX()) - std::max(line.minX(), ownArea->minX()),
                             line.height());
      if (line.width() <= 0 || line.height() <= 0) continue;
    }
    if (scroller) {
      // A text view scrolls its lines past its edges too; but a person reads its first line where
      // it starts, and a line longer than the view never shows whole.
      const bool tooLong = vertical ? line.width() > s.frame.width() : line.height() > s.frame.height();
      if ((i == 0 && atStart(*scroller, vertical)) || tooLong) {
        if (auto why = overrun(line, s.frame, "the " + ScreenChecker::className(typeid(view)))) return what + *why;
      }
      line = line.intersection(s.frame);
      if (line.isEmpty()) continue;
    }
    if (auto why = overrun(line, sight.bounds, "the window")) return what + *why;
    if (!scroller && view.clipsToBounds()) {
      if (auto why = overrun(line, s.frame, "the " + ScreenChecker::className(typeid(view)))) return what + *why;
    }
    if (ownArea) {
      if (auto why = overrun(line, *ownArea, "the area it is drawn in")) return what + *why;
    }
    if (auto why = overrun(line, s.textClip, "the view that clips it")) return what + *why;
  }
  if (text.drawn.layout.dropsTextUnmarked()) {
    return "lines past its " + std::to_string(text.drawn.layout.lineCount()) + " shown are dropped with no \"…\"";
  }
  return std::nullopt;
}

// An icon's drawn pixels, as a mask over its frame in window pixels.
struct Icon {
  const ScreenSight::Seen* seen;
  ImagePtr drawn;  // the view alone, at the window's scale
};

bool isIcon(const ScreenSight::Seen& s) {
  auto* image = dynamic_cast<const ImageView*>(s.view);
  if (!image || !image->image()) return false;
  const bool buttonImage = dynamic_cast<const Button*>(s.view->superviewPtr()) != nullptr;
  return buttonImage || (s.frame.width() <= kIconSide && s.frame.height() <= kIconSide);
}

// A fill at least this opaque between two drawings hides the one behind it.
constexpr double kHidingAlpha = 0.5;

// Whether something drawn after the view at `back` and before the one at `front` (the front one's
// holders included) hides the back one at `point`: then only one of the two shows there.
bool hiddenBetween(const ScreenSight& sight, std::size_t back, std::size_t front, Point point) {
  if (back > front) std::swap(back, front);
  for (std::size_t j = sight.seen[back].end; j < front && j < sight.seen.size(); ++j) {
    const auto& s = sight.seen[j];
    if ((sight::opaque(*s.view) || s.view->backgroundColor().a >= kHidingAlpha) &&
        s.frame.intersection(s.clip).contains(point)) {
      return true;
    }
  }
  return false;
}

int overlapWithText(const ScreenSight& sight, const ScreenSight::Text& a, const ScreenSight::Text& b) {
  int pixels = 0;
  for (const Rect& la : a.lines) {
    for (const Rect& lb : b.lines) {
      const Rect both = la.intersection(lb).intersection(sight.shownArea(a)).intersection(sight.shownArea(b));
      if (both.width() * both.height() < sight::kOverlapArea / 4) continue;
      if (hiddenBetween(sight, a.index, b.index, both.center())) continue;
      const auto ma = sight.inkMask(a, both), mb = sight.inkMask(b, both);
      for (int y = ma.y0; y < ma.y0 + ma.height; ++y) {
        for (int x = ma.x0; x < ma.x0 + ma.width; ++x) {
          if (ma.at(x, y) >= kInked && mb.at(x, y) >= kInked) ++pixels;
        }
      }
    }
  }
  return pixels;
}

int overlapWithIcon(const ScreenSight& sight, const ScreenSight::Text& text, Icon& icon) {
  const Rect shown = icon.seen->frame.intersection(icon.seen->clip);
  int pixels = 0;
  for (const Rect& line : text.lines) {
    const Rect both = line.intersection(shown).intersection(sight.shownArea(text));
    if (both.width() * both.height() < sight::kOverlapArea / 4) continue;
    if (hiddenBetween(sight, text.index, static_cast<std::size_t>(icon.seen - sight.seen.data()), both.center())) {
      continue;
    }
    if (!icon.drawn) icon.drawn = sight.rendered(*icon.seen->view);
    if (!icon.drawn) return 0;
    const auto mask = sight.inkMask(text, both);
    const int ox = static_cast<int>(std::lround(icon.seen->frame.x() * sight.scale));
    const int oy = static_cast<int>(std::lround(icon.seen->frame.y() * sight.scale));
    for (int y = mask.y0; y < mask.y0 + mask.height; ++y) {
      for (int x = mask.x0; x < mask.x0 + mask.width; ++x) {
        const int ix = x - ox, iy = y - oy;
        if (mask.at(x, y) < kInked || ix < 0 || iy < 0 || ix >= icon.drawn->pixelWidth() ||
            iy >= icon.drawn->pixelHeight()) {
          continue;
        }
        if (static_cast<int>(icon.drawn->pixel(ix, iy) >> 24) >= kInked) ++pixels;
      }
    }
  }
  return pixels;
}

// A picture a view shows, and where it draws it (the view's bounds coordinates).
struct ShownPicture {
  ImagePtr image;
  Rect dest;
};

// The picture of an image view, or a button's background picture, that may carry drawn words.
std::optional<ShownPicture> pictureOf(const View& view) {
  if (auto* imageView = dynamic_cast<const ImageView*>(&view)) {
    const ImagePtr& image = imageView->image();
    if (!image || image->size().isEmpty()) return std::nullopt;
    return ShownPicture{image, rectForContentMode(imageView->contentMode(), image->size(), view.bounds())};
  }
  if (auto* button = dynamic_cast<const Button*>(&view)) {
    ImagePtr image = button->currentBackgroundImage();
    if (!image || image->size().isEmpty()) return std::nullopt;
    return ShownPicture{std::move(image), view.bounds()};
  }
  return std::nullopt;
}

// Where a picture carries drawn words, in window points, as placed: a box the picture's own edge
// cut runs past it.
std::vector<Rect> wordsInPicture(const View& view, const ShownPicture& picture) {
  std::vector<Rect> boxes;
  const Size size = picture.image->size();
  const Rect& dest = picture.dest;
  for (const Rect& box : picture.image->drawnTextBoxes()) {
    const Rect inView(dest.x() + box.x() * dest.width() / size.width, dest.y() + box.y() * dest.height() / size.height,
                      box.width() * dest.width() / size.width, box.height() * dest.height() / size.height);
    boxes.push_back(view.convertRect(inView, nullptr));
  }
  return boxes;
}

// Where a picture carries drawn text, in window points, cut to what of the picture shows.
std::vector<Rect> textInPicture(const ScreenSight::Seen& seen) {
  std::vector<Rect> boxes;
  const auto picture = pictureOf(*seen.view);
  if (!picture) return boxes;
  const Rect shown = seen.frame.intersection(seen.clip)
                         .intersection(seen.view->convertRect(picture->dest, nullptr));
  for (const Rect& box : wordsInPicture(*seen.view, *picture)) {
    const Rect inWindow = box.intersection(shown);
    if (!inWindow.isEmpty()) boxes.push_back(inWindow);
  }
  return boxes;
}

// Why words drawn in a shown picture are cut, if some are: by the picture's own edge (a crop that
// sliced them), or by what of the picture its view lets show (a fill that overflows the view).
std::optional<std::string> cutWords(const ScreenSight& sight, const ScreenSight::Seen& seen) {
  const auto picture = pictureOf(*seen.view);
  if (!picture) return std::nullopt;
  const Rect drawn = seen.view->convertRect(picture->dest, nullptr);
  // What the view lets show of its picture; what a list scrolls away is out of sight, not cut.
  Rect visible = seen.textClip.intersection(sight.bounds);
  if (seen.view->clipsToBounds()) visible = visible.intersection(seen.frame);
  for (const Rect& box : wordsInPicture(*seen.view, *picture)) {
    if (box.intersection(seen.shownByLists).isEmpty()) continue;
    const std::string where = "the words drawn at " + ScreenFinding::number(box.x()) + "," +
                              ScreenFinding::number(box.y()) + " " + ScreenFinding::number(box.width()) + "x" +
                              ScreenFinding::number(box.height()) + " run ";
    if (auto why = overrun(box, drawn, "the picture")) return where + *why;
    if (auto why = overrun(box.intersection(seen.shownByLists), visible, "what the view shows of it")) {
      return where + *why;
    }
  }
  return std::nullopt;
}

int overlapWithPicture(const ScreenSight& sight, const ScreenSight::Text& text, std::size_t picture,
                       const std::vector<Rect>& boxes) {
  int pixels = 0;
  for (const Rect& line : text.lines) {
    for (const Rect& box : boxes) {
      const Rect both = line.intersection(box).intersection(sight.shownArea(text));
      if (both.width() * both.height() < sight::kOverlapArea / 4) continue;
      if (hiddenBetween(sight, text.index, picture, both.center())) continue;
      const auto mask = sight.inkMask(text, both);
      for (unsigned char coverage : mask.coverage) pixels += coverage >= kInked;
    }
  }
  return pixels;
}

}  // namespace

void ScreenChecker::checkClippedText(ScreenSight& sight, std::vector<ScreenFinding>& findings) {
  for (const auto& text : sight.texts) {
    const ScreenSight::Seen& s = sight.seen[text.index];
    // The title of a button found off screen is cut by the same fault.
    const bool lost = std::any_of(sight.offScreen.begin(), sight.offScreen.end(), [&](const View* v) {
      return s.view == v || s.view->isDescendantOf(v);
    });
    if (lost) continue;
    if (auto why = cutText(sight, text)) findings.push_back(finding(Kind::ClippedText, *s.view, s.frame, *why));
  }
  for (std::size_t i = 0; i < sight.seen.size(); ++i) {
    const ScreenSight::Seen& s = sight.seen[i];
    if (!sight.inReach(i) || s.frame.intersection(s.clip).isEmpty()) continue;
    if (auto why = cutWords(sight, s)) findings.push_back(finding(Kind::CutWords, *s.view, s.frame, *why));
  }
}

void ScreenChecker::checkTextOverText(ScreenSight& sight, std::vector<ScreenFinding>& findings) {
  std::vector<Icon> icons;
  std::vector<std::pair<std::size_t, std::vector<Rect>>> pictures;  // what carries drawn text, and where
  for (std::size_t i = 0; i < sight.seen.size(); ++i) {
    if (!sight.inReach(i)) continue;
    if (isIcon(sight.seen[i])) icons.push_back({&sight.seen[i], nullptr});
    if (auto boxes = textInPicture(sight.seen[i]); !boxes.empty()) pictures.emplace_back(i, std::move(boxes));
  }
  for (std::size_t j = 0; j < sight.texts.size(); ++j) {
    const auto& front = sight.texts[j];
    const View& view = *sight.seen[front.index].view;
    std::optional<std::string> under;
    for (std::size_t i = 0; i < j && !under; ++i) {
      if (overlapWithText(sight, front, sight.texts[i]) >= kOverlapPixels) {
        under = sight::describe(*sight.seen[sight.texts[i].index].view);
      }
    }
    for (auto& icon : icons) {
      if (under) break;
      if (icon.seen->view->isDescendantOf(&view)) continue;
      if (overlapWithIcon(sight, front, icon) >= kOverlapPixels) under = "the icon " + sight::describe(*icon.seen->view);
    }
    for (const auto& [index, boxes] : pictures) {
      if (under) break;
      if (overlapWithPicture(sight, front, index, boxes) >= kOverlapPixels) {
        under = "the text drawn in " + sight::describe(*sight.seen[index].view);
      }
    }
    if (under) {
      findings.push_back(finding(Kind::TextOverText, view, sight.seen[front.index].frame, "its ink and " + *under +
                                                                                            " are drawn over each other"));
    }
  }
}

}  // namespace kit
