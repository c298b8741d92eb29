#pragma once

#include <string>
#include <vector>

#include "kit/media/CaptureDevice.h"

namespace kit {

// A camera that plays a list of pictures (FILMFRAME_CAMERA=pictures:...): its frames are the
// pictures in turn, its still the first picture, zoomed like any still. No flash.
class PictureCaptureDevice : public CaptureDevice {
 public:
  PictureCaptureDevice(std::vector<ImagePtr> pictures, CaptureDevicePosition position = CaptureDevicePosition::Back);
  static std::shared_ptr<PictureCaptureDevice> fromFiles(const std::vector<std::string>& paths);

  std::shared_ptr<CaptureFrameSource> makeFrameSource() override;
  ImagePtr captureStill(double scaleAndCropFactor) override;

  // The middle 1/factor of the picture, scaled back to its size (factor below 1 counts as 1).
  static ImagePtr zoomed(const ImagePtr& picture, double factor);

 private:
  std::vector<ImagePtr> pictures_;
};

}  // namespace kit
