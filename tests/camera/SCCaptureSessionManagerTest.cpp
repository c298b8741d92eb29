/*
 * Runs a capture session manager against test cameras and checks zoom, stills, picture delivery,
 * camera switching, point conversion, focus and the grid. The fixture lays the preview into the
 * root controller's view; the tests then change the cameras or the session and read the result
 * back from the manager, the cameras or the view. A picture needs a running session, so tests that
 * expect one start it before calling shoot(). Focus work is queued and is read back after an empty
 * block has run on the session queue.
 */
#include "camera/SCCaptureSessionManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "CameraTestSupport.h"
#include "kit/foundation/NotificationCenter.h"
#include "Harness.h"
#include "kit/ui/Device.h"
#include "kit/ui/PinchGestureRecognizer.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace {

using cameratest::Cameras;

// The cameras are a member, so they exist before SetUp runs and the manager finds the back one
// while it is being configured.
class SCCaptureSessionManagerTest : public testsupport::ScreenTest {
 protected:
  void SetUp() override {
    host = std::make_shared<kit::ViewController>();
    app.setRoot(host);
    manager = std::make_shared<SCCaptureSessionManager>();
    manager->configureWithParentLayer(host->view(), kPreview);
  }
  void TearDown() override { manager.reset(); }

  // Takes a picture and waits for the block.
  kit::ImagePtr shoot() {
    struct Result {
      std::mutex mutex;
      // Kept apart from the image because a null image is a valid answer and must still end the
      // wait.
      bool done = false;
      kit::ImagePtr image;
    };
    // Shared with the block rather than kept on the stack: if the wait below gives up, a late
    // answer still writes to live memory. The lock is there because the block may run on another
    // thread than the polling.
    auto result = std::make_shared<Result>();
    manager->takePicture([result](const kit::ImagePtr& image) {
      std::lock_guard lock(result->mutex);
      result->image = image;
      result->done = true;
    });
    EXPECT_TRUE(app.runUntil([&] {
      std::lock_guard lock(result->mutex);
      return result->done;
    }));
    return result->image;
  }

  // As tall as the camera's stills are for its width, so a still covers it without cropping.
  static inline const kit::Rect kPreview{0, 0, 375, 500};
  Cameras cameras;
  std::shared_ptr<kit::ViewController> host;
  std::shared_ptr<SCCaptureSessionManager> manager;
};

