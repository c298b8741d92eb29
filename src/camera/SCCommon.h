#pragma once

#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"

namespace kit {
class View;
}

// The cameras' small helpers: a one-point line (the grid, the menu separator), the album save with
// its failure alert and its "saveImage" notification, and a plain-colour picture.
class SCCommon {
 public:
  static constexpr const char* kSaveImageNotification = "saveImage";

  static kit::ImagePtr createImageWithColor(kit::Color color, kit::Size size);
  // A plain view of `frame` filled with `color`, on top of `host`'s subviews.
  static void drawALineWithFrame(const kit::Rect& frame, kit::Color color, kit::View& host);
  // Saves the photo to the album off the main thread. On the main queue afterwards: a failure
  // shows "出错了!" / "存不了T_T" / "Ok"; a success logs "保存成功" and posts "saveImage" with
  // the photo under "Key".
  static void saveImageToPhotoAlbum(const kit::ImagePtr& image);
  // What follows the save (main thread).
  static void imageDidFinishSaving(const kit::ImagePtr& image, bool failed);
};
