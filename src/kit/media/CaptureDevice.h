#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"
#include "kit/media/CaptureFrameSource.h"

namespace kit {

enum class CaptureDevicePosition { Unspecified = 0, Back = 1, Front = 2 };
enum class CaptureFlashMode { Off = 0, On = 1, Auto = 2 };
enum class CaptureFocusMode { Locked = 0, AutoFocus = 1, ContinuousAutoFocus = 2 };
enum class CaptureExposureMode { Locked = 0, AutoExpose = 1, ContinuousAutoExposure = 2 };

// One camera: where it faces, its flash, zoom limit and focus/exposure point, and the backend that
// makes its live frames and stills. Settings change only between lockForConfiguration (which may
// fail) and unlockForConfiguration. Its settings are thread-safe; stills may be taken on any
// thread; frame sources are main-thread objects.
//
// Which cameras exist comes from FILMFRAME_CAMERA: "synthetic" (a back and a front synthetic
// camera), "none", "pictures:<file>[:<file>...]" (a back camera playing those pictures), "v4l2"
// (the machine's video capture nodes, see V4l2CaptureDevice). Unset: the machine's cameras, or the
// synthetic pair on a machine without one.
class CaptureDevice {
 public:
  CaptureDevice(std::string name, CaptureDevicePosition position);
  virtual ~CaptureDevice();
  CaptureDevice(const CaptureDevice&) = delete;
  CaptureDevice& operator=(const CaptureDevice&) = delete;

  const std::string& localizedName() const { return name_; }
  CaptureDevicePosition position() const { return position_; }
  bool hasVideo() const { return true; }

  bool hasFlash() const;
  CaptureFlashMode flashMode() const;
  void setFlashMode(CaptureFlashMode mode);  // ignored without a flash
  // How far the picture may be cropped and scaled up (1 = no zoom).
  double videoMaxScaleAndCropFactor() const;

  bool isFocusPointOfInterestSupported() const { return true; }
  bool isFocusModeSupported(CaptureFocusMode) const { return true; }
  bool isExposurePointOfInterestSupported() const { return true; }
  bool isExposureModeSupported(CaptureExposureMode) const { return true; }
  CaptureFocusMode focusMode() const;
  void setFocusMode(CaptureFocusMode mode);
  Point focusPointOfInterest() const;
  void setFocusPointOfInterest(Point point);
  CaptureExposureMode exposureMode() const;
  void setExposureMode(CaptureExposureMode mode);
  Point exposurePointOfInterest() const;
  void setExposurePointOfInterest(Point point);
  bool isSubjectAreaChangeMonitoringEnabled() const;
  void setSubjectAreaChangeMonitoringEnabled(bool enabled);

  // False with a reason when another holder has the device or the backend refuses.
  bool lockForConfiguration(std::string* error = nullptr);
  void unlockForConfiguration();

  // The sensor's picture size, landscape (width >= height), as a still's bitmap comes.
  virtual Size cleanAperture() const { return {640, 480}; }
  // Whether an input may be opened on the camera now (false with a reason otherwise).
  virtual bool canOpen(std::string* error) const;
  // A new source of live frames, upright as the screen shows them.
  virtual std::shared_ptr<CaptureFrameSource> makeFrameSource() = 0;
  // A still as the sensor gives it, the middle 1/factor of the picture scaled back to full size;
  // null when the capture fails. May block; never call it on the main thread of a running app.
  virtual ImagePtr captureStill(double scaleAndCropFactor) = 0;

  // --- The cameras of this machine ---
  static std::vector<std::shared_ptr<CaptureDevice>> devices();
  // The back camera, else the first one; null without cameras.
  static std::shared_ptr<CaptureDevice> defaultDevice();
  static bool isCameraAvailable() { return !devices().empty(); }
  // Replaces what FILMFRAME_CAMERA chose (tests and hosts); resetDevices() asks it again.
  static void setDevices(std::vector<std::shared_ptr<CaptureDevice>> devices);
  static void resetDevices();

 protected:
  void setHasFlash(bool hasFlash);
  void setMaxScaleAndCropFactor(double factor);
  // Backends that must refuse a lock (tests) set this.
  void setLockRefusal(std::string reason);

 private:
  mutable std::mutex mutex_;
  std::string name_;
  CaptureDevicePosition position_;
  bool hasFlash_ = true;
  CaptureFlashMode flash_ = CaptureFlashMode::Off;
  double maxFactor_ = 4;
  CaptureFocusMode focus_ = CaptureFocusMode::ContinuousAutoFocus;
  CaptureExposureMode exposure_ = CaptureExposureMode::ContinuousAutoExposure;
  Point focusPoint_{0.5, 0.5}, exposurePoint_{0.5, 0.5};
  bool monitoring_ = false;
  bool locked_ = false;
  std::string lockRefusal_;
};

using CaptureDevicePtr = std::shared_ptr<CaptureDevice>;

}  // namespace kit
