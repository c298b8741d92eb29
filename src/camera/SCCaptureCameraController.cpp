/*
 * Runs the camera screen: viewDidLoad starts an SCCaptureSessionManager for the live picture and
 * lays the controls over it, and their handlers pass zoom, focus, grid, flash and capture on to
 * that manager. A photo travels from takePictureBtnPressed through the manager's callback to
 * handlePhoto on the main queue, which gives it to the delegate of the surrounding
 * SCNavigationController. Stored callbacks hold the screen weakly, except the slider's fade timer,
 * which keeps it alive until it fires.
 */
#include "camera/SCCaptureCameraController.h"

#include <cmath>
#include <numbers>

#include "camera/SCCaptureSessionManager.h"
#include "camera/SCCommon.h"
#include "camera/SCNavigationController.h"
#include "camera/SCSlider.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/graphics/NamedImage.h"
#include "kit/media/ImagePickerController.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Button.h"
#include "kit/ui/Device.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/PinchGestureRecognizer.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/Touch.h"

namespace {

kit::Rect appFrame() { return kit::Device::applicationFrame(); }

bool hasCamera() { return kit::ImagePickerController::isSourceTypeAvailable(kit::ImagePickerSourceType::Camera); }

}  // namespace

SCCaptureCameraController::SCCaptureCameraController() = default;

SCCaptureCameraController::~SCCaptureCameraController() {
  // The status bar is brought back here only when the screen is no longer in a navigation
  // controller and the bar is still hidden.
  if (!navigationController() && kit::Device::isStatusBarHidden()) kit::Device::setStatusBarHidden(false);
  if (orientationToken_) kit::NotificationCenter::defaultCenter().removeObserver(orientationToken_);
  captureManager_.reset();
}

bool SCCaptureCameraController::isTallScreen() {
  const auto& screen = kit::Screen::main();
  // Compares pixels, not points: 480 points at scale 2 make exactly 960 and do not count as tall,
  // while 568 points at scale 2 make 1136 and do.
  return screen.bounds().height() * screen.scale() > 960;
}

void SCCaptureCameraController::viewDidLoad() {
  kit::ViewController::viewDidLoad();
  view()->setBackgroundColor(kit::Color::black());
  auto& center = kit::NotificationCenter::defaultCenter();
  // Drops an earlier registration if the view is loaded again; otherwise one change of orientation
  // would be handled twice.
  if (orientationToken_) center.removeObserver(orientationToken_);
  // A strong capture would let the notification centre keep the screen alive, and the destructor
  // that removes the observer would never run.
  std::weak_ptr<SCCaptureCameraController> weak =
      std::static_pointer_cast<SCCaptureCameraController>(sharedViewController());
  orientationToken_ = center.addObserver(SCNavigationController::kOrientationChangeNotification,
                                         [weak](const kit::Notification& n) {
                                           if (auto self = weak.lock()) self->orientationDidChange(n);
                                         });

  captureManager_ = std::make_shared<SCCaptureSessionManager>();
  const double W = appFrame().width();
  // A rectangle set before the view loads is kept. The default starts at the top left, is as wide
  // as the application frame and is kBarHeight taller than a square.
  if (previewRect_ == kit::Rect()) previewRect_ = kit::Rect(0, 0, W, W + kBarHeight);
  // This comes before the building steps because addbottomContainerView reads the preview layer's
  // frame. The menu and the covers in turn read the bottom panel's frame, so the calls below
  // cannot be freely reordered. Their order also decides what lies on top.
  captureManager_->configureWithParentLayer(view(), previewRect_);

  addTopViewWithText(kTitle);
  addbottomContainerView();
  addCameraMenuView();
  addFocusView();
  addCameraCover();
  addPinchGesture();

  captureManager_->session()->startRunning();

  if (!hasCamera()) {
    // The overlay goes over what the window holds when it is shown; this view is not on the
    // window yet, and would cover it.
    noCameraMessagePending_ = true;
    // The square begins under the top bar and ends at width + kBarHeight. With the default preview
    // that is where the bottom panel starts, so the picture fills the space between the bars and
    // leaves the panel's buttons uncovered.
    const double width = view()->bounds().width();
    noCameraView_ = std::make_shared<kit::ImageView>(kit::Rect(0, kBarHeight, width, width));
    noCameraView_->setClipsToBounds(true);
    noCameraView_->setContentMode(kit::ContentMode::AspectFill);
    noCameraView_->setImage(kit::NamedImage::named("meizi"));
    view()->addSubview(noCameraView_);
  }
}

