// The camera entries of the home page, from the storyboard's first screen on, against the sample
// server: the home camera's photo on the preview page, the filter camera's hand-back, the avatar.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/CameraEntryPanel.h"
#include "app/MainStoryboard.h"
#include "camera/SCCaptureCameraController.h"
#include "camera/VuskaroViewController.h"
#include "content/HomePageViewController.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/CaptureDevice.h"
#include "kit/media/ImagePickerController.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/media/SyntheticCaptureDevice.h"
#include "kit/testing/Harness.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Storyboard.h"
#include "ui/pages/PostViewController.h"

namespace {

class CameraEntriesTest : public ::testing::Test {
 protected:
  CameraEntriesTest() : app(kit::testing::App::Options{.useSampleServer = true}) {}
  void SetUp() override {
    kit::CaptureDevice::setDevices({std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Back),
                                    std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Front)});
    MainStoryboard::registerScenes();
    WJUtility::sharedInstance()->setupAOPHooks();
    app.setRoot(kit::Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController());
    app.advance(0.5);
    home = std::dynamic_pointer_cast<HomePageViewController>(app.topViewController());
    ASSERT_TRUE(home);
    // The sheets' and the filter camera's hand-back are shown by a panel on the home page until
    // the screens that open them for real take them over.
    panel = CameraEntryPanel::make(kit::Rect(0, 200, 375, CameraEntryPanel::kHeight), home);
    home->view()->addSubview(panel);
  }
  void TearDown() override {
    kit::DispatchQueue::waitForBackgroundWork();
    app.drain();
  }
  // Moves the clock on in small steps, letting real threads work in between.
  bool settle(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) {
      app.advance(0.05);
      app.runUntil(done, std::chrono::milliseconds(20));
    }
    return done();
  }

  kit::testing::App app;
  std::shared_ptr<HomePageViewController> home;
  std::shared_ptr<CameraEntryPanel> panel;
};

TEST_F(CameraEntriesTest, AHomeCameraShotOpensThePreviewInsideTheCamera) {
  // The home page's own camera button in its bottom bar.
  ASSERT_TRUE(app.tapButton("拍照"));
  app.advance(1);
  auto camera = std::dynamic_pointer_cast<SCCaptureCameraController>(app.topViewController());
  ASSERT_TRUE(camera);
  ASSERT_TRUE(app.tap(*camera->shutterButton()));
  std::shared_ptr<PostViewController> preview;
  ASSERT_TRUE(settle([&] {
    preview = std::dynamic_pointer_cast<PostViewController>(app.topViewController());
    return preview && !kit::PhotoAlbum::savedPhotos().empty();
  }));
  ASSERT_TRUE(preview->postImage());
  EXPECT_EQ(preview->navigationController(), camera->navigationController());
}

TEST_F(CameraEntriesTest, TheFilterCamerasPhotoComesBackToTheHomePage) {
  ASSERT_TRUE(app.tapButton(CameraEntryPanel::kPhotoTitle));
  app.advance(0.5);
  ASSERT_TRUE(app.tapButton("拍照"));  // the sheet's camera choice lies over the home page's button
  app.advance(1);
  auto camera = std::dynamic_pointer_cast<VuskaroViewController>(app.topViewController());
  ASSERT_TRUE(camera);
  ASSERT_TRUE(app.tap(*camera->stickerBtn()));
  ASSERT_TRUE(settle([&] { return camera->originalImage() != nullptr; }));
  ASSERT_TRUE(app.tap(*camera->filterItemViews()[1]));
  ASSERT_TRUE(app.tapButton("完成"));
  app.advance(1);
  EXPECT_EQ(app.topViewController(), home);
  EXPECT_EQ(panel->resultLabel()->text(), "isFontCamera 1");
  EXPECT_TRUE(panel->resultView()->image());
  EXPECT_EQ(panel->resultView()->transform(), kit::AffineTransform::scale(-1, 1));
}

TEST_F(CameraEntriesTest, APickedAvatarIsUploadedAndTheAccountShowsIt) {
  kit::UserDefaults::standard().setString("userid", "10001");
  ASSERT_TRUE(kit::PhotoAlbum::writeImage(kit::Image::blank({500, 300}, kit::Color::fromRGBA8(30, 90, 200))));
  ASSERT_TRUE(app.tapButton(CameraEntryPanel::kAvatarTitle));
  app.advance(0.5);
  ASSERT_TRUE(app.tapButton("从相册选择"));
  app.advance(1);
  auto picker = std::dynamic_pointer_cast<kit::ImagePickerController>(app.topViewController());
  ASSERT_TRUE(picker);
  ASSERT_TRUE(settle([&] { return picker->isListed(); }));
  ASSERT_TRUE(app.tap(*picker->cellAtIndex(0)));
  ASSERT_TRUE(settle([&] { return panel->resultLabel()->text() == "头像已上传"; }));
  EXPECT_EQ(panel->resultView()->image()->pixelWidth(), 750);
  const auto account = kit::testing::sampleServer().account("13800138000");
  ASSERT_TRUE(account);
  EXPECT_NE(account->value("avatar", "").find("/avatar/10001-"), std::string::npos);
}

}  // namespace
