// The cameras from the screens that open them, from the storyboard's first screen on, against the
// sample server: the home camera's photo on the preview page, the filter camera's photo landing in
// the composer's photo cell, an avatar picked in the personal centre and uploaded.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/MineViewController.h"
#include "app/MainStoryboard.h"
#include "camera/SCCaptureCameraController.h"
#include "camera/VIRChangeUserImageView.h"
#include "camera/VuskaroViewController.h"
#include "content/HomePageViewController.h"
#include "core/LSUserModel.h"
#include "core/UserInfoUtil.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/CaptureDevice.h"
#include "kit/media/ImagePickerController.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/media/SyntheticCaptureDevice.h"
#include "Harness.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Storyboard.h"
#include "studio/CommenMainFunc2ViewController.h"
#include "ui/pages/PostViewController.h"

#include "BigPicture.h"
#include "Settle.h"

namespace {

class CameraEntriesTest : public ::testing::Test {
 protected:
  CameraEntriesTest() : app(testsupport::App::Options{.useSampleServer = true}) {}
  void SetUp() override {
    // Online, as the reachability monitor reports once the app is up.
    kit::UserDefaults::standard().setBool("networkStatus", true);
    kit::CaptureDevice::setDevices({std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Back),
                                    std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Front)});
    MainStoryboard::registerScenes();
    WJUtility::resetShared();
    WJUtility::sharedInstance()->setupAOPHooks();
    app.setRoot(kit::Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController());
    app.advance(0.5);
    home = std::dynamic_pointer_cast<HomePageViewController>(app.topViewController());
    ASSERT_TRUE(home);
    // The day's advert comes first, over the whole window; a person closes it.
    if (settle([&] { return app.findButton("×") != nullptr; })) {
      app.advance(1);  // it fades in
      ASSERT_TRUE(app.tapButton("×"));
    }
    app.advance(1);
  }
  void TearDown() override {
    kit::DispatchQueue::waitForBackgroundWork();
    app.drain();
    WJUtility::resetShared();
  }
  bool settle(const std::function<bool()>& done) { return testsupport::settle(app, done); }

  testsupport::App app;
  // Opens a screen by its scene identifier, as the app's pages do, and lets the slide end.
  template <typename Screen>
  std::shared_ptr<Screen> open(const std::string& identifier, std::optional<kit::Value> query) {
    WJUtility::sharedInstance()->pushControllerWithIdentifier(identifier, std::move(query));
    app.advance(1);
    return std::dynamic_pointer_cast<Screen>(app.topViewController());
  }

  std::shared_ptr<HomePageViewController> home;

  // The composer on the first movie with the photo sheet up: the second template of the strip (a
  // triangle still and a circle photo, whose middle takes the touch), its photo cell tapped.
  std::shared_ptr<CommenMainFunc2ViewController> openPhotoSheet() {
    auto composer = open<CommenMainFunc2ViewController>(CommenMainFunc2ViewController::kIdentifier,
                                                        kit::Value{{"movieId", "1001"}, {"isToRoot", "1"}});
    if (!composer || !settle([&] { return !composer->formBoardArr().empty(); })) return nullptr;
    app.advance(1);
    std::vector<std::shared_ptr<kit::Button>> templates;
    for (const auto& view : composer->formBoardScroll()->subviews()) {
      if (auto button = std::dynamic_pointer_cast<kit::Button>(view)) templates.push_back(button);
    }
    if (templates.size() < 2 || !app.tap(*templates[1])) return nullptr;
    app.advance(1);
    if (!app.tap(composer->contentView()->convertPoint({281, 337}, nullptr))) return nullptr;
    app.advance(0.5);
    return composer;
  }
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

TEST_F(CameraEntriesTest, TheFilterCamerasPhotoLandsInTheComposersPhotoCell) {
  auto composer = openPhotoSheet();
  ASSERT_TRUE(composer);
  EXPECT_FALSE(composer->xiangjiImgView()->isHidden()) << "an empty photo cell shows the camera mark";
  ASSERT_TRUE(app.tapButton("拍照"));
  app.advance(1);
  auto camera = std::dynamic_pointer_cast<VuskaroViewController>(app.topViewController());
  ASSERT_TRUE(camera);
  ASSERT_TRUE(app.tap(*camera->stickerBtn()));
  ASSERT_TRUE(settle([&] { return camera->originalImage() != nullptr; }));
  ASSERT_TRUE(app.tap(*camera->filterItemViews()[1]));
  // Tapped at once: the hand-back waits for the filter, worked out off the main thread.
  ASSERT_TRUE(app.tapButton("完成"));
  ASSERT_TRUE(settle([&] { return app.topViewController() == composer; }));
  app.advance(1);
  EXPECT_EQ(app.topViewController(), composer);
  EXPECT_TRUE(composer->selectPhotoImg());
  EXPECT_TRUE(composer->xiangjiImgView()->isHidden());
  EXPECT_FALSE(composer->flag()) << "the filter camera's shot is a front-camera one";
}

