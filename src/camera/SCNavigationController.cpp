#include "camera/SCNavigationController.h"

#include "camera/SCCaptureCameraController.h"
#include "kit/ui/Device.h"

SCNavigationController::SCNavigationController() = default;

SCNavigationController::~SCNavigationController() {
  if (rotationToken_) kit::NotificationCenter::defaultCenter().removeObserver(rotationToken_);
  if (loaded_ && kit::Device::isStatusBarHidden() != statusBarHiddenBefore_) {
    kit::Device::setStatusBarHidden(statusBarHiddenBefore_);
  }
}

void SCNavigationController::showCameraWithParentController(const std::shared_ptr<kit::ViewController>& parent) {
  // Loaded first, so the status bar is gone before the camera screen measures the screen.
  loadViewIfNeeded();
  setViewControllers({std::make_shared<SCCaptureCameraController>()}, false);
  if (parent) parent->presentViewController(sharedViewController(), true);
}

void SCNavigationController::dismissModalViewControllerAnimated(bool animated) {
  if (auto delegate = scNaigationDelegate()) {
    if (!delegate->willDismissNavigationController(*this)) return;
  }
  dismissViewControllerAnimated(animated);
}

void SCNavigationController::viewDidLoad() {
  // The status bar goes before the camera screen lays itself out on the application frame.
  loaded_ = true;
  statusBarHiddenBefore_ = kit::Device::isStatusBarHidden();
  if (!statusBarHiddenBefore_) kit::Device::setStatusBarHidden(true);
  kit::NavigationController::viewDidLoad();
  setNavigationBarHidden(true, false);
  // A desktop has no rotation queries of its own: each change of the device's orientation stands
  // for one.
  std::weak_ptr<SCNavigationController> weak = std::static_pointer_cast<SCNavigationController>(sharedViewController());
  rotationToken_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::Device::kOrientationDidChangeNotification, [weak](const kit::Notification&) {
        if (auto self = weak.lock()) self->shouldAutorotate();
      });
}

bool SCNavigationController::shouldAutorotate() {
  kit::NotificationCenter::defaultCenter().post(kOrientationChangeNotification);
  return false;
}

bool SCNavigationController::shouldAutorotateToInterfaceOrientation(int orientation) {
  kit::NotificationCenter::defaultCenter().post(kOrientationChangeNotification);
  return orientation == kPortrait;
}
