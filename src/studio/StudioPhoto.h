#pragma once

#include "kit/foundation/NotificationCenter.h"
#include "kit/graphics/Image.h"

// The photo the filter camera hands over with "useEditedImage": the picture under "Key" and
// "isFontCamera", the text "1" for a front-camera photo.
namespace StudioPhoto {

kit::ImagePtr photoFromUserInfo(const kit::Notification& notification);
bool isFrontCamera(const kit::Notification& notification);
// The same bitmap shown flipped left to right, whatever its orientation.
kit::ImagePtr mirrored(const kit::ImagePtr& image);

}  // namespace StudioPhoto
