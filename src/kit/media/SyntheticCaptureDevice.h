#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "kit/media/CaptureDevice.h"

namespace kit {

// A camera that films a drawn scene, for tests and machines without a camera. Each frame depends
// on its index only: the back and front cameras show different backgrounds, a red mark near the
// picture's top-left corner (so a mirrored or turned picture is told from a straight one), a
// centred black-on-white target (so a zoom shows as a larger target) and a green bar that moves
// with the frame index. Stills are drawn like frame 0 at kStillWidth x kStillHeight upright,
// stored as a landscape bitmap with orientation Right, as a phone camera hands them over. No
// flash, as no camera of this machine has one. Tests set the zoom limit, the flash and failures of
// the lock, the input and the capture.
class SyntheticCaptureDevice : public CaptureDevice {
 public:
  static constexpr int kFrameWidth = 240, kFrameHeight = 320;
  static constexpr int kStillWidth = 960, kStillHeight = 1280;  // upright
  static constexpr int kFramesPerCycle = 8;

  explicit SyntheticCaptureDevice(CaptureDevicePosition position, std::string name = {});

  // The upright scene of frame `index` at `width` x `height` pixels.
  static ImagePtr scene(CaptureDevicePosition position, int width, int height, int index);
  // The background colours of the two scenes.
  static Color backgroundColor(CaptureDevicePosition position);

  void setFlashAvailable(bool available) { setHasFlash(available); }
  void setMaxZoom(double factor) { setMaxScaleAndCropFactor(factor); }
  void setLockFails(bool fails) { setLockRefusal(fails ? "the camera is in use" : ""); }
  void setInputFails(bool fails) { inputFails_ = fails; }
  void setCaptureFails(bool fails) { captureFails_ = fails; }
  // While held, stills asked for wait inside the camera, as a slow sensor keeps a photo on its
  // way; releasing lets them all through.
  void holdStills();
  void releaseStills();
  // How many stills were asked for.
  int stillCount() const { return stills_; }

  Size cleanAperture() const override { return {kStillHeight, kStillWidth}; }
  bool canOpen(std::string* error) const override;
  std::shared_ptr<CaptureFrameSource> makeFrameSource() override;
  ImagePtr captureStill(double scaleAndCropFactor) override;

 private:
  std::atomic<bool> inputFails_{false};
  std::atomic<bool> captureFails_{false};
  std::atomic<int> stills_{0};
  std::mutex holdMutex_;
  std::condition_variable holdChanged_;
  bool held_ = false;
};

}  // namespace kit
