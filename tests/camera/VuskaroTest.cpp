#include "camera/VuskaroViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "camera/ImageUtil.h"
#include "camera/SCCaptureSessionManager.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/StatusOverlay.h"
#include "ui/alert/UIViewController+alertView.h"

namespace {

// What the hand-back posts, in order.
struct HandBack {
  struct Post {
    std::string name;
    kit::ImagePtr image;
    std::string isFontCamera;
  };
  std::vector<Post> posts;
  HandBack() {
    for (const char* name : {"useEditedImage", "saveImage"}) {
      kit::NotificationCenter::defaultCenter().addObserver(name, [this](const kit::Notification& n) {
        const auto* image = n.get<kit::ImagePtr>("Key");
        const auto* front = n.get<std::string>("isFontCamera");
        posts.push_back({n.name, image ? *image : nullptr, front ? *front : "-"});
      });
    }
  }
};

class VuskaroTest : public cameratest::CameraScreenTest {
 protected:
  void open(std::shared_ptr<Vuskaro> screen = Vuskaro::make()) {
    camera = std::static_pointer_cast<VuskaroViewController>(screen);
    push(camera);
  }
  // The shutter as the person uses it: wait for the delay and the photo.
  void shoot() {
    ASSERT_TRUE(app.tap(*camera->stickerBtn()));
    ASSERT_TRUE(camera->isTakePicing());
    app.advance(VuskaroViewController::kShutterDelay);
    ASSERT_TRUE(app.runUntil([&] { return !camera->isTakePicing(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(app.runUntil([&] { return !camera->isStyling(); }, std::chrono::seconds(30)));
  }
  // A filter item tapped, and its photo waited for (it is worked out off the main thread).
  void chooseFilter(int id) {
    ASSERT_TRUE(app.tap(*camera->filterItemViews()[static_cast<std::size_t>(id)]));
    ASSERT_TRUE(app.runUntil([&] { return !camera->isStyling(); }, std::chrono::seconds(30)));
  }
  bool toastShown(const std::string& text) {
    return alertView::isShowingAlert() && alertView::sharedAlert()->title() == text;
  }
  kit::ImagePtr shown() const { return camera->imageView()->image(); }
  // The photo as the screen shows it for a filter: filtered, then smoothed.
  kit::ImagePtr expectedFor(int id) const {
    return VuskaroViewController::beautiImageWithInputImage(ImageUtil::filteredImage(camera->originalImage(), id));
  }

  std::shared_ptr<VuskaroViewController> camera;
  HandBack handBack;
};

bool samePixels(const kit::ImagePtr& a, const kit::ImagePtr& b) {
  if (!a || !b || a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight()) return false;
  for (int y = 0; y < a->pixelHeight(); y += 7) {
    for (int x = 0; x < a->pixelWidth(); x += 7) {
      if (a->pixel(x, y) != b->pixel(x, y)) return false;
    }
  }
  return true;
}

TEST_F(VuskaroTest, OpensOnTheLiveFrontCameraWithoutAPhoto) {
  open();
  EXPECT_EQ(camera->navTitleLabel()->text(), "滤镜");
  EXPECT_EQ(camera->rightBtn()->currentTitle(), "完成");
  EXPECT_TRUE(camera->imageView()->isHidden());
  ASSERT_TRUE(camera->captureManager());
  EXPECT_TRUE(camera->captureManager()->session()->isRunning());
  EXPECT_EQ(camera->captureManager()->session()->videoDevice(), cameras.front);
  // Where the person sees them on the 375 x 667 screen.
  const auto onScreen = [](const kit::View& v) { return v.convertRect(v.bounds(), nullptr); };
  EXPECT_EQ(onScreen(*camera->imageView()), kit::Rect(0, 64, 375, 419));
  EXPECT_EQ(onScreen(*camera->menuView()).y(), 503);
  EXPECT_EQ(onScreen(*camera->stickerBtn()), kit::Rect(375 * 0.5 - 13, 613 + 15, 30, 30));
  EXPECT_EQ(onScreen(*camera->captureManager()->previewLayer()), kit::Rect(0, 64, 375, 419));
}

TEST_F(VuskaroTest, FiltersWithoutAPhotoAskForOne) {
  open();
  chooseFilter(0);  // "原图" is already the choice: nothing happens
  EXPECT_FALSE(alertView::isShowingAlert());
  chooseFilter(1);
  EXPECT_TRUE(toastShown("请您先拍照！"));
  EXPECT_EQ(camera->filterClickedTag(), 1);
  app.advance(3);
  chooseFilter(1);  // the same choice again: nothing
  EXPECT_FALSE(alertView::isShowingAlert());
  // "完成" without a photo posts nothing and stays.
  camera->rightAction(nullptr);
  EXPECT_TRUE(toastShown("请您先拍照！"));
  EXPECT_TRUE(handBack.posts.empty());
  EXPECT_EQ(navigation->topViewController(), camera);
}

TEST_F(VuskaroTest, AShotIsSmoothedAndFiltersStartFromIt) {
  open();
  shoot();
  ASSERT_TRUE(camera->originalImage());
  EXPECT_FALSE(camera->imageView()->isHidden());
  EXPECT_FALSE(camera->captureManager()->session()->isRunning());
  // A front-camera photo is shown mirrored, not turned in its pixels.
  EXPECT_EQ(camera->imageView()->transform(), kit::AffineTransform::scale(-1, 1));
  EXPECT_TRUE(samePixels(shown(), expectedFor(0)));

  struct Step {
    int tap;
    int shows;  // the filter the photo view shows afterwards
  };
  // "原图" right after the shot does nothing; the same filter twice applies once; "原图" after
  // "LOMO" shows the plain smoothed photo again.
  const Step steps[] = {{0, 0}, {1, 1}, {1, 1}, {2, 2}, {0, 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.tap);
    chooseFilter(s.tap);
    EXPECT_TRUE(camera->isCanClick());
    EXPECT_TRUE(samePixels(shown(), expectedFor(s.shows)));
  }

  // A new photo comes unfiltered, and the filter last chosen needs another choice first.
  chooseFilter(1);
  ASSERT_TRUE(app.tap(*camera->stickerBtn()));  // the live picture again
  EXPECT_TRUE(camera->captureManager()->session()->isRunning());
  shoot();
  EXPECT_TRUE(samePixels(shown(), expectedFor(0)));
  const auto plain = shown();
  chooseFilter(1);
  EXPECT_EQ(shown(), plain);
}

TEST_F(VuskaroTest, LomoPixelsOnScreen) {
  open();
  shoot();
  chooseFilter(1);
  const auto lomo = shown();
  ASSERT_TRUE(lomo);
  // The synthetic scene's white target stays white under LOMO, and the front camera's flat
  // background comes out as the matrix makes it (smoothing leaves flat areas alone).
  const kit::Color middle = lomo->getPixel(lomo->pixelWidth() / 2 - 60, lomo->pixelHeight() / 2);
  EXPECT_GT(middle.red8(), 240);
  const kit::Color corner = lomo->getPixel(lomo->pixelWidth() - 20, lomo->pixelHeight() / 3);
  const auto lomoOf = [](int r, int g, int b) {
    return kit::Filters::applyColorMatrix(std::array<int, 4>{r, g, b, 255}, *ImageUtil::colorMatrix(1));
  };
  const auto front = lomoOf(200, 120, 60);
  EXPECT_NEAR(corner.red8(), front[0], 3);
  EXPECT_NEAR(corner.green8(), front[1], 3);
  EXPECT_NEAR(corner.blue8(), front[2], 3);
}

// Filters are worked out off the main thread: quick taps end on the last choice, a result for an
// earlier one never shows, and "完成" tapped meanwhile hands back the last choice's photo.
TEST_F(VuskaroTest, TheLatestFilterChoiceWinsAndTheHandBackWaitsForIt) {
  open();
  shoot();
  std::vector<kit::ImagePtr> seen;
  for (int id : {1, 2, 3}) {
    ASSERT_TRUE(app.tap(*camera->filterItemViews()[static_cast<std::size_t>(id)]));
    EXPECT_TRUE(camera->isStyling());
  }
  camera->rightAction(nullptr);
  EXPECT_TRUE(handBack.posts.empty()) << "the hand-back waits for the photo being worked out";
  ASSERT_TRUE(app.runUntil(
      [&] {
        if (seen.empty() || seen.back() != shown()) seen.push_back(shown());
        return !camera->isStyling();
      },
      std::chrono::seconds(30)));
  EXPECT_EQ(camera->filterClickedTag(), 3);
  EXPECT_TRUE(samePixels(shown(), expectedFor(3)));
  for (const auto& image : seen) {
    EXPECT_FALSE(samePixels(image, expectedFor(1)) || samePixels(image, expectedFor(2))) << "a stale result showed";
  }
  ASSERT_EQ(handBack.posts.size(), 2u);
  EXPECT_EQ(handBack.posts[0].image, shown());
}

TEST_F(VuskaroTest, TheHandBackPostsBothNotificationsThenGoesBack) {
  open();
  shoot();
  chooseFilter(1);
  const auto photo = shown();
  camera->rightAction(nullptr);
  ASSERT_EQ(handBack.posts.size(), 2u);
  EXPECT_EQ(handBack.posts[0].name, "useEditedImage");
  EXPECT_EQ(handBack.posts[0].image, photo);
  EXPECT_EQ(handBack.posts[0].isFontCamera, "1");
  EXPECT_EQ(handBack.posts[1].name, "saveImage");
  EXPECT_EQ(handBack.posts[1].image, photo);
  EXPECT_EQ(handBack.posts[1].isFontCamera, "-");
  app.advance(1);
  EXPECT_EQ(navigation->topViewController(), first);
}

TEST_F(VuskaroTest, ABackCameraShotAfterAFrontOneHandsBackZero) {
  open();
  shoot();
  ASSERT_TRUE(app.tap(*camera->stickerBtn()));  // live again
  ASSERT_TRUE(app.tap(*camera->switchBtn()));   // the first switch goes to the back camera
  EXPECT_FALSE(camera->isFrontCamera());
  EXPECT_EQ(camera->captureManager()->session()->videoDevice(), cameras.back);
  shoot();
  EXPECT_EQ(camera->imageView()->transform(), kit::AffineTransform::identity());
  camera->rightAction(nullptr);
  ASSERT_FALSE(handBack.posts.empty());
  EXPECT_EQ(handBack.posts[0].isFontCamera, "0");
}

// "完成" tapped between the shutter and the photo, as a quick person does: the photo taken goes
// back once it is in; a shot that brings no picture asks for one. The parameter: the shot fails.
class VuskaroDoneDuringShotTest : public VuskaroTest, public testing::WithParamInterface<bool> {};

TEST_P(VuskaroDoneDuringShotTest, DoneWaitsForThePhotoOnItsWay) {
  const bool captureFails = GetParam();
  open();
  cameras.front->setCaptureFails(captureFails);
  ASSERT_TRUE(app.tap(*camera->stickerBtn()));
  ASSERT_TRUE(app.tap(*camera->rightBtn()));
  EXPECT_FALSE(toastShown(VuskaroViewController::kNoPhotoText)) << "the photo is on its way";
  EXPECT_TRUE(handBack.posts.empty());
  app.advance(VuskaroViewController::kShutterDelay);
  ASSERT_TRUE(app.runUntil([&] { return !camera->isTakePicing() && !camera->isStyling(); }, std::chrono::seconds(30)));
  app.advance(1);
  if (captureFails) {
    EXPECT_TRUE(handBack.posts.empty());
    EXPECT_TRUE(toastShown(VuskaroViewController::kNoPhotoText));
    EXPECT_EQ(navigation->topViewController(), camera);
  } else {
    ASSERT_EQ(handBack.posts.size(), 2u);
    EXPECT_EQ(handBack.posts[0].image, shown());
    EXPECT_EQ(navigation->topViewController(), first);
  }
}

INSTANTIATE_TEST_SUITE_P(Shots, VuskaroDoneDuringShotTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "NoPicture" : "APhoto"; });

TEST_F(VuskaroTest, TheShutterIgnoresTapsWhileAShotIsUnderWay) {
  open();
  ASSERT_TRUE(app.tap(*camera->stickerBtn()));
  app.advance(0.2);
  ASSERT_TRUE(app.tap(*camera->stickerBtn()));  // within the delay
  app.advance(0.3);
  ASSERT_TRUE(app.runUntil([&] { return !camera->isTakePicing(); }, std::chrono::seconds(30)));
  app.advance(1);
  app.drain();
  EXPECT_EQ(cameras.front->stillCount(), 1);
}

TEST_F(VuskaroTest, AShotThatBringsNoPictureLeavesTheShutterUsable) {
  open();
  cameras.front->setCaptureFails(true);
  shoot();
  EXPECT_FALSE(camera->isTakePicing());
  EXPECT_FALSE(camera->originalImage());
  cameras.front->setCaptureFails(false);
  shoot();
  EXPECT_TRUE(camera->originalImage());
}

TEST_F(VuskaroTest, LeavingDuringTheDelayDoesNotLeaveTheShutterStuck) {
  open();
  ASSERT_TRUE(app.tap(*camera->stickerBtn()));
  camera->viewWillDisappear(false);  // the camera is let go, as when the album opens
  app.advance(VuskaroViewController::kShutterDelay);
  app.drain();
  EXPECT_FALSE(camera->isTakePicing());
  EXPECT_EQ(cameras.front->stillCount(), 0);
}

TEST_F(VuskaroTest, AnAlbumPhotoComesAsPickedAndHandsBackZero) {
  // One photo in another album (Pictures/trips), readable at scale 1 despite its name.
  const auto picture = kit::Image::blank({90, 60}, kit::Color::fromRGBA8(10, 200, 30));
  std::filesystem::create_directories(kit::PhotoAlbum::picturesDirectory() / "trips");
  ASSERT_TRUE(picture->writeJPEG((kit::PhotoAlbum::picturesDirectory() / "trips" / "beach@2x.jpg").string()));
  open();
  shoot();  // a front-camera photo first
  ASSERT_TRUE(app.tap(*camera->filterBtn()));
  app.advance(1);
  auto picker = camera->cameraUI();
  ASSERT_EQ(app.topViewController(), picker);
  ASSERT_TRUE(app.runUntil([&] { return picker->isListed(); }));
  ASSERT_EQ(picker->assets().size(), 1u);
  ASSERT_TRUE(app.tap(*picker->cellAtIndex(0)));
  // Decoding runs on real threads, the picker's dismissal on the clock.
  ASSERT_TRUE(settle([&] { return camera->originalImage() && camera->originalImage()->pixelWidth() == 90; }));
  app.advance(1);
  EXPECT_EQ(app.topViewController(), camera);
  EXPECT_EQ(shown(), camera->originalImage());  // neither smoothed nor filtered
  EXPECT_EQ(camera->imageView()->transform(), kit::AffineTransform::identity());
  EXPECT_FALSE(kit::StatusOverlay::isVisible());
  camera->rightAction(nullptr);
  ASSERT_FALSE(handBack.posts.empty());
  EXPECT_EQ(handBack.posts[0].isFontCamera, "0");
}

// A big album photo takes a while to get ready after the album has gone: all that time the screen
// says it is reading, keeps the live camera off and takes no filter; the photo is decoded no
// larger than the screen will ever need.
TEST_F(VuskaroTest, ABigAlbumPhotoKeepsTheReadingMessageUpUntilItIsIn) {
  const auto picture = kit::Image::blank({4000, 3000}, kit::Color::fromRGBA8(200, 120, 30));
  std::filesystem::create_directories(kit::PhotoAlbum::picturesDirectory() / "trips");
  ASSERT_TRUE(picture->writeJPEG((kit::PhotoAlbum::picturesDirectory() / "trips" / "wide.jpg").string()));
  open();
  ASSERT_TRUE(app.tap(*camera->filterBtn()));
  app.advance(1);
  auto picker = camera->cameraUI();
  ASSERT_TRUE(app.runUntil([&] { return picker->isListed(); }));
  ASSERT_TRUE(app.tap(*picker->cellAtIndex(0)));
  ASSERT_TRUE(settle([&] { return camera->isReadingPhoto(); }));
  // The album goes away while the photo is worked out.
  app.advance(1);
  EXPECT_EQ(app.topViewController(), camera);
  auto readingOrIn = [&] {
    if (!camera->isReadingPhoto()) return !camera->imageView()->isHidden() && camera->originalImage() != nullptr;
    const bool cameraOff = !camera->captureManager() || !camera->captureManager()->session()->isRunning();
    return cameraOff && kit::StatusOverlay::isVisible() &&
           kit::StatusOverlay::statusText() == VuskaroViewController::kReadingText;
  };
  EXPECT_TRUE(readingOrIn());
  // The shared toast outlives the screen that showed it: none may be left from before.
  if (alertView::isShowingAlert()) alertView::hideAlert(*camera);
  ASSERT_TRUE(app.tap(*camera->filterItemViews()[2]));
  EXPECT_FALSE(toastShown("请您先拍照！"));
  EXPECT_TRUE(readingOrIn());

  ASSERT_TRUE(settle([&] { return !camera->isReadingPhoto(); }));
  app.advance(1);
  EXPECT_FALSE(kit::StatusOverlay::isVisible());
  ASSERT_TRUE(camera->originalImage());
  // 4000 x 3000 read straight to the 2048 the screen works with.
  EXPECT_EQ(camera->originalImage()->pixelWidth(), 2048);
  EXPECT_EQ(camera->originalImage()->pixelHeight(), 1536);
}

// A photo many times the screen's size (picked, then filtered) comes with its copy for the
// screen: it shows smooth from the first frame it is on screen, while the screen holds and hands
// back the photo itself.
TEST_F(VuskaroTest, ABigPhotoShowsFromItsScreenCopyAndHandsBackWhole) {
  // Columns one pixel wide, red and blue in turn: on screen each pixel averages a few of them,
  // where a picture read once per pixel gives one column's colour.
  const int w = 2400, h = 1800;
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      px[static_cast<std::size_t>(y * w + x)] = (x % 2 ? kit::Color::blue() : kit::Color::red()).premultipliedARGB();
    }
  }
  const auto photo = kit::Image::fromPixels(w, h, std::move(px));
  // Whether the middle of the photo on screen is a blend of the shown photo's columns.
  auto blendedOnScreen = [&] {
    const auto screen = app.screenshot();
    const kit::Rect frame = camera->imageView()->convertRect(camera->imageView()->bounds(), nullptr);
    const kit::Color c = screen->getPixel(static_cast<int>(frame.midX() * screen->scale()),
                                          static_cast<int>(frame.midY() * screen->scale()));
    const kit::Color even = shown()->getPixel(w / 2, h / 2), odd = shown()->getPixel(w / 2 + 1, h / 2);
    auto distance = [](const kit::Color& a, const kit::Color& b) {
      return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    const double apart = distance(even, odd);
    return apart > 0.1 && distance(c, even) > apart / 4 && distance(c, odd) > apart / 4;
  };
  open();
  ASSERT_TRUE(app.tap(*camera->filterBtn()));
  app.advance(1);
  kit::ImagePickingInfo info;
  info.originalImage = photo;
  camera->imagePickerControllerDidFinishPicking(*camera->cameraUI(), photo, info);
  ASSERT_TRUE(settle([&] { return !camera->isStyling(); }));
  app.advance(1);
  ASSERT_FALSE(camera->imageView()->isHidden());
  EXPECT_EQ(shown()->pixelWidth(), w);
  EXPECT_TRUE(blendedOnScreen()) << "the picked photo's first frame";

  chooseFilter(2);
  EXPECT_TRUE(samePixels(shown(), expectedFor(2)));
  EXPECT_TRUE(blendedOnScreen()) << "the filtered photo's first frame";
  camera->rightAction(nullptr);
  ASSERT_FALSE(handBack.posts.empty());
  EXPECT_EQ(handBack.posts[0].image, shown());
  EXPECT_EQ(handBack.posts[0].image->pixelWidth(), w);
}

TEST_F(VuskaroTest, EditModeShowsTheGivenPhotoUnsmoothedWithTheCameraStopped) {
  const auto photo = kit::Image::blank({40, 30}, kit::Color::fromRGBA8(90, 90, 200))->withOrientation(
      kit::ImageOrientation::Right);
  open(Vuskaro::initWithImage(photo));
  ASSERT_TRUE(camera->originalImage());
  // Made upright: the turned 40 x 30 bitmap is a 30 x 40 photo.
  EXPECT_EQ(camera->originalImage()->pixelWidth(), 30);
  EXPECT_EQ(camera->originalImage()->orientation(), kit::ImageOrientation::Up);
  EXPECT_FALSE(camera->imageView()->isHidden());
  EXPECT_EQ(shown(), camera->originalImage());
  EXPECT_FALSE(camera->captureManager()->session()->isRunning());
}

}  // namespace