void SCCaptureCameraController::viewDidAppear(bool animated) {
  kit::ViewController::viewDidAppear(animated);
  if (!noCameraMessagePending_) return;
  // Cleared before the message is shown, so coming back to this screen later does not show it
  // again.
  noCameraMessagePending_ = false;
  kit::StatusOverlay::showErrorWithStatus(kNoCameraLoadText);
}

// The bar and its label are made on the first call; later calls change only the text.
void SCCaptureCameraController::addTopViewWithText(const std::string& text) {
  if (!topContainerView_) {
    const double W = appFrame().width();
    topContainerView_ = std::make_shared<kit::View>(kit::Rect(0, 0, W, kBarHeight));
    topContainerView_->setBackgroundColor(kit::Color::clear());
    // The shade is a view of its own because alpha also fades subviews: set on the container, it
    // would dim the title too.
    auto shade = std::make_shared<kit::View>(kit::Rect(0, 0, W, kBarHeight));
    shade->setBackgroundColor(kit::Color::black());
    shade->setAlpha(0.4);
    topContainerView_->addSubview(shade);
    topLbl_ = std::make_shared<kit::Label>(kit::Rect(10, 0, 100, kBarHeight));
    topLbl_->setBackgroundColor(kit::Color::clear());
    topLbl_->setTextColor(kit::Color::white());
    topLbl_->setFont(kit::Font::systemFont(25));
    topContainerView_->addSubview(topLbl_);
    view()->addSubview(topContainerView_);
  }
  topLbl_->setText(text);
}

void SCCaptureCameraController::addbottomContainerView() {
  const kit::Rect f = appFrame();
  const kit::Rect preview = captureManager_->previewLayer()->frame();
  // The panel takes whatever the preview leaves, from the preview's lower edge to the bottom of
  // the application frame.
  const double y = preview.y() + preview.height();
  bottomContainerView_ = std::make_shared<kit::View>(kit::Rect(0, y, f.width(), f.height() - y));
  bottomContainerView_->setBackgroundColor(kit::Color(0.2, 0.2, 0.2, 1));
  view()->addSubview(bottomContainerView_);
}

// Makes an image button, adds it to parentView and connects its tap to a member function of this
// screen. An empty image name leaves that state without an image of its own. The action receives
// the tapped button, so handlers can read and change its selected state.
std::shared_ptr<kit::Button> SCCaptureCameraController::buildButton(
    const kit::Rect& frame, const std::string& normalImgStr, const std::string& highlightImgStr,
    const std::string& selectedImgStr, void (SCCaptureCameraController::*action)(kit::Button*),
    kit::View& parentView) {
  auto button = std::make_shared<kit::Button>(frame);
  if (!normalImgStr.empty()) button->setImage(kit::NamedImage::named(normalImgStr), kit::ControlState::Normal);
  if (!highlightImgStr.empty())
    button->setImage(kit::NamedImage::named(highlightImgStr), kit::ControlState::Highlighted);
  if (!selectedImgStr.empty()) button->setImage(kit::NamedImage::named(selectedImgStr), kit::ControlState::Selected);
  std::weak_ptr<SCCaptureCameraController> weak =
      std::static_pointer_cast<SCCaptureCameraController>(sharedViewController());
  button->addTarget(
      [weak, action](kit::Control& sender) {
        if (auto self = weak.lock()) ((*self).*action)(static_cast<kit::Button*>(&sender));
      },
      kit::ControlEvents::TouchUpInside);
  parentView.addSubview(button);
  return button;
}

