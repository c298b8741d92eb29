#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Image.h"

namespace kit::testsupport {

// An opaque bitmap from rows of letters, each letter one pixel of a fixed colour, so a test can
// state the pixels it expects as text.
inline std::uint32_t letterColor(char c) {
  switch (c) {
    case 'A': return 0xffff0000u;
    case 'B': return 0xff00ff00u;
    case 'C': return 0xff0000ffu;
    case 'D': return 0xffffff00u;
    case 'E': return 0xffff00ffu;
    case 'F': return 0xff00ffffu;
    case 'W': return 0xffffffffu;
    case 'K': return 0xff000000u;
    case '.': return 0x00000000u;
    default: return 0xff808080u;
  }
}

inline char letterOf(std::uint32_t p) {
  for (char c : std::string("ABCDEFWK.")) {
    if (letterColor(c) == p) return c;
  }
  return '?';
}

inline ImagePtr imageFromRows(const std::vector<std::string>& rows, double scale = 1,
                              ImageOrientation orientation = ImageOrientation::Up) {
  const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows.front().size());
  std::vector<std::uint32_t> pixels;
  bool alpha = false;
  for (const auto& row : rows) {
    for (char c : row) {
      pixels.push_back(letterColor(c));
      alpha = alpha || c == '.';
    }
  }
  return Image::fromPixels(w, h, std::move(pixels), scale, orientation, alpha);
}

// `width` x `height` in vertical stripes of the letters, equally wide.
inline ImagePtr stripes(int width, int height, const std::string& letters,
                        ImageOrientation orientation = ImageOrientation::Up) {
  std::vector<std::string> rows;
  std::string row;
  for (int x = 0; x < width; ++x) row += letters[static_cast<std::size_t>(x * static_cast<int>(letters.size()) / width)];
  for (int y = 0; y < height; ++y) rows.push_back(row);
  return imageFromRows(rows, 1, orientation);
}

// The bitmap as rows of letters ('?' for a colour not in the table).
inline std::vector<std::string> rowsOf(const Image& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    std::string row;
    for (int x = 0; x < image.pixelWidth(); ++x) row += letterOf(image.pixel(x, y));
    rows.push_back(row);
  }
  return rows;
}

}  // namespace kit::testsupport