// The zoom is the asked number held between 1 and 3 and then to the camera's maximum, while the
// pre-scale keeps the number as asked. Asking 5 of a camera that reaches 4 gives 3 and 5; asking
// 2.5 of one that reaches 2 gives 2 and 2.5.
TEST_F(SCCaptureSessionManagerTest, SliderZoomIsClampedToTheRangeAndTheCamera) {
  struct Case {
    const char* name;
    double maxZoom, asked, scale, preScale;
  };
  const Case cases[] = {
      {"below the range", 4, 0.5, 1.0, 0.5},
      {"above the range", 4, 5, 3.0, 5},
      {"inside", 4, 2.5, 2.5, 2.5},
      {"above what the camera can", 2, 2.5, 2.0, 2.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cameras.back->setMaxZoom(c.maxZoom);
    manager->pinchCameraViewWithScalNum(c.asked);
    EXPECT_DOUBLE_EQ(manager->scaleNum(), c.scale);
    EXPECT_DOUBLE_EQ(manager->preScaleNum(), c.preScale);
    // The preview is enlarged by the zoom actually reached, not the one asked for.
    EXPECT_EQ(manager->previewLayer()->transform(), kit::AffineTransform::scale(c.scale, c.scale));
  }
}

TEST_F(SCCaptureSessionManagerTest, APinchZoomsOnlyWithEveryFingerOnThePicture) {
  auto pinch = std::make_shared<kit::PinchGestureRecognizer>(
      [this](kit::GestureRecognizer& g) { manager->pinchCameraView(static_cast<kit::PinchGestureRecognizer&>(g)); });
  host->view()->addGestureRecognizer(pinch);

  app.pinch({150, 250}, {230, 250}, 2);
  EXPECT_NEAR(manager->scaleNum(), 2, 0.01);
  EXPECT_NEAR(manager->preScaleNum(), 2, 0.01);

  manager->pinchCameraViewWithScalNum(0.5);  // zoom 1, pre-scale 0.5
  // One finger below the picture: the zoom stays, but the gesture's end still settles it.
  app.pinch({150, 300}, {150, 640}, 4);
  // The finger at y 640 is past the preview's 500, so the factor 4 is ignored; the end of the
  // gesture then brings the pre-scale from 0.5 to the zoom of 1.
  EXPECT_DOUBLE_EQ(manager->scaleNum(), 1);
  EXPECT_DOUBLE_EQ(manager->preScaleNum(), 1);
}

TEST_F(SCCaptureSessionManagerTest, AStillMatchesWhatThePreviewShows) {
  manager->session()->startRunning();
  const auto plain = shoot();
  ASSERT_TRUE(plain);
  // Twice the application frame's width by twice the preview's height, upright.
  EXPECT_EQ(plain->pixelWidth(), 750);
  EXPECT_EQ(plain->pixelHeight(), 1000);
  EXPECT_EQ(plain->orientation(), kit::ImageOrientation::Up);

  manager->pinchCameraViewWithScalNum(2);
  const auto zoomed = shoot();
  ASSERT_TRUE(zoomed);
  EXPECT_EQ(zoomed->pixelWidth(), 750);
  EXPECT_EQ(zoomed->pixelHeight(), 1000);
  // The middle half of the scene, so the centred target is twice as wide.
  EXPECT_NEAR(cameratest::targetWidth(zoomed), 2 * cameratest::targetWidth(plain), 6);
  EXPECT_EQ(cameras.back->stillCount(), 2);
}

TEST_F(SCCaptureSessionManagerTest, AStillIsTurnedForTheWayThePhoneIsHeld) {
  manager->session()->startRunning();
  struct Case {
    const char* name;
    kit::DeviceOrientation orientation;
    // Which half of the finished picture the red mark falls in. It starts top left: a half turn
    // takes it to bottom right, a quarter turn back to bottom left, a quarter turn on to top
    // right.
    bool landscape, markLeft, markTop;
  };
  const Case cases[] = {
      {"portrait", kit::DeviceOrientation::Portrait, false, true, true},
      {"lying face up", kit::DeviceOrientation::FaceUp, false, true, true},
      {"unknown", kit::DeviceOrientation::Unknown, false, true, true},
      {"upside down", kit::DeviceOrientation::PortraitUpsideDown, false, false, false},
      {"landscape left (a quarter turn back)", kit::DeviceOrientation::LandscapeLeft, true, true, false},
      {"landscape right (a quarter turn on)", kit::DeviceOrientation::LandscapeRight, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Device::setOrientation(c.orientation);
    const auto still = shoot();
    ASSERT_TRUE(still);
    EXPECT_EQ(still->pixelWidth() > still->pixelHeight(), c.landscape);
    const auto [x, y] = cameratest::redMark(still);
    EXPECT_EQ(x < 0.5, c.markLeft) << x;
    EXPECT_EQ(y < 0.5, c.markTop) << y;
  }
}

TEST_F(SCCaptureSessionManagerTest, TheStillGoesToTheBlockElseTheDelegateElseTheNotification) {
  struct Delegate : SCCaptureSessionManagerDelegate {
    std::atomic<int> calls{0};
    // Adds one only for a real picture, so an empty delivery leaves the count alone and the wait
    // below fails.
    void didCapturePhoto(const kit::ImagePtr& image) override { calls += image != nullptr; }
  };
  std::atomic<int> notified{0};
  kit::NotificationCenter::defaultCenter().addObserver(SCCaptureSessionManager::kCapturedNotification,
                                                       [&](const kit::Notification& n) { notified += n.object != nullptr; });
  auto delegate = std::make_shared<Delegate>();
  manager->setDelegate(delegate);
  manager->session()->startRunning();

  EXPECT_TRUE(shoot());
  EXPECT_EQ(delegate->calls, 0);

  manager->takePicture(nullptr);
  EXPECT_TRUE(app.runUntil([&] { return delegate->calls == 1; }));

  manager->setDelegate({});
  manager->takePicture(nullptr);
  EXPECT_TRUE(app.runUntil([&] { return notified == 1; }));
  EXPECT_EQ(delegate->calls, 1);
}

TEST_F(SCCaptureSessionManagerTest, ACaptureWithoutAPictureStillAnswersTheBlock) {
  cameras.back->setCaptureFails(true);
  manager->session()->startRunning();
  // shoot() itself fails if the block is not called in time, so this null is an answer and not a
  // missed one.
  EXPECT_EQ(shoot(), nullptr);
  // A stopped session gives no picture either.
  cameras.back->setCaptureFails(false);
  // Capturing works again by now, so the stopped session alone accounts for the null.
  manager->session()->stopRunning();
  EXPECT_EQ(shoot(), nullptr);
}

TEST_F(SCCaptureSessionManagerTest, SwitchingToACameraThatCannotOpenKeepsTheCurrentOne) {
  const auto before = manager->inputDevice();
  ASSERT_TRUE(before);
  EXPECT_EQ(before->device(), cameras.back);
  cameras.front->setInputFails(true);
  manager->switchCamera(true);
  // The very same input object, so the failed switch neither dropped nor rebuilt it.
  EXPECT_EQ(manager->inputDevice(), before);
  EXPECT_EQ(manager->session()->videoDevice(), cameras.back);
  cameras.front->setInputFails(false);
  manager->switchCamera(true);
  EXPECT_EQ(manager->session()->videoDevice(), cameras.front);
  EXPECT_EQ(manager->session()->inputs().size(), 1u);
}

TEST_F(SCCaptureSessionManagerTest, PointOfInterestFollowsTheGravity) {
  // A picture wider than the camera's 4:3 aperture.
  manager->previewLayer()->setFrame(kit::Rect(0, 0, 375, 300));
  struct Case {
    const char* name;
    kit::VideoGravity gravity;
    kit::Point in, out;
  };
  // The answer is in the camera's axes, turned a quarter from the view's: x comes from the way
  // down the picture, y from the distance in from its right edge. Stretched, {100, 60} in 375 by
  // 300 gives 60 / 300 = 0.2 and 1 - 100 / 375. Fitted, the bar of 75 comes off first, leaving 25
  // of 225; a point on a bar gives the middle. Filled, the 100 cut above is added: 160 of 500.
  const Case cases[] = {
      {"stretched", kit::VideoGravity::Resize, {100, 60}, {0.2, 1 - 100.0 / 375}},
      // Fitted: the picture is 225 wide between bars of 75.
      {"fitted", kit::VideoGravity::ResizeAspect, {100, 60}, {0.2, 1 - 25.0 / 225}},
      {"fitted, on a bar", kit::VideoGravity::ResizeAspect, {50, 60}, {0.5, 0.5}},
      // Filled: the picture is 500 high, 100 of it cut above.
      {"filled", kit::VideoGravity::ResizeAspectFill, {100, 60}, {160.0 / 500, 275.0 / 375}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    manager->previewLayer()->setVideoGravity(c.gravity);
    const kit::Point p = manager->convertToPointOfInterestFromViewCoordinates(c.in);
    EXPECT_NEAR(p.x, c.out.x, 1e-9);
    EXPECT_NEAR(p.y, c.out.y, 1e-9);
  }
}

TEST_F(SCCaptureSessionManagerTest, WithoutACameraThePointOfInterestIsTheMiddle) {
  kit::CaptureDevice::setDevices({});
  // A new manager, because the fixture's took the back camera before the list was emptied.
  auto blind = std::make_shared<SCCaptureSessionManager>();
  blind->configureWithParentLayer(host->view(), kit::Rect(0, 0, 375, 300));
  EXPECT_EQ(blind->inputDevice(), nullptr);
  EXPECT_EQ(blind->convertToPointOfInterestFromViewCoordinates({100, 60}), (kit::Point{0.5, 0.5}));
  blind->switchCamera(true);  // nothing to switch
  EXPECT_EQ(blind->session()->inputs().size(), 0u);
}

TEST_F(SCCaptureSessionManagerTest, FocusChangesOnTheSessionQueueUnlessTheCameraIsLocked) {
  manager->focusInPoint({100, 100});
  // The empty block returns after the focus work queued before it, so the camera can be read
  // without a race.
  manager->sessionQueue()->sync([] {});
  EXPECT_EQ(cameras.back->focusMode(), kit::CaptureFocusMode::AutoFocus);
  EXPECT_TRUE(cameras.back->isSubjectAreaChangeMonitoringEnabled());
  const kit::Point focused = cameras.back->focusPointOfInterest();
  EXPECT_EQ(cameras.back->exposurePointOfInterest(), focused);

  cameras.back->setLockFails(true);
  // Would move the point to the middle and turn monitoring off, but without the lock on the camera
  // neither is touched.
  manager->subjectAreaDidChange(nullptr);
  manager->sessionQueue()->sync([] {});
  EXPECT_EQ(cameras.back->focusPointOfInterest(), focused);
  EXPECT_TRUE(cameras.back->isSubjectAreaChangeMonitoringEnabled());
  cameras.back->setLockFails(false);
  manager->subjectAreaDidChange(nullptr);
  manager->sessionQueue()->sync([] {});
  EXPECT_EQ(cameras.back->focusPointOfInterest(), (kit::Point{0.5, 0.5}));
  EXPECT_FALSE(cameras.back->isSubjectAreaChangeMonitoringEnabled());
}

// Taking the grid down removes the host's thin views, not just the four lines it added, so a view
// one point wide put there by other code goes too.
TEST_F(SCCaptureSessionManagerTest, TheGridIsFourLinesAndGoesWithEveryThinView) {
  const auto hostView = host->view();
  const std::size_t before = hostView->subviews().size();
  auto mine = std::make_shared<kit::View>(kit::Rect(10, 10, 1, 40));  // not the grid's, but as thin
  hostView->addSubview(mine);
  manager->switchGrid(true);
  ASSERT_EQ(hostView->subviews().size(), before + 5);
  const double W = 375, H = 500;
  // The lines divide a square as wide as the preview, set at its bottom. With 375 by 500 it starts
  // at y = 125, so the first level line is at 125 + 125 = 250 and the last upright one at x = 250.
  // The index `before` holds the foreign view.
  EXPECT_EQ(hostView->subviews()[before + 1]->frame(), kit::Rect(0, H - W + W / 3, W, 1));
  EXPECT_EQ(hostView->subviews()[before + 4]->frame(), kit::Rect(2 * W / 3, H - W, 1, W));
  manager->switchGrid(false);
  EXPECT_EQ(hostView->subviews().size(), before);
  EXPECT_EQ(mine->superview(), nullptr);
}

}  // namespace
