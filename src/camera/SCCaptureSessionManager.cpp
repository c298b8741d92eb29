/*
 * Films through one capture session and turns shutter presses, pinches and taps into stills, zoom
 * and focus. configureWithParentLayer has to run first, since it builds the session, the live
 * picture, the focus queue and the still output; before that, switching and focusing do nothing
 * and a capture yields null. One zoom factor is shared: pinching scales the live picture by it,
 * and takePicture hands it to the capture connection so that the photo matches the view. Focus
 * changes run on a serial queue, and a still comes back through a callback; both hold the manager
 * until they finish.
 */
#include "camera/SCCaptureSessionManager.h"

#include <algorithm>
#include <cmath>

#include "camera/SCCommon.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/MainThread.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Device.h"
#include "kit/ui/PinchGestureRecognizer.h"
#include "kit/ui/View.h"
#include "ui/categories/UIImage+Resize.h"

SCCaptureSessionManager::SCCaptureSessionManager() = default;

SCCaptureSessionManager::~SCCaptureSessionManager() {
  if (session_) session_->stopRunning();
  // A capture or focus change may hold the manager last, off the main thread: the live picture is
  // a view and goes on the main thread.
  if (!kit::isMainThread()) {
    // The block is empty on purpose: it only carries the two pointers, so their last release from
    // here happens when the main queue drops it. The moves leave both members null, which makes
    // the reset below harmless.
    kit::DispatchQueue::main()->async([layer = std::move(previewLayer_), host = std::move(preview_)] {});
  }
  previewLayer_.reset();
  session_.reset();
  stillImageOutput_.reset();
}

// Builds the session without starting it. The session has to exist before the input and the output
// are added, because both helpers return early without one.
void SCCaptureSessionManager::configureWithParentLayer(const std::shared_ptr<kit::View>& parent,
                                                       const kit::Rect& previewRect) {
  KIT_ASSERT_MAIN_THREAD();
  preview_ = parent;
  sessionQueue_ = kit::DispatchQueue::serial("session queue");
  session_ = std::make_shared<kit::CaptureSession>();
  previewLayer_ = kit::CaptureVideoPreviewView::make(session_, previewRect);
  previewLayer_->setVideoGravity(kit::VideoGravity::ResizeAspectFill);
  // The live picture lies under everything the screen puts on its view.
  if (parent) parent->insertSubview(previewLayer_, 0);
  addVideoInputFrontCamera(false);
  addStillImageOutput();
}

// Returns null when no device has video. If several cameras share a side the last one listed wins,
// and any position other than Back counts as front.
kit::CaptureDevicePtr SCCaptureSessionManager::cameraAt(bool front) {
  kit::CaptureDevicePtr backCamera, frontCamera;
  for (const auto& device : kit::CaptureDevice::devices()) {
    kit::Log::line("Device name: " + device->localizedName());
    if (!device->hasVideo()) continue;
    if (device->position() == kit::CaptureDevicePosition::Back) {
      kit::Log::line("Device position : back");
      backCamera = device;
    } else {
      kit::Log::line("Device position : front");
      frontCamera = device;
    }
  }
  // A laptop has one camera, wherever it faces: better that one than a blind screen.
  if (front) return frontCamera ? frontCamera : backCamera;
  return backCamera ? backCamera : frontCamera;
}

void SCCaptureSessionManager::addVideoInputFrontCamera(bool front) {
  if (!session_) return;
  std::string error;
  auto input = kit::CaptureDeviceInput::deviceInputWithDevice(cameraAt(front), &error);
  if (!input) return;
  if (session_->canAddInput(input)) {
    session_->addInput(input);
    // Set only once the session has accepted the input, so that inputDevice_ names the camera in
    // use; switching and focusing read it.
    inputDevice_ = input;
  } else {
    kit::Log::line(front ? "Couldn't add front facing video input" : "Couldn't add back facing video input");
  }
}

