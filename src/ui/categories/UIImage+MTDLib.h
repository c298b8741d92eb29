#pragma once

#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"
#include "kit/ui/View.h"
#include "ui/categories/ImageContext.h"

// Image contexts, view snapshots and plain-colour pictures. Main thread for the view operations.
namespace MTDLib {

// Opens an opaque image context of `size` at the screen scale; it is current until
// endImageContext(). (ImageContext does the same for one scope.)
void beginImageContextWithSize(kit::Size size);
// Closes the current image context.
void endImageContext();

// The view drawn into an opaque picture of its bounds size at the screen scale (what it does not
// cover is black), shown for the snapshot even when it is hidden; its hidden flag is left as it
// was.
kit::ImagePtr imageFromView(kit::View& view);

// A picture of the frame's size at scale 1, filled with the colour (the frame's origin does not
// move the fill out of the picture). nullptr for an empty frame.
kit::ImagePtr imageWithColor(kit::Color color, const kit::Rect& frame);
// The 8 x 8 picture of Help::imageWithColor.
kit::ImagePtr imageWithColor(kit::Color color);

// Beautify: the picture smoothed by an edge-keeping bilateral filter, then brightened by 0.05.
// nullptr for nullptr.
kit::ImagePtr beautifyImageWithImage(const kit::ImagePtr& image);

}  // namespace MTDLib
