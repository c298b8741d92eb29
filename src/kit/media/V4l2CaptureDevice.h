#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/media/CaptureDevice.h"

namespace kit {

class LatestFrameRelay;

// A camera of this machine, a video capture node ("/dev/video0") read through V4L2 with its
// frames converted to RGB. Live frames come at up to kFrameWidth x kFrameHeight; a still is the
// newest live frame while the preview runs, else a frame taken on its own once the camera's
// exposure has settled. No flash. Laptops' cameras face the user, so nodes are front cameras
// unless FILMFRAME_BACK_CAMERA names one (screens wanting the other position fall back to
// whichever exists).
class V4l2CaptureDevice : public CaptureDevice {
 public:
  static constexpr int kFrameWidth = 1280, kFrameHeight = 720;

  V4l2CaptureDevice(std::string node, CaptureDevicePosition position, std::string name = {});

  const std::string& node() const { return node_; }

  // The "videoN" entries of `folder`, by number (what captureNodes() asks the driver about).
  static std::vector<std::string> nodeCandidates(const std::filesystem::path& folder);
  // Those of the candidates that the driver says capture video.
  static std::vector<std::string> captureNodes(const std::filesystem::path& folder = "/dev");
  // One camera per node, facing front, except the node `backCamera` names ("/dev/video2" or
  // "video2") faces back. A name that matches no node is logged.
  static std::vector<CaptureDevicePtr> devicesForNodes(const std::vector<std::string>& nodes,
                                                       const std::string& backCamera);

  Size cleanAperture() const override;
  bool canOpen(std::string* error) const override;
  std::shared_ptr<CaptureFrameSource> makeFrameSource() override;
  ImagePtr captureStill(double scaleAndCropFactor) override;

 private:
  ImagePtr takeFrame();

  std::string node_;
  mutable std::mutex mutex_;
  Size aperture_{kFrameWidth, kFrameHeight};
  std::weak_ptr<LatestFrameRelay> live_;  // of the newest frame source
};

}  // namespace kit
