#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/View.h"

namespace studiotest {

// Relative luminance and contrast ratio as the mobile platforms' accessibility scanners measure
// them (1 for equal colours, 21 for black on white).
inline double luminance(const kit::Color& c) {
  auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

inline double contrastRatio(const kit::Color& a, const kit::Color& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast a text's ink pixel at (x, y) makes: `with` the text against `without` it, at the
// pixel or the neighbour where they differ most (the text may sit a fraction of a pixel off).
inline double inkContrastNear(const kit::Image& with, const kit::Image& without, int x, int y) {
  double best = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= with.pixelWidth() || py >= with.pixelHeight()) continue;
      best = std::max(best, contrastRatio(with.getPixel(px, py), without.getPixel(px, py)));
    }
  }
  return best;
}

// How well each of `texts` (views that draw text, inside `area`) reads where it is drawn,
// measured on rendered pixels: a text's solid ink is found by drawing it alone, and at each ink
// pixel `area` as the screen shows it (where it is clear, what lies beneath) drawn with the texts
// is compared with `area` drawn without that one (the best of the pixel and its neighbours, as
// the text may sit a fraction of a pixel off the one drawn alone). A text's result is the
// contrast the worst-read tenth of its ink reaches, so a text half over a light edge fails
// although its other half reads; 0 when the text leaves no ink.
inline std::vector<double> inkContrasts(kit::View& area, const std::vector<kit::View*>& texts) {
  constexpr double kScale = 2;
  const kit::ImagePtr with = kit::renderAsShown(area, kScale);
  std::vector<double> results;
  for (kit::View* text : texts) {
    const kit::ImagePtr alone = kit::renderToImage(*text, kScale);
    text->setHidden(true);
    const kit::ImagePtr without = kit::renderAsShown(area, kScale);
    text->setHidden(false);
    results.push_back(0);
    if (!alone || !with || !without) continue;
    const kit::Point origin = text->convertPoint({0, 0}, &area);
    std::vector<double> ratios;
    for (int y = 0; y < alone->pixelHeight(); ++y) {
      for (int x = 0; x < alone->pixelWidth(); ++x) {
        if (alone->getPixel(x, y).a < 0.9) continue;
        const int ax = static_cast<int>(std::lround(origin.x * kScale)) + x;
        const int ay = static_cast<int>(std::lround(origin.y * kScale)) + y;
        const double best = inkContrastNear(*with, *without, ax, ay);
        if (best > 0) ratios.push_back(best);
      }
    }
    if (ratios.empty()) continue;
    std::sort(ratios.begin(), ratios.end());
    results.back() = ratios[ratios.size() / 10];
  }
  return results;
}

inline double inkContrast(kit::View& area, kit::View& text) { return inkContrasts(area, {&text}).front(); }

}  // namespace studiotest
