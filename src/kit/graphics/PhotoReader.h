#pragma once

#include <cairo.h>

#include <string>

#include "kit/graphics/Image.h"

namespace kit {

// Reads a picture file of any format the system's libvips loads (JPEG, PNG, WebP, HEIF/HEIC, AVIF,
// TIFF, GIF's first frame, ...), by its bytes whatever its name says: CMYK, 16-bit, grey and
// palette pictures come out as sRGB, a big picture shrinks while it loads to what the limit asks
// for, and every decode holds its share of DecodeBudget::shared() while it runs. The bitmap is the
// file's own; its EXIF orientation is handed back, not applied.
class PhotoReader {
 public:
  struct Result {
    cairo_surface_t* surface = nullptr;  // owned by the caller; null on failure
    bool hasAlpha = false;
    int exifOrientation = 1;
    std::string comment;  // a JPEG's comment segments, joined
    double shrink = 1;    // decoded width over the file's
    std::string error;    // why there is no surface
  };

  static Result read(const std::string& path, DecodeLimit limit);
};

}  // namespace kit
