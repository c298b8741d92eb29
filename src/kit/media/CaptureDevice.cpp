/*
 * Chooses which cameras the program has and keeps the settings common to all of them. The list is
 * made once, on the first call of devices(), from FILMFRAME_CAMERA or the machine's capture nodes,
 * and is shared under gDevicesMutex until setDevices or resetDevices changes it. Each device
 * guards its own settings with its own mutex. Frames and stills are left to the subclasses.
 */
#include "kit/media/CaptureDevice.h"

#include <cstdlib>

#include "kit/foundation/Log.h"
#include "kit/media/PictureCaptureDevice.h"
#include "kit/media/SyntheticCaptureDevice.h"
#include "kit/media/V4l2CaptureDevice.h"

namespace kit {

namespace {

std::mutex gDevicesMutex;
// A separate flag is needed because an empty list is a valid choice ("none"), so emptiness cannot
// mean that nothing has been chosen yet.
bool gDevicesChosen = false;
std::vector<CaptureDevicePtr> gDevices;

// Keeps empty parts: "a::b" gives "a", "" and "b", and an empty text gives one empty part. The
// loop runs while start equals the size, so a trailing separator yields a last empty part.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

std::vector<CaptureDevicePtr> syntheticPair() {
  return {std::make_shared<SyntheticCaptureDevice>(CaptureDevicePosition::Back),
          std::make_shared<SyntheticCaptureDevice>(CaptureDevicePosition::Front)};
}

std::vector<CaptureDevicePtr> machineCameras() {
  const char* back = std::getenv("FILMFRAME_BACK_CAMERA");
  return V4l2CaptureDevice::devicesForNodes(V4l2CaptureDevice::captureNodes(), back ? back : "");
}

// An empty FILMFRAME_CAMERA counts as unset. Only then do the synthetic cameras stand in for
// missing hardware; an explicit "v4l2" or "pictures:" that finds nothing leaves the program
// without a camera.
std::vector<CaptureDevicePtr> chooseDevices() {
  const char* env = std::getenv("FILMFRAME_CAMERA");
  const std::string choice = env ? env : "";
  if (choice.empty()) {
    auto cameras = machineCameras();
    return cameras.empty() ? syntheticPair() : cameras;
  }
  if (choice == "synthetic") return syntheticPair();
  if (choice == "none") return {};
  // rfind with position 0 is a prefix test, and substr(9) below drops the 9 characters of
  // "pictures:". The rest is split at colons, so a path cannot contain one;
  // "pictures:/a.png::/b.png" gives two files.
  if (choice.rfind("pictures:", 0) == 0) {
    std::vector<std::string> files;
    for (auto& file : split(choice.substr(9), ':')) {
      if (!file.empty()) files.push_back(file);
    }
    auto device = PictureCaptureDevice::fromFiles(files);
    if (device) return {device};
    Log::line("camera: none of the pictures in FILMFRAME_CAMERA can be read; no camera");
    return {};
  }
  if (choice == "v4l2") {
    auto cameras = machineCameras();
    if (cameras.empty()) Log::line("camera: no video capture node; no camera");
    return cameras;
  }
  Log::line("camera: unknown FILMFRAME_CAMERA \"" + choice + "\"; using the synthetic cameras");
  return syntheticPair();
}

}  // namespace

CaptureDevice::CaptureDevice(std::string name, CaptureDevicePosition position)
    : name_(std::move(name)), position_(position) {}

CaptureDevice::~CaptureDevice() = default;

// Like the accessors below, holds mutex_ for this one access only, so two calls in a row may see
// settings from different moments.
bool CaptureDevice::hasFlash() const {
  std::lock_guard lock(mutex_);
  return hasFlash_;
}
CaptureFlashMode CaptureDevice::flashMode() const {
  std::lock_guard lock(mutex_);
  return flash_;
}
void CaptureDevice::setFlashMode(CaptureFlashMode mode) {
  std::lock_guard lock(mutex_);
  // Reads the field directly, since hasFlash() would lock the non-recursive mutex_ a second time.
  if (hasFlash_) flash_ = mode;
}
double CaptureDevice::videoMaxScaleAndCropFactor() const {
  std::lock_guard lock(mutex_);
  return maxFactor_;
}
CaptureFocusMode CaptureDevice::focusMode() const {
  std::lock_guard lock(mutex_);
  return focus_;
}
void CaptureDevice::setFocusMode(CaptureFocusMode mode) {
  std::lock_guard lock(mutex_);
  focus_ = mode;
}
// The lock keeps the two coordinates together: a reader cannot get x from one setting and y from
// another.
Point CaptureDevice::focusPointOfInterest() const {
  std::lock_guard lock(mutex_);
  return focusPoint_;
}
void CaptureDevice::setFocusPointOfInterest(Point point) {
  std::lock_guard lock(mutex_);
  focusPoint_ = point;
}
CaptureExposureMode CaptureDevice::exposureMode() const {
  std::lock_guard lock(mutex_);
  return exposure_;
}
void CaptureDevice::setExposureMode(CaptureExposureMode mode) {
  std::lock_guard lock(mutex_);
  exposure_ = mode;
}
Point CaptureDevice::exposurePointOfInterest() const {
  std::lock_guard lock(mutex_);
  return exposurePoint_;
}
void CaptureDevice::setExposurePointOfInterest(Point point) {
  std::lock_guard lock(mutex_);
  exposurePoint_ = point;
}
bool CaptureDevice::isSubjectAreaChangeMonitoringEnabled() const {
  std::lock_guard lock(mutex_);
  return monitoring_;
}
void CaptureDevice::setSubjectAreaChangeMonitoringEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  monitoring_ = enabled;
}

