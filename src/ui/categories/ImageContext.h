#pragma once

#include <memory>

#include "kit/graphics/Context.h"
#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"

namespace MTDLib {

// An image context: a bitmap to draw into, in points at a scale, that drawing code finds through
// currentImageContext() while it is open. Contexts nest per thread; the innermost one is current.
// The object opens its context when made and closes it when it goes away, so an early return or
// an exception cannot leave a context open:
//
//   MTDLib::ImageContext ic({100, 40});
//   ic.context().fillRect({0, 0, 100, 40}, kit::Color::red());
//   kit::ImagePtr picture = ic.image();
class ImageContext {
 public:
  // `size` in points at `scale` pixels per point (the main screen's scale when 0). An opaque
  // context starts black and its picture carries no alpha; a non-opaque one starts transparent.
  explicit ImageContext(kit::Size size, bool opaque = false, double scale = 0);
  ~ImageContext();
  ImageContext(const ImageContext&) = delete;
  ImageContext& operator=(const ImageContext&) = delete;

  kit::Context& context() { return *context_; }
  // What has been drawn so far (scale of the context, orientation Up); nullptr for an empty size.
  kit::ImagePtr image() const;
  // Closes the context now (it stays usable through context() but is no longer current).
  void close();
  bool isOpen() const;

 private:
  std::shared_ptr<kit::Context> context_;
};

// Opens a context that stays current until closeImageContext() (the function-style form, for
// code that opens and closes in different places). Prefer ImageContext where one scope suffices.
void openImageContext(kit::Size size, bool opaque = false, double scale = 0);
// Closes the innermost open context, whichever form opened it; nothing when none is open.
void closeImageContext();
// The innermost open context of this thread, or nullptr.
kit::Context* currentImageContext();
// The picture of the innermost open context; nullptr when none is open.
kit::ImagePtr imageFromCurrentImageContext();

}  // namespace MTDLib
