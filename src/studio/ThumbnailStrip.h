#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "kit/graphics/Image.h"

namespace kit {
class Button;
class ImageView;
class ScrollView;
}  // namespace kit

// The template screens' thumbnail strips: item i is a button with the thumbnail mask as its
// background at (i × step, 0, width, the strip's height) and, over it, the picture inset by 2 on
// the left and 1 at the top and bottom, taking no touches so taps reach the button. The caller
// gives the button its tag and action.
namespace ThumbnailStrip {

struct Item {
  std::shared_ptr<kit::Button> button;
  std::shared_ptr<kit::ImageView> picture;
};

Item add(kit::ScrollView& strip, std::size_t index, double step, double width, double height, const std::string& url,
         const kit::ImagePtr& placeholder);
// The content ends 5 points after the last button.
void fitContent(kit::ScrollView& strip, const Item& last);

}  // namespace ThumbnailStrip
