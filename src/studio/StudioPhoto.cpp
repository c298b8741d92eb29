/*
 * Reads a photo and its camera flag out of a notification, trying in turn the types a sender may
 * have stored them as, and can flip a photo by its orientation alone.
 */
#include "studio/StudioPhoto.h"

#include <memory>
#include <string>

#include "kit/foundation/Value.h"

namespace StudioPhoto {

kit::ImagePtr photoFromUserInfo(const kit::Notification& notification) {
  if (const auto* image = notification.get<kit::ImagePtr>("Key")) return *image;
  if (const auto* image = notification.get<std::shared_ptr<kit::Image>>("Key")) return *image;
  return nullptr;
}

bool isFrontCamera(const kit::Notification& notification) {
  if (const auto* text = notification.get<std::string>("isFontCamera")) return kit::boolValue(std::string_view(*text));
  // A stored C string may itself be null, which counts as not the front camera.
  if (const auto* text = notification.get<const char*>("isFontCamera")) return *text && kit::boolValue(std::string_view(*text));
  if (const auto* flag = notification.get<bool>("isFontCamera")) return *flag;
  return false;
}

kit::ImagePtr mirrored(const kit::ImagePtr& image) {
  if (!image) return nullptr;
  // No pixels are redrawn; only the orientation changes, so mirroring costs little.
  return image->withOrientation(kit::mirroredOrientation(image->orientation()));
}

}  // namespace StudioPhoto
