#pragma once

#include <string>

#include "kit/graphics/Image.h"

namespace views {

// The bundled picture called `name` (resources/images/<name>.png). nullptr for an empty name or a
// picture that is not there, so a view built with a missing picture simply shows none.
kit::ImagePtr bundleImage(const std::string& name);

}  // namespace views
