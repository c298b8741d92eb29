#include "camera/SCCaptureCameraController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <numbers>
#include <regex>

#include "CameraTestSupport.h"
#include "camera/SCCaptureSessionManager.h"
#include "camera/SCNavigationController.h"
#include "camera/SCSlider.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Device.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/Window.h"

namespace {

// The home page's side: records the photos and may refuse to let the camera close.
struct HomeSide : SCNavigationControllerDelegate {
  std::vector<kit::ImagePtr> photos;
  bool letClose = true;
  bool willDismissNavigationController(SCNavigationController&) override { return letClose; }
  void didTakePicture(SCNavigationController&, const kit::ImagePtr& image) override { photos.push_back(image); }
};

class HomeCameraTest : public cameratest::CameraScreenTest {
 protected:
  explicit HomeCameraTest(testsupport::App::Options options = {}) : CameraScreenTest(options) {}
  void open() {
    cameraNavigation = std::make_shared<SCNavigationController>();
    cameraNavigation->setScNaigationDelegate(home);
    cameraNavigation->showCameraWithParentController(first);
    app.advance(1);
    screen = std::dynamic_pointer_cast<SCCaptureCameraController>(cameraNavigation->topViewController());
    ASSERT_TRUE(screen);
  }
  void shootAndWait(std::size_t photos) {
    ASSERT_TRUE(app.tap(*screen->shutterButton()));
    ASSERT_TRUE(settle([&] { return home->photos.size() >= photos; }));
  }
  kit::Rect onScreen(const kit::View& v) const { return v.convertRect(v.bounds(), nullptr); }

  std::shared_ptr<HomeSide> home = std::make_shared<HomeSide>();
  std::shared_ptr<SCNavigationController> cameraNavigation;
  std::shared_ptr<SCCaptureCameraController> screen;
};

TEST_F(HomeCameraTest, LaysItselfOutOnATallPhone) {
  open();
  EXPECT_TRUE(kit::Device::isStatusBarHidden());
  EXPECT_EQ(screen->topLbl()->text(), "拍照");
  EXPECT_EQ(onScreen(*screen->captureManager()->previewLayer()), kit::Rect(0, 0, 375, 419));
  EXPECT_EQ(screen->bottomContainerView()->frame(), kit::Rect(0, 419, 375, 248));
  EXPECT_EQ(screen->cameraMenuView()->frame(), kit::Rect(0, 623, 375, 44));
  // The shutter is centred in the panel less the menu bar along the bottom edge.
  EXPECT_EQ(screen->shutterButton()->frame(), kit::Rect(142.5, (248 - 44 - 90) / 2.0, 90, 90));
  EXPECT_EQ(screen->scSlider()->frame(), kit::Rect(335, 72, 40, 319));
  ASSERT_EQ(screen->cameraBtnSet().size(), 4u);
  EXPECT_EQ(screen->cameraBtnSet()[0]->superview(), screen->cameraMenuView());
  EXPECT_TRUE(screen->captureManager()->session()->isRunning());
  EXPECT_EQ(screen->captureManager()->session()->videoDevice(), cameras.back);
}

class SmallPhoneTest : public HomeCameraTest {
 protected:
  SmallPhoneTest() : HomeCameraTest(testsupport::App::Options{.screenSize = {320, 480}}) {}
};

TEST_F(SmallPhoneTest, OnA960PixelPhoneTheMenuLiesOverTheTitleBar) {
  open();
  EXPECT_EQ(screen->cameraMenuView()->frame().y(), 0);
  EXPECT_EQ(screen->bottomContainerView()->frame(), kit::Rect(0, 364, 320, 116));
  // The close button sits in the panel at its full height; the shutter is centred in the panel.
  EXPECT_EQ(screen->cameraBtnSet()[0]->superview(), screen->bottomContainerView());
  EXPECT_EQ(screen->cameraBtnSet()[0]->frame(), kit::Rect(0, 0, 80, 116));
  EXPECT_EQ(screen->shutterButton()->frame(), kit::Rect(115, 13, 90, 90));
  EXPECT_EQ(screen->scSlider()->frame(), kit::Rect(280, 72, 40, 264));
  // The closed cover meets in the middle of the picture.
  ASSERT_TRUE(app.tap(*screen->shutterButton()));
  app.advance(0.5);
  EXPECT_EQ(screen->doneCameraUpView()->frame().height(), 204);
  EXPECT_EQ(screen->doneCameraDownView()->frame().y(), 204);
}

TEST_F(HomeCameraTest, APhotoGoesToTheHomePageAndTheAlbum) {
  std::atomic<int> saved{0};
  kit::NotificationCenter::defaultCenter().addObserver("saveImage", [&](const kit::Notification& n) {
    if (n.get<kit::ImagePtr>("Key")) ++saved;
  });
  open();
  ASSERT_TRUE(app.tap(*screen->shutterButton()));
  // Capturing: the shutter is shut, the cover closed and the indicator turning.
  EXPECT_FALSE(screen->shutterButton()->isUserInteractionEnabled());
  ASSERT_TRUE(screen->activityIndicator());
  EXPECT_TRUE(screen->activityIndicator()->isAnimating());
  ASSERT_TRUE(settle([&] { return !home->photos.empty() && saved == 1; }));
  EXPECT_EQ(home->photos[0]->pixelWidth(), 750);
  EXPECT_EQ(home->photos[0]->pixelHeight(), 838);
  EXPECT_FALSE(screen->activityIndicator());
  const auto files = kit::PhotoAlbum::savedPhotos();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0].path.filename().string(),
                               std::regex("IMG_[0-9]{8}_[0-9]{6}_[0-9]{4}\\.jpg")));
  // Two seconds after the photo the camera is ready again; the session never stopped.
  EXPECT_FALSE(screen->shutterButton()->isUserInteractionEnabled());
  app.advance(2.5);
  EXPECT_TRUE(screen->shutterButton()->isUserInteractionEnabled());
  EXPECT_EQ(screen->doneCameraUpView()->frame().height(), 0);
  EXPECT_TRUE(screen->captureManager()->session()->isRunning());
}