bool SCCaptureSessionManager::isFilmingWithFrontCamera() const {
  const auto device = inputDevice_ ? inputDevice_->device() : nullptr;
  return device && device->position() == kit::CaptureDevicePosition::Front;
}

void SCCaptureSessionManager::addStillImageOutput() {
  if (!session_) return;
  stillImageOutput_ = std::make_shared<kit::CaptureStillImageOutput>();
  session_->addOutput(stillImageOutput_);
}

void SCCaptureSessionManager::switchCamera(bool front) {
  if (!inputDevice_ || !session_) return;
  // The other camera is opened before the current one is let go: a camera that cannot be opened
  // leaves the session filming with the one it had.
  std::string error;
  auto input = kit::CaptureDeviceInput::deviceInputWithDevice(cameraAt(front), &error);
  if (!input) {
    kit::Log::line("SCCaptureSessionManager: keeping the current camera: " + error);
    return;
  }
  // Removal and addition form one configuration change. The old input goes out before canAddInput
  // is asked, so the new camera is judged against a session without it.
  session_->beginConfiguration();
  session_->removeInput(inputDevice_);
  if (session_->canAddInput(input)) {
    session_->addInput(input);
    inputDevice_ = input;
  } else {
    kit::Log::line(front ? "Couldn't add front facing video input" : "Couldn't add back facing video input");
    // The new camera was refused, so the old input goes back in; inputDevice_ was not touched and
    // still matches the session.
    session_->addInput(inputDevice_);
  }
  session_->commitConfiguration();
}

// Scales the sample until it covers the target, cuts the overhang evenly from both sides, then
// rotates. A 1200 x 1600 sample for a 600 x 600 target becomes 600 x 800 and is cropped from (0,
// 100). Rotation comes last because the target is measured on the unrotated view.
kit::ImagePtr SCCaptureSessionManager::prepareStill(const kit::ImagePtr& sample, kit::Size target,
                                                    double orientationDegrees) {
  // The target has no height when there is no live picture, and the capture then ends without a
  // photo.
  if (!sample || target.isEmpty()) return nullptr;
  auto scaled = Resize::resizedImageWithContentMode(sample, kit::ContentMode::AspectFill, target,
                                                    kit::InterpolationQuality::High);
  if (!scaled) return nullptr;
  kit::Log::line("scaledImage:{" + std::to_string(scaled->size().width) + ", " + std::to_string(scaled->size().height) + "}");
  const kit::Rect crop((scaled->size().width - target.width) / 2, (scaled->size().height - target.height) / 2,
                       target.width, target.height);
  auto cropped = Resize::croppedImage(scaled, crop);
  if (!cropped) return nullptr;
  if (orientationDegrees == 0) return cropped;
  return Resize::rotatedByDegrees(cropped, orientationDegrees);
}

// Delivers the result to one receiver: the block if given, else the delegate, else a notification.
// Only the block hears of a failure, as a null image. The target is twice the view's size in
// points, so a width of 320 and a preview height of 426 ask for 640 x 852.
void SCCaptureSessionManager::takePicture(PictureBlock block) {
  KIT_ASSERT_MAIN_THREAD();
  auto connection = findVideoConnection();
  if (connection) connection->setVideoScaleAndCropFactor(scaleNum_);
  kit::Log::line("about to request a capture from: still image output");
  // What the still must match is read here, on the main thread, where views may be read.
  const kit::Size target{2 * kit::Device::applicationFrame().width(),
                         2 * (previewLayer_ ? previewLayer_->bounds().height() : 0)};
  // Keeps the manager alive until the photo is delivered, even if the screen has let go of it.
  // This needs a manager owned by a shared_ptr.
  auto self = shared_from_this();
  auto finish = [self, block](const kit::ImagePtr& image) {
    if (block) {
      block(image);
      return;
    }
    if (!image) return;
    if (auto delegate = self->delegate_.lock()) {
      delegate->didCapturePhoto(image);
      return;
    }
    kit::NotificationCenter::defaultCenter().post(kCapturedNotification,
                                                  std::const_pointer_cast<kit::Image>(image));
  };
  if (!stillImageOutput_) {
    finish(nullptr);
    return;
  }
  stillImageOutput_->captureStillImageAsynchronouslyFromConnection(
      connection, [finish, target](kit::ImagePtr sample, const std::optional<std::string>& error) {
        if (!sample) {
          kit::Log::line("no attachments");
          kit::Log::line("SCCaptureSessionManager: no picture: " + error.value_or("unknown"));
          finish(nullptr);
          return;
        }
        kit::Log::line("originImage:{" + std::to_string(sample->size().width) + ", " +
                       std::to_string(sample->size().height) + "}");
        const double degrees = kit::Device::uprightRotationDegrees(kit::Device::orientation());
        finish(prepareStill(sample, target, degrees));
      });
}