void SCCaptureCameraController::addCameraMenuView() {
  const double W = appFrame().width();
  const bool tall = isTallScreen();
  const double panelHeight = bottomContainerView_->frame().height();
  // On a tall screen the menu strip covers the lowest kBarHeight of the panel, so that height is
  // taken off before the shutter is centred; on a short screen the whole panel counts.
  shutter_ = buildButton(kit::Rect((W - kShutterSize) / 2, (panelHeight - (tall ? kBarHeight : 0) - kShutterSize) / 2,
                                   kShutterSize, kShutterSize),
                         "shot.png", "shot_h.png", "", &SCCaptureCameraController::takePictureBtnPressed,
                         *bottomContainerView_);
  // On a tall screen the strip sits at the very bottom with a solid colour. On a short one it
  // moves to the top, clear, over the title bar.
  const double menuY = tall ? kit::Screen::main().bounds().height() - kBarHeight : 0;
  cameraMenuView_ = std::make_shared<kit::View>(kit::Rect(0, menuY, view()->bounds().width(), kBarHeight));
  cameraMenuView_->setBackgroundColor(tall ? kit::Color(68.0 / 255, 68.0 / 255, 68.0 / 255, 1) : kit::Color::clear());
  view()->addSubview(cameraMenuView_);
  addMenuViewButtons();
}

void SCCaptureCameraController::addMenuViewButtons() {
  const double W = appFrame().width();
  const bool tall = isTallScreen();
  SCCommon::drawALineWithFrame(kit::Rect(W / 4, 0, 1, kBarHeight), kit::Color(0.4, 0.4, 0.4, 1), *cameraMenuView_);
  struct Item {
    const char* normal;
    const char* highlighted;
    const char* selected;
    void (SCCaptureCameraController::*action)(kit::Button*);
  };
  const Item items[4] = {
      {"close_cha.png", "close_cha_h.png", "", &SCCaptureCameraController::dismissBtnPressed},
      {"camera_line.png", "", "camera_line_h.png", &SCCaptureCameraController::gridBtnPressed},
      {"switch_camera.png", "", "switch_camera_h.png", &SCCaptureCameraController::switchCameraBtnPressed},
      {"flashing_off.png", "", "", &SCCaptureCameraController::flashBtnPressed},
  };
  for (int i = 0; i < 4; ++i) {
    // On a short screen the close button goes into the bottom panel at its full height, while the
    // other three stay in the strip at the top. Positions do not shift: with W = 320 the buttons
    // start at 0, 80, 160 and 240, so the strip's first quarter, where the title begins, stays
    // free.
    const bool inPanel = i == 0 && !tall;
    kit::View& parent = inPanel ? *bottomContainerView_ : *cameraMenuView_;
    const double h = inPanel ? bottomContainerView_->frame().height() : kBarHeight;
    auto button = buildButton(kit::Rect(i * W / 4, 0, W / 4, h), items[i].normal, items[i].highlighted,
                              items[i].selected, items[i].action, parent);
    // orientationDidChange turns the buttons collected here. The shutter is not among them and
    // keeps its position.
    cameraBtnSet_.push_back(button);
  }
}

void SCCaptureCameraController::addFocusView() {
  auto image = kit::NamedImage::named("touch_focus_x.png");
  focusImageView_ = std::make_shared<kit::ImageView>(image);
  // The view takes its size from the image, so without one it gets a fixed 60 by 60 frame.
  if (!image) focusImageView_->setFrame(kit::Rect(0, 0, 60, 60));
  // Stays invisible until touchesBegan fades it in, and takes no touches itself, so it cannot
  // block a tap on the preview.
  focusImageView_->setAlpha(0);
  focusImageView_->setUserInteractionEnabled(false);
  view()->addSubview(focusImageView_);
}