TEST_F(HomeCameraTest, ASecondShotWaitsTwoSecondsAfterTheFirstPhoto) {
  open();
  shootAndWait(1);
  ASSERT_TRUE(app.tap(*screen->shutterButton()));  // ignored: the shutter takes no touches yet
  app.advance(1);
  app.runUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(cameras.back->stillCount(), 1);
  app.advance(1.5);
  shootAndWait(2);
  EXPECT_EQ(cameras.back->stillCount(), 2);
}

TEST_F(HomeCameraTest, AFailedSaveSaysSoButTheHomePageHasThePhoto) {
  // The album's folder cannot be made: a file stands where it would go.
  std::filesystem::create_directories(kit::PhotoAlbum::picturesDirectory());
  std::ofstream(kit::PhotoAlbum::savedPhotosDirectory()) << "not a folder";
  std::atomic<int> saved{0};
  kit::NotificationCenter::defaultCenter().addObserver("saveImage", [&](const kit::Notification&) { ++saved; });
  open();
  shootAndWait(1);
  ASSERT_TRUE(settle([&] { return app.visibleAlert() != nullptr; }));
  EXPECT_EQ(app.visibleAlert()->title(), "出错了!");
  EXPECT_EQ(app.visibleAlert()->message(), "存不了T_T");
  EXPECT_EQ(app.visibleAlert()->buttonTitleAtIndex(0), "Ok");
  EXPECT_EQ(saved, 0);
}

TEST_F(HomeCameraTest, AShotWithoutAPictureReopensTheCameraAtOnce) {
  cameras.back->setCaptureFails(true);
  open();
  ASSERT_TRUE(app.tap(*screen->shutterButton()));
  ASSERT_TRUE(settle([&] { return screen->shutterButton()->isUserInteractionEnabled(); }));
  app.advance(0.5);
  EXPECT_EQ(screen->doneCameraUpView()->frame().height(), 0);
  EXPECT_FALSE(screen->activityIndicator());
  EXPECT_TRUE(home->photos.empty());
  EXPECT_TRUE(kit::PhotoAlbum::savedPhotos().empty());
}