// Sets an absolute zoom, whereas pinchCameraView multiplies the zoom the last gesture ended with.
void SCCaptureSessionManager::pinchCameraViewWithScalNum(double scale) {
  scaleNum_ = std::clamp(scale, kMinScale, kMaxScale);
  doPinch();
  preScaleNum_ = scale;
}

void SCCaptureSessionManager::pinchCameraView(kit::PinchGestureRecognizer& gesture) {
  bool allTouchesAreOnThePreviewLayer = true;
  if (previewLayer_ && gesture.numberOfTouches() == 0) {
    // The fingers have lifted by the time the end is reported: the end stands where they were.
    allTouchesAreOnThePreviewLayer = lastPinchOnPreview_;
  } else if (previewLayer_) {
    // One finger outside the live picture is enough to leave the zoom as it was for this report.
    for (std::size_t i = 0; i < gesture.numberOfTouches(); ++i) {
      const kit::Point location = gesture.locationOfTouch(i, previewLayer_.get());
      if (!previewLayer_->bounds().contains(location)) {
        allTouchesAreOnThePreviewLayer = false;
        break;
      }
    }
  }
  lastPinchOnPreview_ = allTouchesAreOnThePreviewLayer;
  if (allTouchesAreOnThePreviewLayer) {
    // The gesture's scale counts from its start, so it multiplies the zoom held at that start.
    // From 2, a reported 1.2 and then 1.5 give 2.4 and then 3, within the limits.
    scaleNum_ = std::clamp(preScaleNum_ * gesture.scale(), kMinScale, kMaxScale);
    doPinch();
  }
  using State = kit::GestureRecognizer::State;
  if (gesture.state() == State::Ended || gesture.state() == State::Cancelled || gesture.state() == State::Failed) {
    // The base moves only when the gesture is over; moving it at each report would count the same
    // spread of the fingers again. doPinch may have lowered scaleNum_, so the next pinch starts
    // from the zoom really shown.
    preScaleNum_ = scaleNum_;
    kit::Log::line("final scale: " + std::to_string(scaleNum_));
  }
}

void SCCaptureSessionManager::doPinch() {
  if (auto connection = findVideoConnection()) {
    const double maxScale = connection->videoMaxScaleAndCropFactor();
    // The connection may allow less than kMaxScale. Lowering the shared factor itself keeps the
    // live picture and the next still at the same zoom.
    if (scaleNum_ > maxScale) scaleNum_ = maxScale;
  }
  if (!previewLayer_) return;
  kit::View::animate(kZoomAnimationDuration, [preview = previewLayer_, scale = scaleNum_] {
    // The transform is absolute, not added to the previous one. It leaves the view's bounds alone,
    // so the still's target and the touch test don't change with the zoom.
    preview->setTransform(kit::AffineTransform::scale(scale, scale));
  });
}

