#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/NotificationCenter.h"
#include "kit/graphics/Image.h"
#include "kit/ui/ViewController.h"

namespace kit {
class ActivityIndicator;
class Button;
class ImageView;
class Label;
class PinchGestureRecognizer;
class View;
}  // namespace kit

class SCCaptureSessionManager;
class SCSlider;

// The home camera's screen: the live picture under a 44-point title bar, a shutter in the panel
// below, a menu of close, grid, camera switch and flash, tap to focus, pinch zoom with a vertical
// zoom slider that fades when idle. Each photo goes to the album in the background and at once to
// the navigation controller's delegate. Without a camera it shows a picture instead and the
// shutter only says so. Main thread only.
class SCCaptureCameraController : public kit::ViewController {
 public:
  static constexpr double kBarHeight = 44;
  static constexpr double kShutterSize = 90;
  static constexpr double kCoverDuration = 0.38;
  static constexpr double kReenableDelay = 2.0;
  static constexpr double kSliderFadeDelay = 3.88;
  static constexpr const char* kTitle = "拍照";
  static constexpr const char* kNoCameraText = "设备不支持拍照功能T_T";
  static constexpr const char* kNoCameraLoadText = "设备不支持拍照功能，给个妹纸给你喵喵T_T";

  SCCaptureCameraController();
  ~SCCaptureCameraController() override;

  kit::Rect previewRect() const { return previewRect_; }
  void setPreviewRect(const kit::Rect& rect) { previewRect_ = rect; }
  const std::shared_ptr<SCCaptureSessionManager>& captureManager() const { return captureManager_; }
  const std::shared_ptr<kit::View>& topContainerView() const { return topContainerView_; }
  const std::shared_ptr<kit::Label>& topLbl() const { return topLbl_; }
  const std::shared_ptr<kit::View>& bottomContainerView() const { return bottomContainerView_; }
  const std::shared_ptr<kit::View>& cameraMenuView() const { return cameraMenuView_; }
  const std::vector<std::shared_ptr<kit::View>>& cameraBtnSet() const { return cameraBtnSet_; }
  const std::shared_ptr<kit::View>& doneCameraUpView() const { return doneCameraUpView_; }
  const std::shared_ptr<kit::View>& doneCameraDownView() const { return doneCameraDownView_; }
  const std::shared_ptr<kit::ImageView>& focusImageView() const { return focusImageView_; }
  const std::shared_ptr<SCSlider>& scSlider() const { return scSlider_; }
  const std::shared_ptr<kit::Button>& shutterButton() const { return shutter_; }
  const std::shared_ptr<kit::ActivityIndicator>& activityIndicator() const { return indicator_; }
  // The picture shown where the live picture would be on a device without a camera.
  const std::shared_ptr<kit::ImageView>& noCameraImageView() const { return noCameraView_; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  void takePictureBtnPressed(kit::Button* sender);
  void dismissBtnPressed(kit::Button* sender);
  void gridBtnPressed(kit::Button* sender);
  void switchCameraBtnPressed(kit::Button* sender);
  void flashBtnPressed(kit::Button* sender);
  void tmpBtnPressed(kit::Button* sender);
  void handlePinch(kit::PinchGestureRecognizer& gesture);
  void touchesBegan(const kit::TouchList& touches, const kit::Event& event) override;
  void orientationDidChange(const kit::Notification& notification);
  void setSliderAlpha(bool touchEnded);
  void showCameraCover(bool toShow);

  void addTopViewWithText(const std::string& text);
  void addbottomContainerView();
  void addCameraMenuView();
  void addMenuViewButtons();
  void addFocusView();
  void addCameraCover();
  void addPinchGesture();
  std::shared_ptr<kit::Button> buildButton(const kit::Rect& frame, const std::string& normalImgStr,
                                           const std::string& highlightImgStr, const std::string& selectedImgStr,
                                           void (SCCaptureCameraController::*action)(kit::Button*),
                                           kit::View& parentView);
  // Whether the screen counts as tall (taller than 960 pixels); a short one stacks the menu over
  // the title bar.
  static bool isTallScreen();
  // The rotation of the menu buttons for a device orientation.
  static double buttonAngleForOrientation(int orientation);

  bool shouldAutorotate();
  bool shouldAutorotateToInterfaceOrientation(int orientation);
  int supportedInterfaceOrientations() const { return 30; }
  int preferredInterfaceOrientationForPresentation() const { return 1; }

 private:
  void handlePhoto(const kit::ImagePtr& image);

  kit::Rect previewRect_;
  std::shared_ptr<SCCaptureSessionManager> captureManager_;
  std::shared_ptr<kit::View> topContainerView_;
  std::shared_ptr<kit::Label> topLbl_;
  std::shared_ptr<kit::View> bottomContainerView_;
  std::shared_ptr<kit::View> cameraMenuView_;
  std::vector<std::shared_ptr<kit::View>> cameraBtnSet_;
  std::shared_ptr<kit::View> doneCameraUpView_;
  std::shared_ptr<kit::View> doneCameraDownView_;
  std::shared_ptr<kit::ImageView> focusImageView_;
  std::shared_ptr<SCSlider> scSlider_;
  std::shared_ptr<kit::Button> shutter_;
  std::shared_ptr<kit::ActivityIndicator> indicator_;
  // Set once the user has closed the camera: a photo still on its way is kept in the album only.
  bool closed_ = false;
  std::shared_ptr<kit::ImageView> noCameraView_;
  bool noCameraMessagePending_ = false;
  kit::Point lastTouchPoint_;
  kit::NotificationCenter::Token orientationToken_ = 0;
};
