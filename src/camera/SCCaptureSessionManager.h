#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"
#include "kit/media/CaptureSession.h"
#include "kit/media/CaptureVideoPreviewView.h"

namespace kit {
class Button;
class DispatchQueue;
struct Notification;
class PinchGestureRecognizer;
class View;
}  // namespace kit

class SCCaptureSessionManagerDelegate {
 public:
  virtual ~SCCaptureSessionManagerDelegate() = default;
  virtual void didCapturePhoto(const kit::ImagePtr& image) = 0;
};

// One camera pipeline on a host view: the session, its live picture (aspect-fill, zoom as its
// transform), the camera input, the still output; zoom, flash, focus and exposure at a point, a
// rule-of-thirds grid and still capture. A still is scaled to cover twice the visible area,
// cropped to it, turned upright for the way the phone is held and handed back through the block,
// else the delegate, else the notification "caputuredPhotoSuccessfully" — on the still output's
// queue, not the main queue. A capture that yields no sample hands the block no image. Everything
// but the focus change (the "session queue") and the capture runs on the main thread.
class SCCaptureSessionManager : public std::enable_shared_from_this<SCCaptureSessionManager> {
 public:
  using PictureBlock = std::function<void(const kit::ImagePtr& image)>;

  static constexpr double kMinScale = 1.0;
  static constexpr double kMaxScale = 3.0;
  static constexpr double kZoomAnimationDuration = 0.025;
  static constexpr const char* kCapturedNotification = "caputuredPhotoSuccessfully";

  SCCaptureSessionManager();
  ~SCCaptureSessionManager();
  SCCaptureSessionManager(const SCCaptureSessionManager&) = delete;
  SCCaptureSessionManager& operator=(const SCCaptureSessionManager&) = delete;

  const std::shared_ptr<kit::DispatchQueue>& sessionQueue() const { return sessionQueue_; }
  const std::shared_ptr<kit::CaptureSession>& session() const { return session_; }
  const std::shared_ptr<kit::CaptureVideoPreviewView>& previewLayer() const { return previewLayer_; }
  const std::shared_ptr<kit::CaptureDeviceInput>& inputDevice() const { return inputDevice_; }
  // Whether the camera now filming faces the person. A machine without the camera asked for
  // films with the one it has, so a screen asks this rather than what it asked for.
  bool isFilmingWithFrontCamera() const;
  const std::shared_ptr<kit::CaptureStillImageOutput>& stillImageOutput() const { return stillImageOutput_; }
  double preScaleNum() const { return preScaleNum_; }
  double scaleNum() const { return scaleNum_; }
  void setDelegate(std::weak_ptr<SCCaptureSessionManagerDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<kit::View>& preview() const { return preview_; }

  void configureWithParentLayer(const std::shared_ptr<kit::View>& parent, const kit::Rect& previewRect);
  void addVideoInputFrontCamera(bool front);
  void addStillImageOutput();
  void switchCamera(bool front);
  void takePicture(PictureBlock block);
  void pinchCameraViewWithScalNum(double scale);
  void pinchCameraView(kit::PinchGestureRecognizer& gesture);
  void doPinch();
  void switchFlashMode(kit::Button* button);
  void focusInPoint(kit::Point devicePoint);
  void focusWithMode(kit::CaptureFocusMode focusMode, kit::CaptureExposureMode exposureMode, kit::Point point,
                     bool monitorSubjectAreaChange);
  void subjectAreaDidChange(const kit::Notification* notification);
  kit::Point convertToPointOfInterestFromViewCoordinates(kit::Point viewCoordinates) const;
  void switchGrid(bool toShow);
  std::shared_ptr<kit::CaptureConnection> findVideoConnection() const;
  static int avOrientationForDeviceOrientation(int orientation) { return orientation; }

  // The still handling after a capture, for a sample that arrived: cover `target`, crop the
  // middle, turn for `orientationDegrees`.
  static kit::ImagePtr prepareStill(const kit::ImagePtr& sample, kit::Size target, double orientationDegrees);

 private:
  // The camera at that position; when none, the other one.
  static kit::CaptureDevicePtr cameraAt(bool front);

  std::shared_ptr<kit::DispatchQueue> sessionQueue_;
  std::shared_ptr<kit::CaptureSession> session_;
  std::shared_ptr<kit::CaptureVideoPreviewView> previewLayer_;
  std::shared_ptr<kit::CaptureDeviceInput> inputDevice_;
  std::shared_ptr<kit::CaptureStillImageOutput> stillImageOutput_;
  double preScaleNum_ = 1.0;
  double scaleNum_ = 1.0;
  std::weak_ptr<SCCaptureSessionManagerDelegate> delegate_;
  std::shared_ptr<kit::View> preview_;
  bool lastPinchOnPreview_ = true;
};
