/*
 * Appends the .png extension to a picture name before loading it.
 */
#include "ui/views/BundleImage.h"

#include "ui/categories/UIImage+Help.h"

namespace views {

kit::ImagePtr bundleImage(const std::string& name) {
  // An empty name would otherwise ask for ".png".
  if (name.empty()) return nullptr;
  return Help::imageNoCache(name + ".png");
}

}  // namespace views
