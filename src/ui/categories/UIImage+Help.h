#pragma once

#include <string>

#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"
#include "kit/ui/View.h"
#include "ui/categories/StretchableImage.h"

// Plain-colour pictures, resource pictures, snapshots and simple scaling. "Screen scale" is
// kit::Screen::main().scale(). Main thread for the operations that draw views; the others are
// safe anywhere.
namespace Help {

// nullptr for nullptr; the picture itself when upright; else redrawn upright (scale 1).
kit::ImagePtr updateImageOrientation(const kit::ImagePtr& image);

// The bitmap (orientation not applied) drawn into a bitmap of `size` times the screen scale
// pixels (whole pixels, cut down); scale 1. nullptr for no image or an empty size.
kit::ImagePtr shrinkImage(const kit::ImagePtr& image, kit::Size size);

// The picture in the file `name` (with its extension) of the resource images folder
// (kit::Paths::resources()/images), read afresh each time. nullptr when it is missing or not a
// picture.
kit::ImagePtr imageNoCache(const std::string& name);

// A stretchable picture whose left cap is the insets' left and whose top cap is the insets' top
// (whole points, cut down), each 12 when below 1.
StretchableImage stretchableImage(const kit::ImagePtr& image, kit::EdgeInsets edgeInsets);

// The picture at resources/<bundle>[/<path>][/<imageName>] (a part left out when empty), the
// path logged as "xxxxxx <path>". nullptr when it is missing or not a picture.
kit::ImagePtr imageFromBundle(const std::string& bundle, const std::string& path, const std::string& imageName);

// An 8 x 8 picture at scale 1 filled with the colour.
kit::ImagePtr imageWithColor(kit::Color color);
// A picture of `size` (whole pixels, rounded up) at scale 1 filled with the colour; nullptr for an
// empty size.
kit::ImagePtr imageWithColor(kit::Color color, kit::Size size);

// The view and its subviews drawn into a picture of the view's frame size at screen scale. The
// rectangle is not consulted: the picture is always the whole view.
kit::ImagePtr imageWithView(kit::View& view, const kit::Rect& rect);

// The top-left part, of the rectangle's size, of a picture of the key window at screen scale (the
// window's size is logged as "{w, h}"). The rectangle's origin is not consulted. nullptr when
// there is no key window or the rectangle is empty.
kit::ImagePtr imageWithWindowRect(const kit::Rect& rect);

// The picture (upright) drawn into (0, 0, size) of a picture of `size` at scale 1.
kit::ImagePtr imageWithImageSimple(const kit::ImagePtr& image, kit::Size newSize);

// In a picture of `newSize` (w x h) at scale 1, the picture drawn into
// ((image width - w) / 2, (image height - h) / 2, 2w, 2h).
kit::ImagePtr imageWithImageCenterSimple(const kit::ImagePtr& image, kit::Size newSize);

// The middle of the bitmap cut to the aspect of `size` (a x b, image w x h in points): w wide and
// b * w / a high when a > b, else h high and a * h / b wide; in bitmap pixels, scale 1, upright.
// Logs "------- result.size: {w, h}". nullptr for no image or an empty size.
kit::ImagePtr croppedImageCenterSimple(const kit::ImagePtr& image, kit::Size size);

// The size that gives the picture's longer side the length `sideMax`: (side * w / h, side) for a
// picture taller than wide, else (side, side * h / w). The zero size for no picture.
kit::Size scaleImage(const kit::ImagePtr& image, float sideMax);

}  // namespace Help