void SCCaptureCameraController::addCameraCover() {
  const double W = appFrame().width();
  // Both covers start with no height, one at the top edge and one at the top of the bottom panel;
  // showCameraCover gives them their height when a photo is taken.
  doneCameraUpView_ = std::make_shared<kit::View>(kit::Rect(0, 0, W, 0));
  doneCameraUpView_->setBackgroundColor(kit::Color::black());
  view()->addSubview(doneCameraUpView_);
  doneCameraDownView_ = std::make_shared<kit::View>(kit::Rect(0, bottomContainerView_->frame().y(), W, 0));
  doneCameraDownView_->setBackgroundColor(kit::Color::black());
  view()->addSubview(doneCameraDownView_);
}

void SCCaptureCameraController::addPinchGesture() {
  std::weak_ptr<SCCaptureCameraController> weak =
      std::static_pointer_cast<SCCaptureCameraController>(sharedViewController());
  auto pinch = std::make_shared<kit::PinchGestureRecognizer>([weak](kit::GestureRecognizer& g) {
    if (auto self = weak.lock()) self->handlePinch(static_cast<kit::PinchGestureRecognizer&>(g));
  });
  view()->addGestureRecognizer(pinch);
  const double pw = previewRect_.width(), ph = previewRect_.height();
  // Runs along the right edge of the preview: for a width of 320 it starts at x = 280. It stays
  // invisible until the first pinch, and its values from 1 to 3 go to the capture manager as the
  // zoom.
  scSlider_ = std::make_shared<SCSlider>(kit::Rect(pw - 40, 72, 40, ph - 100), 1);
  scSlider_->setAlpha(0);
  scSlider_->setMinValue(1);
  scSlider_->setMaxValue(3);
  scSlider_->buildDidChangeValueBlock([weak](double value) {
    if (auto self = weak.lock()) self->captureManager_->pinchCameraViewWithScalNum(value);
  });
  scSlider_->buildTouchEndBlock([weak](double, bool touchEnded) {
    if (auto self = weak.lock()) self->setSliderAlpha(touchEnded);
  });
  view()->addSubview(scSlider_);
}

void SCCaptureCameraController::takePictureBtnPressed(kit::Button* sender) {
  // Checked before anything is locked or covered, since without a capture no callback would come
  // to undo it.
  if (!hasCamera()) {
    kit::StatusOverlay::showErrorWithStatus(kNoCameraText);
    return;
  }
  // Blocks a second shot while this one is under way; handlePhoto turns the shutter on again.
  if (sender) sender->setUserInteractionEnabled(false);
  showCameraCover(true);
  indicator_ = std::make_shared<kit::ActivityIndicator>(kit::ActivityIndicatorStyle::WhiteLarge);
  indicator_->setCenter({view()->center().x, view()->center().y - kBarHeight});
  indicator_->startAnimating();
  view()->addSubview(indicator_);

  std::weak_ptr<SCCaptureCameraController> weak =
      std::static_pointer_cast<SCCaptureCameraController>(sharedViewController());
  captureManager_->takePicture([weak](const kit::ImagePtr& image) {
    // The album keeps the photo even when the screen has gone in the meantime.
    if (image) SCCommon::saveImageToPhotoAlbum(image);
    // The rest touches views and so moves to the main queue. The screen is looked up only there,
    // as it may have been closed by then.
    kit::DispatchQueue::main()->async([weak, image] {
      if (auto self = weak.lock()) self->handlePhoto(image);
    });
  });
}

// Ends a capture: the spinner goes first, whatever the outcome. Without a photo the camera opens
// again at once; with one, the reopening is put off by kReenableDelay and the photo goes to the
// delegate now.
void SCCaptureCameraController::handlePhoto(const kit::ImagePtr& image) {
  if (indicator_) {
    indicator_->stopAnimating();
    indicator_->removeFromSuperview();
    indicator_.reset();
  }
  std::weak_ptr<SCCaptureCameraController> weak =
      std::static_pointer_cast<SCCaptureCameraController>(sharedViewController());
  auto reopen = [weak] {
    if (auto self = weak.lock()) {
      if (self->shutter_) self->shutter_->setUserInteractionEnabled(true);
      self->showCameraCover(false);
    }
  };
  if (!image) {
    // Nothing came: the camera is usable again at once.
    reopen();
    return;
  }
  // Scheduled before the checks below, so the shutter and the covers recover even when there is no
  // one to give the photo to.
  kit::DispatchQueue::main()->after(std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(kReenableDelay)),
                                    reopen);
  // The screen outlives its close while it slides away; the page below no longer waits for it.
  if (closed_) return;
  auto navigation = std::dynamic_pointer_cast<SCNavigationController>(navigationController());
  if (!navigation) return;
  // Without a delegate the photo remains in the album only.
  if (auto delegate = navigation->scNaigationDelegate()) delegate->didTakePicture(*navigation, image);
}