// Refuses at once instead of waiting. The lock is a flag tied to no thread, so a second request
// fails even from the current holder. A reason set by setLockRefusal takes precedence over the
// holder message.
bool CaptureDevice::lockForConfiguration(std::string* error) {
  std::lock_guard lock(mutex_);
  if (!lockRefusal_.empty() || locked_) {
    if (error) *error = lockRefusal_.empty() ? "the camera is locked by another holder" : lockRefusal_;
    return false;
  }
  locked_ = true;
  return true;
}

void CaptureDevice::unlockForConfiguration() {
  std::lock_guard lock(mutex_);
  locked_ = false;
}

// The base class does not refuse, so it leaves the error string untouched; a backend that can be
// busy or missing overrides this.
bool CaptureDevice::canOpen(std::string*) const { return true; }

void CaptureDevice::setHasFlash(bool hasFlash) {
  std::lock_guard lock(mutex_);
  hasFlash_ = hasFlash;
  // Together with the check in setFlashMode, this keeps the rule that a device without a flash
  // reports Off.
  if (!hasFlash) flash_ = CaptureFlashMode::Off;
}
void CaptureDevice::setMaxScaleAndCropFactor(double factor) {
  std::lock_guard lock(mutex_);
  // A factor of 1 means no zoom, so a smaller limit such as 0.5 is raised to 1.
  maxFactor_ = factor < 1 ? 1 : factor;
}
void CaptureDevice::setLockRefusal(std::string reason) {
  std::lock_guard lock(mutex_);
  lockRefusal_ = std::move(reason);
}

// The mutex stays held while the cameras are looked up, so simultaneous first callers share one
// list. Nothing reached from chooseDevices may call devices(), or it would deadlock. The caller
// gets a copy that later changes do not touch.
std::vector<CaptureDevicePtr> CaptureDevice::devices() {
  std::lock_guard lock(gDevicesMutex);
  if (!gDevicesChosen) {
    gDevices = chooseDevices();
    gDevicesChosen = true;
  }
  return gDevices;
}

CaptureDevicePtr CaptureDevice::defaultDevice() {
  const auto all = devices();
  for (const auto& device : all) {
    if (device->position() == CaptureDevicePosition::Back) return device;
  }
  return all.empty() ? nullptr : all.front();
}

// An empty list also counts as a choice: the program then has no camera, and the environment is
// not consulted.
void CaptureDevice::setDevices(std::vector<CaptureDevicePtr> devices) {
  std::lock_guard lock(gDevicesMutex);
  gDevices = std::move(devices);
  gDevicesChosen = true;
}

// The next devices() call looks the cameras up again. Devices already handed out live on with
// their holders.
void CaptureDevice::resetDevices() {
  std::lock_guard lock(gDevicesMutex);
  gDevices.clear();
  gDevicesChosen = false;
}

}  // namespace kit