TEST_F(HomeCameraTest, ClosingWhileAPhotoIsOnItsWaySavesItButTellsNobody) {
  open();
  // The camera keeps the photo until the close tap is in, however fast this machine is.
  cameras.back->holdStills();
  struct Release {
    kit::SyntheticCaptureDevice& camera;
    ~Release() { camera.releaseStills(); }
  } release{*cameras.back};
  ASSERT_TRUE(app.tap(*screen->shutterButton()));
  ASSERT_TRUE(app.tap(*screen->cameraBtnSet()[0]));  // close stays active while capturing
  std::weak_ptr<SCCaptureCameraController> weak = screen;
  screen.reset();
  cameraNavigation.reset();
  // The photo lands while the camera is still sliding away.
  cameras.back->releaseStills();
  ASSERT_TRUE(app.runUntil([] { return !kit::PhotoAlbum::savedPhotos().empty(); }, std::chrono::seconds(20)));
  kit::DispatchQueue::waitForBackgroundWork();
  app.drain();
  EXPECT_FALSE(weak.expired());
  ASSERT_TRUE(settle([&] { return weak.expired() && !kit::PhotoAlbum::savedPhotos().empty(); }));
  EXPECT_TRUE(home->photos.empty());
  EXPECT_EQ(app.topViewController(), first);
  // Closing gave the status bar back.
  EXPECT_FALSE(kit::Device::isStatusBarHidden());
}

TEST_F(HomeCameraTest, AHomePageAnsweringNoKeepsTheCameraOpen) {
  home->letClose = false;
  open();
  ASSERT_TRUE(app.tap(*screen->cameraBtnSet()[0]));
  app.advance(1);
  EXPECT_EQ(app.topViewController(), screen);
  home->letClose = true;
  ASSERT_TRUE(app.tap(*screen->cameraBtnSet()[0]));
  app.advance(1);
  EXPECT_EQ(app.topViewController(), first);
}

TEST_F(HomeCameraTest, TurningThePhoneTurnsTheMenuButtonsOnly) {
  open();
  kit::Device::setOrientation(kit::DeviceOrientation::LandscapeLeft);
  app.advance(0.5);
  for (const auto& button : screen->cameraBtnSet()) {
    EXPECT_EQ(button->transform(), kit::AffineTransform::rotation(std::numbers::pi / 2));
  }
  EXPECT_TRUE(screen->shutterButton()->transform().isIdentity());
  kit::Device::setOrientation(kit::DeviceOrientation::FaceUp);
  app.advance(0.5);
  for (const auto& button : screen->cameraBtnSet()) EXPECT_TRUE(button->transform().isIdentity());
}

TEST_F(HomeCameraTest, TapsFocusOnlyOnThePicture) {
  open();
  app.tap(kit::Point{200, 500});  // on the bottom panel
  app.advance(0.1);
  EXPECT_EQ(screen->focusImageView()->alpha(), 0);
  app.tap(kit::Point{100, 200});
  screen->captureManager()->sessionQueue()->sync([] {});
  EXPECT_EQ(screen->focusImageView()->center(), (kit::Point{100, 200}));
  EXPECT_EQ(screen->focusImageView()->alpha(), 1);
  EXPECT_EQ(cameras.back->focusMode(), kit::CaptureFocusMode::AutoFocus);
  app.advance(1.5);
  EXPECT_EQ(screen->focusImageView()->alpha(), 0);
}

