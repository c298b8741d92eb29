#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kit {

// Reads a PNG row by row and keeps only a picture `factor` times smaller on each side: every
// pixel the mean (premultiplied) of a factor x factor square, the last rows and columns that make
// no whole square left out. Memory stays at one source row and one row of sums, whatever the
// picture's size; an interlaced picture, read pass by pass, keeps a sum for every square instead
// (some four times the smaller picture), still nothing of the whole. Used by Image for big
// pictures; any thread.
class ShrinkingPngDecoder {
 public:
  struct Header {
    unsigned width = 0, height = 0;
    bool interlaced = false;
  };
  // The picture's size, read from its header; false for data that is no PNG.
  static bool readHeader(const unsigned char* bytes, std::size_t size, Header& header);

  // A new ARGB32 surface (premultiplied), or nullptr with the reason in `error`.
  static cairo_surface_t* decode(const unsigned char* bytes, std::size_t size, int factor, bool& hasAlpha,
                                 std::string& error);
};

}  // namespace kit
