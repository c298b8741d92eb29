#include "studio/StudioPhoto.h"

#include <cmath>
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
  if (const auto* text = notification.get<const char*>("isFontCamera")) return *text && kit::boolValue(std::string_view(*text));
  if (const auto* flag = notification.get<bool>("isFontCamera")) return *flag;
  return false;
}

kit::ImageOrientation mirroredOrientation(kit::ImageOrientation orientation) {
  // Any bitmap size tells the orientations apart; an oblong one keeps transposed forms apart too.
  constexpr double w = 3, h = 2;
  const kit::AffineTransform shown = kit::orientationTransform(orientation, w, h);
  const double uprightWidth = kit::isTransposed(orientation) ? h : w;
  const kit::AffineTransform flipped = shown.concat(kit::AffineTransform::scale(-1, 1).concat(kit::AffineTransform::translation(uprightWidth, 0)));
  for (int i = 0; i < 8; ++i) {
    const auto candidate = static_cast<kit::ImageOrientation>(i);
    const kit::AffineTransform t = kit::orientationTransform(candidate, w, h);
    if (std::abs(t.a - flipped.a) < 1e-9 && std::abs(t.b - flipped.b) < 1e-9 && std::abs(t.c - flipped.c) < 1e-9 &&
        std::abs(t.d - flipped.d) < 1e-9 && std::abs(t.tx - flipped.tx) < 1e-9 && std::abs(t.ty - flipped.ty) < 1e-9) {
      return candidate;
    }
  }
  return kit::ImageOrientation::UpMirrored;
}

kit::ImagePtr mirrored(const kit::ImagePtr& image) {
  if (!image) return nullptr;
  return image->withOrientation(mirroredOrientation(image->orientation()));
}

}  // namespace StudioPhoto