TEST_F(HomeCameraTest, TheZoomSliderShowsWhilePinchingAndFadesWhenIdle) {
  open();
  app.pinch({150, 200}, {230, 200}, 2);
  app.advance(0.5);
  const auto slider = screen->scSlider();
  EXPECT_EQ(slider->alpha(), 1);
  EXPECT_NEAR(slider->value(), 2, 0.01);
  EXPECT_NEAR(screen->captureManager()->scaleNum(), 2, 0.01);
  // A touch on the slider while the first fade is pending; it has ended when that fade fires,
  // so the slider goes 3.88 s after the pinch ended.
  app.advance(1);
  auto window = app.window();
  window->sendTouch(5, kit::TouchPhase::Began, {355, 72 + 319 * 0.75});
  window->sendTouch(5, kit::TouchPhase::Ended, {355, 72 + 319 * 0.75});
  app.drain();
  EXPECT_NEAR(screen->captureManager()->scaleNum(), 2.5, 0.01);
  app.advance(2.5);  // 3.88 s and a little after the pinch's end
  app.advance(0.5);
  EXPECT_EQ(slider->alpha(), 0);
}

TEST_F(HomeCameraTest, TheGridAtZoomTwoLiesOverThePicture) {
  open();
  screen->captureManager()->pinchCameraViewWithScalNum(2);
  app.advance(2);  // frames arrive on the clock
  ASSERT_TRUE(app.tap(*screen->cameraBtnSet()[1]));
  EXPECT_TRUE(std::static_pointer_cast<kit::Button>(screen->cameraBtnSet()[1])->isSelected());
  const auto shot = app.screenshot();
  ASSERT_TRUE(shot);
  // A third of the way across, inside the square at the bottom of the picture: a white line.
  const double scale = shot->scale();
  const kit::Color line = shot->getPixel(static_cast<int>(125 * scale), static_cast<int>(300 * scale));
  EXPECT_GT(line.red8(), 240);
  EXPECT_GT(line.green8(), 240);
  EXPECT_GT(line.blue8(), 240);
  // Beside it the zoomed live picture shows the back camera's background.
  const kit::Color beside = shot->getPixel(static_cast<int>(20 * scale), static_cast<int>(300 * scale));
  const kit::Color background = kit::SyntheticCaptureDevice::backgroundColor(kit::CaptureDevicePosition::Back);
  EXPECT_NEAR(beside.blue8(), background.blue8(), 10);
  ASSERT_TRUE(app.tap(*screen->cameraBtnSet()[1]));
  const auto hostViews = screen->view()->subviews();
  for (const auto& v : hostViews) EXPECT_FALSE(v->frame().width() == 1 || v->frame().height() == 1);
}

class NoCameraTest : public HomeCameraTest {
 protected:
  void SetUp() override {
    HomeCameraTest::SetUp();
    kit::CaptureDevice::setDevices({});
  }
};

TEST_F(NoCameraTest, ShowsAPictureAndTheShutterOnlySaysSo) {
  open();
  EXPECT_EQ(kit::StatusOverlay::statusText(), "设备不支持拍照功能，给个妹纸给你喵喵T_T");
  // The message is seen: taking it away changes what the window shows where it sits.
  const auto withMessage = app.screenshot();
  kit::StatusOverlay::dismiss();
  app.advance(1);
  const auto withoutMessage = app.screenshot();
  int changed = 0;
  const int cx = withMessage->pixelWidth() / 2, cy = withMessage->pixelHeight() / 2;
  for (int y = cy - 60; y < cy + 60; y += 2)
    for (int x = cx - 120; x < cx + 120; x += 2)
      changed += withMessage->getPixel(x, y) == withoutMessage->getPixel(x, y) ? 0 : 1;
  EXPECT_GT(changed, 100) << "the camera's screen covers the message";
  ASSERT_TRUE(screen->noCameraImageView());
  EXPECT_EQ(screen->noCameraImageView()->frame(), kit::Rect(0, 44, 375, 375));
  app.advance(5);
  ASSERT_TRUE(app.tap(*screen->shutterButton()));
  EXPECT_EQ(kit::StatusOverlay::statusText(), "设备不支持拍照功能T_T");
  EXPECT_TRUE(screen->shutterButton()->isUserInteractionEnabled());
  // The flash has nothing to work: the manager says so.
  ASSERT_TRUE(app.tap(*screen->cameraBtnSet()[3]));
  ASSERT_TRUE(app.visibleAlert());
  EXPECT_EQ(app.visibleAlert()->message(), "您的设备没有闪光灯功能");
}

}  // namespace
