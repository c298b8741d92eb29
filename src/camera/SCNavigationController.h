#pragma once

#include <memory>

#include "kit/foundation/NotificationCenter.h"
#include "kit/graphics/Image.h"
#include "kit/ui/NavigationController.h"

class SCNavigationController;

// What the home camera tells the screen that opened it. Both calls are optional: the defaults
// keep the camera closable and ignore photos.
class SCNavigationControllerDelegate {
 public:
  virtual ~SCNavigationControllerDelegate() = default;
  // False keeps the camera on screen when it is asked to close.
  virtual bool willDismissNavigationController(SCNavigationController&) { return true; }
  // One call per photo taken, on the main thread.
  virtual void didTakePicture(SCNavigationController&, const kit::ImagePtr&) {}
};

// The home camera's own navigation stack: it carries the camera screen, presents itself modally,
// hides the status bar while it exists (putting back what it found when it goes) and turns every
// rotation of the device into "kNotificationOrientationChange" while the interface stays upright.
// Main thread only.
class SCNavigationController : public kit::NavigationController {
 public:
  static constexpr const char* kOrientationChangeNotification = "kNotificationOrientationChange";
  static constexpr int kAllOrientationsMask = 30;
  static constexpr int kPortrait = 1;

  SCNavigationController();
  ~SCNavigationController() override;

  std::shared_ptr<SCNavigationControllerDelegate> scNaigationDelegate() const { return delegate_.lock(); }
  void setScNaigationDelegate(std::weak_ptr<SCNavigationControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  bool isStatusBarHiddenBeforeShowCamera() const { return statusBarHiddenBefore_; }

  // A new camera screen as the only screen, presented from `parent`, animated.
  void showCameraWithParentController(const std::shared_ptr<kit::ViewController>& parent);
  // Asks the delegate first; a "no" leaves everything as it is.
  void dismissModalViewControllerAnimated(bool animated);

  void viewDidLoad() override;

  // The rotation queries: each one posts the orientation notification.
  bool shouldAutorotate();
  bool shouldAutorotateToInterfaceOrientation(int orientation);
  int supportedInterfaceOrientations() const { return kAllOrientationsMask; }
  int preferredInterfaceOrientationForPresentation() const { return kPortrait; }

 private:
  std::weak_ptr<SCNavigationControllerDelegate> delegate_;
  bool statusBarHiddenBefore_ = false;
  bool loaded_ = false;
  kit::NotificationCenter::Token rotationToken_{};
};