// A camera's photo far bigger than the screen, picked through the composer's photo sheet: the
// album's cell shows it, the reading message is up from the tap, and the filter camera gets it
// read no larger than it works with. The photo is too big to be decoded whole at all, so a road
// that reads it whole shows a grey cell and cannot read the pick.
TEST_F(CameraEntriesTest, ABigAlbumPhotoComesThroughTheComposersSheetReadScaled) {
  constexpr int kSide = 11600;  // 134.6 million pixels
  ASSERT_TRUE(testsupport::writeBigGreyJpeg(kit::PhotoAlbum::savedPhotosDirectory() / "IMG_big.jpg", kSide, kSide, 40));
  ASSERT_TRUE(openPhotoSheet());
  ASSERT_TRUE(app.tapButton("从相册选择"));
  app.advance(1);
  auto picker = std::dynamic_pointer_cast<kit::ImagePickerController>(app.topViewController());
  ASSERT_TRUE(picker);
  ASSERT_TRUE(settle([&] { return picker->isListed(); }));
  ASSERT_EQ(picker->assets().size(), 1u);
  const auto cell = picker->cellAtIndex(0);
  // The cell as a person sees it: the dark photo, not the grey of a cell still waiting.
  auto cellShowsThePhoto = [&] {
    const auto screen = app.screenshot();
    const kit::Point middle = cell->convertRect(cell->bounds(), nullptr).center();
    const kit::Color colour = screen->getPixel(static_cast<int>(middle.x * screen->scale()),
                                               static_cast<int>(middle.y * screen->scale()));
    return colour.red8() < 60 && colour.green8() < 60 && colour.blue8() < 60;
  };
  EXPECT_TRUE(settle(cellShowsThePhoto)) << "the thumbnail never came";

  ASSERT_TRUE(app.tap(*cell));
  EXPECT_EQ(app.statusOverlayText(), std::optional<std::string>(VIRChangeUserImageView::kReadingText))
      << "from the tap on";
  std::shared_ptr<VuskaroViewController> camera;
  ASSERT_TRUE(settle([&] {
    camera = std::dynamic_pointer_cast<VuskaroViewController>(app.topViewController());
    return camera && camera->originalImage();
  })) << "the pick never reached the filter camera";
  app.advance(1);
  // 11600 read straight to the 2048 the filter camera works with.
  EXPECT_EQ(camera->originalImage()->pixelWidth(), 2048);
  EXPECT_EQ(camera->originalImage()->pixelHeight(), 2048);
  EXPECT_FALSE(camera->imageView()->isHidden());
  EXPECT_EQ(app.statusOverlayText(), std::nullopt);
}

// The personal centre of the sample server's member with a photo in the album: the album's photo
// is picked as the avatar, uploaded and shown.
class AvatarTest : public CameraEntriesTest {
 protected:
  void SetUp() override {
    CameraEntriesTest::SetUp();
    UserInfoModel info;
    info.setUserId("10001");
    info.setMobile("13800138000");
    UserInfoUtil::updateUserInfo(info);
    kit::UserDefaults::standard().setString("userid", "10001");
    LSUserModel::sharedUserModel()->setUserId("10001");
    ASSERT_TRUE(kit::PhotoAlbum::writeImage(kit::Image::blank({500, 300}, kit::Color::fromRGBA8(30, 90, 200))));
    centre = open<MineViewController>(MineViewController::kIdentifier, std::nullopt);
    ASSERT_TRUE(centre);
    ASSERT_TRUE(settle([&] { return !centre->IntegralLabel()->text().empty(); })) << "the user record is in";
    app.advance(1);
  }

  // Picks the album's photo through the camera button and waits until the uploaded avatar shows.
  void pickAvatar() {
    const kit::ImagePtr before = centre->userImage()->image();
    ASSERT_TRUE(app.tap(*centre->cameraBtn()));
    app.advance(0.5);
    ASSERT_TRUE(app.tapButton("从相册选择"));
    app.advance(1);
    auto picker = std::dynamic_pointer_cast<kit::ImagePickerController>(app.topViewController());
    ASSERT_TRUE(picker);
    ASSERT_TRUE(settle([&] { return picker->isListed(); }));
    ASSERT_TRUE(app.tap(*picker->cellAtIndex(0)));
    ASSERT_TRUE(settle([&] {
      const auto shown = centre->userImage()->image();
      return shown && shown != before && shown->pixelWidth() == 750;
    })) << "the uploaded avatar shows in the centre";
  }

  std::shared_ptr<MineViewController> centre;
};

TEST_F(AvatarTest, AnAvatarPickedInThePersonalCentreIsUploadedAndShown) {
  pickAvatar();
  app.advance(1);
  EXPECT_EQ(app.topViewController(), centre);
  const auto account = testsupport::sampleServer().account("13800138000");
  ASSERT_TRUE(account);
  EXPECT_NE(account->value("avatar", "").find("/avatar/10001-"), std::string::npos);
}

// The centre asks for the user record again as the picker closes, while the upload is on its way.
// That record, answered late, names the old avatar: the new one stays.
TEST_F(AvatarTest, AUserRecordAskedForBeforeTheUploadKeepsTheNewAvatar) {
  auto& server = testsupport::sampleServer();
  httplib::Client client("127.0.0.1", server.port());
  const auto current = client.Get("/user/getTMuser?id=10001");
  ASSERT_TRUE(current && current->status == 200);
  // The record as it was, with a point count that tells when it has landed.
  nlohmann::json record = nlohmann::json::parse(current->body);
  ASSERT_TRUE(record["allRecord"].is_array() && !record["allRecord"].empty());
  record["allRecord"][0]["point"] = "4321";
  server.setReply("/user/getTMuser", record);
  server.setFault("/user/getTMuser", {.delay = std::chrono::seconds(3), .times = 1});

  pickAvatar();
  const kit::ImagePtr uploaded = centre->userImage()->image();
  ASSERT_NE(centre->IntegralLabel()->text(), "4321") << "the record landed before the upload";
  ASSERT_TRUE(app.runUntil([&] { return centre->IntegralLabel()->text() == "4321"; }, std::chrono::seconds(10)));
  app.advance(1);
  EXPECT_EQ(centre->userImage()->image(), uploaded);
  server.clearReply("/user/getTMuser");
}

}  // namespace
