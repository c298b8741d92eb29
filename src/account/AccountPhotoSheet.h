#pragma once

#include <functional>
#include <string>

#include "kit/graphics/Image.h"

namespace kit {
class ViewController;
}

// Where the profile screens open the photo-source sheet: type 0 picks and uploads an avatar and
// hands back the photo, type 1 picks a sex and hands back "男" or "女". Main thread.
namespace AccountPhotoSheet {

inline constexpr int kAvatarType = 0;
inline constexpr int kSexType = 1;

using Result = std::function<void(const std::string& text, const kit::ImagePtr& image)>;

// Shows the sheet of that type, screen-sized, over the screen's navigation controller.
void show(kit::ViewController& screen, int type, Result result);

}  // namespace AccountPhotoSheet