// Closes or opens the two covers like a shutter. They meet at W / 2 + kBarHeight, the middle of
// the square picture: with W = 320 the lower one is 160 high and ends at 320 + kBarHeight, the
// default top of the panel. Opening shrinks both to nothing and returns the lower one to the
// panel's edge.
void SCCaptureCameraController::showCameraCover(bool toShow) {
  const double W = appFrame().width();
  const double panelTop = bottomContainerView_ ? bottomContainerView_->frame().y() : 0;
  auto up = doneCameraUpView_, down = doneCameraDownView_;
  if (!up || !down) return;
  kit::View::animate(kCoverDuration, [up, down, toShow, W, panelTop] {
    kit::Rect u = up->frame(), d = down->frame();
    if (toShow) {
      u.size.height = W / 2 + kBarHeight;
      d.origin.y = W / 2 + kBarHeight;
      d.size.height = W / 2;
    } else {
      u.size.height = 0;
      d.origin.y = panelTop;
      d.size.height = 0;
    }
    up->setFrame(u);
    down->setFrame(d);
  });
}

void SCCaptureCameraController::touchesBegan(const kit::TouchList& touches, const kit::Event&) {
  if (touches.empty() || !touches.front()) return;
  lastTouchPoint_ = touches.front()->locationInView(view().get());
  const auto& preview = captureManager_ ? captureManager_->previewLayer() : nullptr;
  // A touch outside the live picture moves neither the focus nor the mark.
  if (!preview || !preview->bounds().contains(lastTouchPoint_)) return;
  captureManager_->focusInPoint(lastTouchPoint_);
  auto mark = focusImageView_;
  mark->setCenter(lastTouchPoint_);
  mark->setTransform(kit::AffineTransform::scale(2, 2));
  // The mark fades in while shrinking from double size in 0.3 seconds, waits half a second and
  // fades out over another half. Interaction stays allowed, so a new touch is taken during the
  // animation.
  kit::View::animate(
      0.3, 0, kit::AnimationOptions::AllowUserInteraction,
      [mark] {
        mark->setAlpha(1);
        mark->setTransform(kit::AffineTransform::identity());
      },
      [mark](bool) {
        kit::View::animate(0.5, 0.5, kit::AnimationOptions::AllowUserInteraction, [mark] { mark->setAlpha(0); }, {});
      });
}

void SCCaptureCameraController::handlePinch(kit::PinchGestureRecognizer& gesture) {
  // The zoom is applied first, because the slider below is set from the manager's resulting scale.
  captureManager_->pinchCameraView(gesture);
  if (!scSlider_) return;
  if (scSlider_->alpha() != 1) {
    auto slider = scSlider_;
    kit::View::animate(0.3, [slider] { slider->setAlpha(1); });
  }
  scSlider_->setValue(captureManager_->scaleNum(), false);
  using State = kit::GestureRecognizer::State;
  // A cancelled pinch counts as ended too; otherwise the slider would stay marked as sliding and
  // never fade.
  setSliderAlpha(gesture.state() == State::Ended || gesture.state() == State::Cancelled);
}

