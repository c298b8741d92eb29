// The screen checker's contrast rule: the rendered ink of a text against the rendered pixels
// around it, by the WCAG contrast ratio the phones' accessibility scanners use.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "kit/ui/ScreenChecker.h"
#include "kit/ui/ScreenSight.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

using Kind = ScreenFinding::Kind;

// Below this a text is hard to read at any size (the scanners' threshold for large text).
constexpr double kLeastContrast = 3;
// A pixel at least this covered (of 255) is the glyph's own colour; one with no coverage within a
// pixel around it is what lies behind.
constexpr int kSolidInk = 217;
// How far around the ink the pixels behind it are read (points).
constexpr double kSurround = 3;
// Too few pixels to judge (a dot, a hair-thin stroke).
constexpr std::size_t kFewestInk = 3, kFewestBehind = 8;

double channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// The WCAG relative luminance of a rendered pixel; what is left clear shows black, as a phone's
// screen does where nothing is drawn.
double luminance(std::uint32_t argb) {
  const double r = ((argb >> 16) & 0xff) / 255.0, g = ((argb >> 8) & 0xff) / 255.0, b = (argb & 0xff) / 255.0;
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

double ratio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

double median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The contrast of the ink in `piece` (window points) against what lies around it, when there is
// enough of both to tell. Pixels under something opaque drawn in front of the text are no part of
// it: what covers a text is another matter than contrast.
std::optional<double> contrastIn(ScreenSight& sight, const Rect& area, const ScreenSight::Mask& mask,
                                 const Rect& piece, const std::vector<Rect>& hiding) {
  const ImagePtr& picture = sight.picture();
  if (!picture) return std::nullopt;
  const Rect box = piece.insetBy(-kSurround, -kSurround).intersection(area).intersection(sight.bounds);
  if (box.width() < 1 || box.height() < 1) return std::nullopt;
  const int boxX0 = std::max(mask.x0, static_cast<int>(std::floor(box.minX() * sight.scale)));
  const int boxX1 = std::min(mask.x0 + mask.width, static_cast<int>(std::ceil(box.maxX() * sight.scale)));
  const int boxY0 = std::max(mask.y0, static_cast<int>(std::floor(box.minY() * sight.scale)));
  const int boxY1 = std::min(mask.y0 + mask.height, static_cast<int>(std::ceil(box.maxY() * sight.scale)));
  const auto seen = [&](int x, int y) {
    const Point p{(x + 0.5) / sight.scale, (y + 0.5) / sight.scale};
    return area.contains(p) && std::none_of(hiding.begin(), hiding.end(), [&](const Rect& r) { return r.contains(p); });
  };
  // Only this piece's own ink: its neighbours' lie in the surround.
  const int inkX0 = static_cast<int>(std::floor(piece.minX() * sight.scale));
  const int inkX1 = static_cast<int>(std::ceil(piece.maxX() * sight.scale));
  const int inkY0 = static_cast<int>(std::floor(piece.minY() * sight.scale));
  const int inkY1 = static_cast<int>(std::ceil(piece.maxY() * sight.scale));
  std::vector<double> inked, behind;
  for (int y = boxY0; y < boxY1; ++y) {
    for (int x = boxX0; x < boxX1; ++x) {
      if (x < 0 || y < 0 || x >= picture->pixelWidth() || y >= picture->pixelHeight() || !seen(x, y)) continue;
      const int coverage = mask.at(x, y);
      if (coverage >= kSolidInk) {
        if (x >= inkX0 && x < inkX1 && y >= inkY0 && y < inkY1) inked.push_back(luminance(picture->pixel(x, y)));
        continue;
      }
      bool clear = coverage == 0;
      for (int dy = -1; dy <= 1 && clear; ++dy) {
        for (int dx = -1; dx <= 1 && clear; ++dx) clear = mask.at(x + dx, y + dy) == 0;
      }
      if (clear) behind.push_back(luminance(picture->pixel(x, y)));
    }
  }
  if (inked.size() < kFewestInk || behind.size() < kFewestBehind) return std::nullopt;
  const double glyph = median(std::move(inked));
  for (double& l : behind) l = ratio(glyph, l);
  return median(std::move(behind));
}

// The worst contrast of a text: each line is judged in pieces about as long as the line is high
// (a glyph or two), so a few glyphs on a pale patch are not outvoted by the rest on a dark one.
std::optional<double> contrastOf(ScreenSight& sight, const ScreenSight::Text& text) {
  // A view that clips (a text view scrolling its lines) shows only what lies inside it.
  const auto& seen = sight.seen[text.index];
  Rect shownArea = sight.shownArea(text).intersection(sight.bounds);
  if (seen.view->clipsToBounds()) shownArea = shownArea.intersection(seen.frame);
  // What is drawn opaque in front of the text, outside it, and the messages shown over it: what
  // shows through a passing toast is the toast's to dim.
  std::vector<Rect> hiding;
  for (std::size_t j = seen.end; j < sight.seen.size(); ++j) {
    const auto& s = sight.seen[j];
    if (sight::opaque(*s.view)) hiding.push_back(s.frame.intersection(s.clip));
  }
  for (const auto& message : sight.messages) {
    if (message.outer < seen.end || !message.box || message.box->isHidden()) continue;
    const auto& outer = sight.seen[message.outer];
    hiding.push_back(message.box->convertRect(message.box->bounds(), nullptr).intersection(outer.clip));
  }
  const bool vertical = text.drawn.layout.isVertical();
  std::optional<double> worst;
  for (const Rect& line : text.lines) {
    const Rect shown = line.intersection(shownArea);
    if (shown.width() < 1 || shown.height() < 1) continue;
    const Rect around = shown.insetBy(-kSurround, -kSurround).intersection(shownArea);
    const auto mask = sight.inkMask(text, around);
    const double length = vertical ? shown.height() : shown.width();
    const double step = std::max(1.0, vertical ? shown.width() : shown.height());
    const int pieces = std::max(1, static_cast<int>(std::lround(length / step)));
    for (int i = 0; i < pieces; ++i) {
      const double from = length * i / pieces, to = length * (i + 1) / pieces;
      const Rect piece = vertical ? Rect(shown.x(), shown.y() + from, shown.width(), to - from)
                                  : Rect(shown.x() + from, shown.y(), to - from, shown.height());
      const auto contrast = contrastIn(sight, shownArea, mask, piece, hiding);
      if (contrast && (!worst || *contrast < *worst)) worst = contrast;
    }
  }
  return worst;
}

}  // namespace

void ScreenChecker::checkContrast(ScreenSight& sight, std::vector<ScreenFinding>& findings) {
  for (const auto& text : sight.texts) {
    // A placeholder's faintness is a convention.
    if (text.drawn.placeholder) continue;
    const auto contrast = contrastOf(sight, text);
    if (!contrast || *contrast >= kLeastContrast) continue;
    const View& view = *sight.seen[text.index].view;
    findings.push_back(sight::finding(Kind::LowContrast, view, sight.seen[text.index].frame,
                                      "ink " + ScreenFinding::number(*contrast) + ":1 against what lies around it, under " +
                                          ScreenFinding::number(kLeastContrast) + ":1"));
  }
}

}  // namespace kit