// Each press moves one step round off, on, auto and back to off, and the button shows the mode
// just chosen.
void SCCaptureSessionManager::switchFlashMode(kit::Button* button) {
  auto device = kit::CaptureDevice::defaultDevice();
  std::string error;
  const bool locked = device && device->lockForConfiguration(&error);
  if (device && device->hasFlash()) {
    std::string imageName;
    switch (device->flashMode()) {
      case kit::CaptureFlashMode::Off:
        device->setFlashMode(kit::CaptureFlashMode::On);
        imageName = "flashing_on.png";
        break;
      case kit::CaptureFlashMode::On:
        device->setFlashMode(kit::CaptureFlashMode::Auto);
        imageName = "flashing_auto.png";
        break;
      case kit::CaptureFlashMode::Auto:
        device->setFlashMode(kit::CaptureFlashMode::Off);
        imageName = "flashing_off.png";
        break;
    }
    if (button) button->setImage(kit::NamedImage::named(imageName));
  } else {
    auto alert = std::make_shared<kit::AlertView>("提示信息", "您的设备没有闪光灯功能", std::weak_ptr<kit::AlertViewDelegate>(),
                                                  std::string("噢T_T"));
    alert->show();
  }
  // A lock is held only if there was a device, so this needs no null test of its own.
  if (locked) device->unlockForConfiguration();
}

// The point is converted here, before the work is queued, because the conversion reads the preview
// view. A tap focuses once and turns on subject monitoring; subjectAreaDidChange returns to
// continuous focus.
void SCCaptureSessionManager::focusInPoint(kit::Point devicePoint) {
  focusWithMode(kit::CaptureFocusMode::AutoFocus, kit::CaptureExposureMode::ContinuousAutoExposure,
                convertToPointOfInterestFromViewCoordinates(devicePoint), true);
}

void SCCaptureSessionManager::focusWithMode(kit::CaptureFocusMode focusMode, kit::CaptureExposureMode exposureMode,
                                            kit::Point point, bool monitorSubjectAreaChange) {
  if (!sessionQueue_) return;
  auto self = shared_from_this();
  sessionQueue_->async([self, focusMode, exposureMode, point, monitorSubjectAreaChange] {
    auto input = self->inputDevice_;
    if (!input) return;
    const auto& device = input->device();
    std::string error;
    if (!device->lockForConfiguration(&error)) {
      kit::Log::line(error);
      return;
    }
    // Focus and exposure are tested separately, so a camera that supports a point for only one of
    // them still gets that one.
    if (device->isFocusPointOfInterestSupported() && device->isFocusModeSupported(focusMode)) {
      device->setFocusMode(focusMode);
      device->setFocusPointOfInterest(point);
    }
    if (device->isExposurePointOfInterestSupported() && device->isExposureModeSupported(exposureMode)) {
      device->setExposureMode(exposureMode);
      device->setExposurePointOfInterest(point);
    }
    device->setSubjectAreaChangeMonitoringEnabled(monitorSubjectAreaChange);
    device->unlockForConfiguration();
  });
}

// Goes back to continuous focus and exposure at the centre and turns monitoring off until the next
// tap turns it on.
void SCCaptureSessionManager::subjectAreaDidChange(const kit::Notification*) {
  focusWithMode(kit::CaptureFocusMode::ContinuousAutoFocus, kit::CaptureExposureMode::ContinuousAutoExposure,
                {0.5, 0.5}, false);
}