// Records whether a finger is still at work and, once it has lifted, schedules the fade. Nothing
// is scheduled while the slider is invisible or still in use.
void SCCaptureCameraController::setSliderAlpha(bool touchEnded) {
  if (!scSlider_) return;
  scSlider_->setIsSliding(!touchEnded);
  if (scSlider_->alpha() == 0 || scSlider_->isSliding()) return;
  auto self = std::static_pointer_cast<SCCaptureCameraController>(sharedViewController());
  kit::DispatchQueue::main()->after(
      std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(kSliderFadeDelay)), [self] {
        auto slider = self->scSlider_;
        // Asked again when the delay is over: a new pinch or drag in the meantime marks the slider
        // as sliding, so this timer leaves it visible and the end of that touch schedules another.
        if (slider && slider->alpha() != 0 && !slider->isSliding()) {
          kit::View::animate(0.3, [slider] { slider->setAlpha(0); });
        }
      });
}

void SCCaptureCameraController::gridBtnPressed(kit::Button* sender) {
  if (!sender) return;
  // The button's selected state is the only record here of whether the grid is on, so it is
  // flipped first and then passed on.
  sender->setSelected(!sender->isSelected());
  // The grid goes over the screen's own view, the host of the live picture.
  captureManager_->switchGrid(sender->isSelected());
}

void SCCaptureCameraController::switchCameraBtnPressed(kit::Button* sender) {
  if (!sender) return;
  // As with the grid, the new selected state tells the manager which of the two cameras to use.
  sender->setSelected(!sender->isSelected());
  captureManager_->switchCamera(sender->isSelected());
}

void SCCaptureCameraController::flashBtnPressed(kit::Button* sender) { captureManager_->switchFlashMode(sender); }

void SCCaptureCameraController::dismissBtnPressed(kit::Button*) {
  // Three ways out: without a navigation controller the screen dismisses itself; as the only
  // screen in the stack it dismisses the whole stack, through SCNavigationController's own method
  // if it is one; above other screens it is just popped.
  auto navigation = navigationController();
  if (!navigation) {
    dismissViewControllerAnimated(true);
  } else if (navigation->viewControllers().size() == 1) {
    if (auto sc = std::dynamic_pointer_cast<SCNavigationController>(navigation)) {
      sc->dismissModalViewControllerAnimated(true);
    } else {
      navigation->dismissViewControllerAnimated(true);
    }
  } else {
    navigation->popViewControllerAnimated(true);
  }
  // The home page may refuse to let the camera go; then it is still open and still delivers.
  closed_ = appearState() != AppearState::Appeared;
}

void SCCaptureCameraController::tmpBtnPressed(kit::Button*) {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Gives the angle that keeps the icons upright while the interface stays put: half a turn when
// upside down, a quarter turn one way or the other in landscape. Portrait and any value not listed
// give 0.
double SCCaptureCameraController::buttonAngleForOrientation(int orientation) {
  switch (static_cast<kit::DeviceOrientation>(orientation)) {
    case kit::DeviceOrientation::PortraitUpsideDown: return std::numbers::pi;
    case kit::DeviceOrientation::LandscapeLeft: return std::numbers::pi / 2;
    case kit::DeviceOrientation::LandscapeRight: return -std::numbers::pi / 2;
    default: return 0;
  }
}

void SCCaptureCameraController::orientationDidChange(const kit::Notification&) {
  const double angle = buttonAngleForOrientation(static_cast<int>(kit::Device::orientation()));
  for (const auto& member : cameraBtnSet_) {
    auto button = std::dynamic_pointer_cast<kit::Button>(member);
    if (!button) break;
    kit::View::animate(0.3, [button, angle] { button->setTransform(kit::AffineTransform::rotation(angle)); });
  }
}

// The interface never turns with the device. The question itself serves as the signal: the
// notification posted here comes back to orientationDidChange, which turns the icons instead.
bool SCCaptureCameraController::shouldAutorotate() {
  kit::NotificationCenter::defaultCenter().post(SCNavigationController::kOrientationChangeNotification);
  return false;
}

bool SCCaptureCameraController::shouldAutorotateToInterfaceOrientation(int orientation) {
  // Posted whatever the answer, so the icons follow the device even when the interface refuses the
  // orientation.
  kit::NotificationCenter::defaultCenter().post(SCNavigationController::kOrientationChangeNotification);
  return orientation == 1;
}
