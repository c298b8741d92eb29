// The screen checker's contrast rule: the rendered ink of a text against the rendered pixels
// around it, by the WCAG contrast ratio the phones' accessibility scanners use.
#include <algorithm>
#include <cmath>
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

// The contrast of a text's ink against what lies around it, when there is enough of both to tell.
std::optional<double> contrastOf(ScreenSight& sight, const ScreenSight::Text& text) {
  Rect ink;
  for (const Rect& line : text.lines) ink = ink.unite(line);
  const Rect shown = ink.intersection(sight.shownArea(text)).intersection(sight.bounds);
  if (shown.width() < 1 || shown.height() < 1) return std::nullopt;
  // Text under something opaque is not seen at all; that is no matter of contrast.
  if (sight.opaqueInFront(text.index, shown.center())) return std::nullopt;
  const Rect box = shown.insetBy(-kSurround, -kSurround).intersection(sight.bounds);
  const auto mask = sight.inkMask(text, box);
  const ImagePtr& picture = sight.picture();
  if (!picture) return std::nullopt;
  const Rect area = sight.shownArea(text);
  const auto inArea = [&](int x, int y) {
    return area.contains({(x + 0.5) / sight.scale, (y + 0.5) / sight.scale});
  };
  std::vector<double> inked, behind;
  for (int y = mask.y0; y < mask.y0 + mask.height; ++y) {
    for (int x = mask.x0; x < mask.x0 + mask.width; ++x) {
      if (x < 0 || y < 0 || x >= picture->pixelWidth() || y >= picture->pixelHeight()) continue;
      const int coverage = mask.at(x, y);
      if (coverage >= kSolidInk) {
        inked.push_back(luminance(picture->pixel(x, y)));
        continue;
      }
      bool clear = coverage == 0 && inArea(x, y);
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