// Maps a point in the upright preview to the sensor's landscape range of 0 to 1: the view's y
// becomes x, and its x, reversed, becomes y. With plain Resize in a 300 x 400 view, (75, 100)
// gives (0.25, 0.75). The centre is the answer when there is no preview, size or device, or when
// the tap misses the picture.
kit::Point SCCaptureSessionManager::convertToPointOfInterestFromViewCoordinates(kit::Point p) const {
  kit::Point result{0.5, 0.5};
  if (!previewLayer_) return result;
  const kit::Size frameSize = previewLayer_->bounds().size;
  const double w = frameSize.width, h = frameSize.height;
  if (w <= 0 || h <= 0) return result;
  const kit::VideoGravity gravity = previewLayer_->videoGravity();
  if (gravity == kit::VideoGravity::Resize) return {p.y / h, 1 - p.x / w};
  const auto device = session_ ? session_->videoDevice() : nullptr;
  if (!device) return result;
  const kit::Size aperture = device->cleanAperture();
  // Height over width, because the aperture is landscape while the view's ratio is taken upright:
  // 1600 x 1200 gives 0.75.
  const double apertureRatio = aperture.height / aperture.width;
  const double viewRatio = w / h;
  if (gravity == kit::VideoGravity::ResizeAspect) {
    if (viewRatio > apertureRatio) {
      // The view is wider than the picture, so bars stand left and right. In a 400 x 400 view with
      // ratio 0.75 the picture is 300 wide between bars of 50; x = 125 gives 1 - 75 / 300 = 0.75,
      // and x = 20 lies in a bar and keeps the centre.
      const double x2 = h * apertureRatio;
      const double bar = (w - x2) / 2;
      if (bar <= p.x && p.x <= bar + x2) result = {p.y / h, 1 - (p.x - bar) / x2};
    } else {
      // Here the bars are above and below: a 300 x 600 view holds a picture 400 high between bars
      // of 100, so y = 200 gives 0.25.
      const double y2 = w / apertureRatio;
      const double bar = (h - y2) / 2;
      if (bar <= p.y && p.y <= bar + y2) result = {(p.y - bar) / y2, 1 - p.x / w};
    }
    return result;
  }
  if (viewRatio > apertureRatio) {
    // This is the fill mode that configureWithParentLayer sets. The picture overflows above and
    // below, and the hidden part is added before dividing: a 300 x 300 view with a 1600 x 1200
    // aperture has y2 = 400, 50 hidden at each end, so (75, 50) gives (0.25, 0.75).
    const double y2 = aperture.width * (w / aperture.height);
    result = {(p.y + (y2 - h) / 2) / y2, (w - p.x) / w};
  } else {
    // The overflow is at the sides: a 300 x 600 view has x2 = 450 with 75 hidden on each side, so
    // (60, 150) gives (0.25, 0.7).
    const double x2 = aperture.height * (h / aperture.width);
    result = {p.y / h, 1 - (p.x + (x2 - w) / 2) / x2};
  }
  return result;
}

void SCCaptureSessionManager::switchGrid(bool toShow) {
  if (!preview_) return;
  if (toShow) {
    const double W = kit::Device::applicationFrame().width();
    const double H = previewLayer_ ? previewLayer_->bounds().height() : 0;
    const kit::Color white = kit::Color::white();
    // The lines cut the lowest W x W square of the preview into thirds. With W = 300 and H = 400
    // they lie at y = 200 and 300 and at x = 100 and 200, the upright ones starting at y = 100.
    // They are drawn on the parent, so zooming the live picture doesn't move them.
    SCCommon::drawALineWithFrame(kit::Rect(0, H - W + W / 3, W, 1), white, *preview_);
    SCCommon::drawALineWithFrame(kit::Rect(0, H - W + 2 * W / 3, W, 1), white, *preview_);
    SCCommon::drawALineWithFrame(kit::Rect(W / 3, H - W, 1, W), white, *preview_);
    SCCommon::drawALineWithFrame(kit::Rect(2 * W / 3, H - W, 1, W), white, *preview_);
    return;
  }
  const auto subviews = preview_->subviews();  // a copy: the walk removes from the list
  for (const auto& view : subviews) {
    const kit::Rect f = view->frame();
    // Grid lines are known only by their thickness of exactly 1, so that number must stay the same
    // here and where they are drawn. Another direct child of the parent with such a side would be
    // removed too.
    if (f.width() == 1 || f.height() == 1) view->removeFromSuperview();
  }
}

// Null before the still output exists; callers test the result before using it.
std::shared_ptr<kit::CaptureConnection> SCCaptureSessionManager::findVideoConnection() const {
  return stillImageOutput_ ? stillImageOutput_->connectionWithVideo() : nullptr;
}
