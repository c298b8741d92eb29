#pragma once

#include <functional>
#include <string>

#include "kit/graphics/Image.h"

namespace kit {
class ViewController;
}

// Where the profile screens open the photo-source sheet: type 0 picks and uploads an avatar and
// hands back the photo, type 1 picks a sex and hands back "男" or "女". The sheet lives with the
// cameras; until it is connected here, the request is logged and nothing comes back. Main thread.
namespace AccountPhotoSheet {

inline constexpr int kAvatarType = 0;
inline constexpr int kSexType = 1;

using Result = std::function<void(const std::string& text, const kit::ImagePtr& image)>;
using Presenter = std::function<void(kit::ViewController& screen, int type, Result result)>;

// Shows the sheet of that type over the screen's navigation controller.
void show(kit::ViewController& screen, int type, Result result);
// Replaces what show() does (connecting the sheet; tests); an empty presenter goes back to logging.
void setPresenter(Presenter presenter);

}  // namespace AccountPhotoSheet
