/*
 * Serves one picture list in two ways: makeFrameSource gives each new source its own copy of the
 * list to play, and captureStill zooms the first entry.
 */
#include "kit/media/PictureCaptureDevice.h"

#include <algorithm>

#include "kit/graphics/Context.h"
#include "kit/media/PictureFrameSource.h"

namespace kit {

PictureCaptureDevice::PictureCaptureDevice(std::vector<ImagePtr> pictures, CaptureDevicePosition position)
    : CaptureDevice("Picture camera", position), pictures_(std::move(pictures)) {
  // With nulls removed, an empty check is enough before front() is used.
  std::erase(pictures_, nullptr);
  setHasFlash(false);
}

std::shared_ptr<PictureCaptureDevice> PictureCaptureDevice::fromFiles(const std::vector<std::string>& paths) {
  std::vector<ImagePtr> pictures;
  for (const auto& path : paths) {
    if (auto picture = Image::fromFile(path, 1)) pictures.push_back(std::move(picture));
  }
  if (pictures.empty()) return nullptr;
  return std::make_shared<PictureCaptureDevice>(std::move(pictures));
}

std::shared_ptr<CaptureFrameSource> PictureCaptureDevice::makeFrameSource() {
  return std::make_shared<PictureFrameSource>(pictures_);
}

ImagePtr PictureCaptureDevice::captureStill(double factor) {
  if (pictures_.empty()) return nullptr;
  return zoomed(pictures_.front(), factor);
}

ImagePtr PictureCaptureDevice::zoomed(const ImagePtr& picture, double factor) {
  if (!picture || factor <= 1) return picture;
  const int w = picture->pixelWidth(), h = picture->pixelHeight();
  Context context(w, h, 1);
  // The bitmap as stored: the sensor crops its own picture, whatever way up it is held.
  const double cw = w / factor, ch = h / factor;
  // Moves the crop's corner to the origin after scaling. For w = 100 and factor 2, cw is 50 and
  // the shift is -50, so stored x = 25 lands on 0 and x = 75 on 100.
  context.translate(-(w - cw) / 2 * factor, -(h - ch) / 2 * factor);
  context.scaleBy(factor, factor);
  context.drawBitmap(*picture, Rect(0, 0, w, h), InterpolationQuality::High);
  auto image = context.makeImage();
  if (!image) return nullptr;
  // The pixels were drawn as stored, so the result needs the source's orientation to show the same
  // way up.
  return image->withOrientation(picture->orientation())->withScale(picture->scale())->withAlphaFlag(picture->hasAlpha());
}

}  // namespace kit
