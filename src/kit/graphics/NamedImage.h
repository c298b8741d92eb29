#pragma once

#include <string>
#include <vector>

#include "kit/graphics/Image.h"

namespace kit {

// Pictures of the app's bundle by name, the way screens ask for them ("home-top"): the file
// <resources>/images/<name>@2x.png, else <name>.png, else <name>.jpg (a name that already ends in
// ".png" or ".jpg" is taken as it is). Loaded pictures are kept for the rest of the run; a missing
// or broken file gives nullptr and is looked for again on the next ask. A name holding a path
// separator gives nullptr: only files of the images folder itself are read. The one exception is
// the fixed bundle folder below: "KeshAssetPicker.Bundle/Images/<name>" reads the same way from
// <resources>/KeshAssetPicker.Bundle/Images, and no further. Thread-safe.
class NamedImage {
 public:
  static constexpr const char* kAssetPickerImages = "KeshAssetPicker.Bundle/Images";

  static ImagePtr named(const std::string& name);
  // The names asked for since the last call that no file answered (each once, in the order first
  // asked), and forgets them: a screen that asks for a picture the bundle lacks draws nothing
  // where it meant one, which only a look at the screen would otherwise tell.
  static std::vector<std::string> takeMissingNames();
  // Forgets the pictures kept so far (tests that change the resources folder).
  static void clearCache();
};

}  // namespace kit
