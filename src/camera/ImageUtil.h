#pragma once

#include <array>
#include <string>

#include "kit/graphics/Filters.h"
#include "kit/graphics/Image.h"

// The filter camera's colour filters: a photo recoloured through a 4 x 5 colour matrix, and the
// table of the thirteen named matrices. Safe on any thread.
class ImageUtil {
 public:
  static constexpr int kFilterCount = 14;  // ids 0 ("原图", no matrix) to 13

  // The filter names by id.
  static const std::array<std::string, kFilterCount>& filterNames();
  // The matrix of ids 1 to 13; null for 0 and every other id.
  static const kit::ColorMatrix* colorMatrix(int filterId);

  // The photo through `matrix`, read from its stored premultiplied components, each channel
  // computed in single precision, truncated and clamped to 0..255; the result has no alpha (the
  // same pixel size, scale 1, upright as the caller's photo was). Null for no photo or matrix.
  static kit::ImagePtr imageWithImage(const kit::ImagePtr& image, const kit::ColorMatrix* matrix);
  // The same operation, for the thumbnails made off the main thread.
  static kit::ImagePtr imageWithImage2(const kit::ImagePtr& image, const kit::ColorMatrix* matrix);

  // By id: 0 gives the very photo, 1 to 13 the filtered photo, any other id nothing.
  static kit::ImagePtr filteredImage(const kit::ImagePtr& image, int filterId);
};
