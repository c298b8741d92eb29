/*
 * Shows the sheet over a navigation controller, taps its buttons and follows each choice to its
 * end: a word handed to the block, the filter camera on screen, or an avatar uploaded to the
 * sample server. The number given to show() picks the sheet: 1 offers the sexes, 3 leads to the
 * filter camera and 0 uploads an avatar. The server's faults and requests, the stored user id, the
 * saved photos and the status overlay live outside the fixture, so the tests set or clear them
 * between uploads and cases.
 */
#include "camera/VIRChangeUserImageView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "camera/VuskaroViewController.h"
#include "filmframe/server/Fault.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/DecodeBudget.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/ui/Button.h"
#include "kit/ui/StatusOverlay.h"

namespace {

using filmframe::server::Fault;

class SheetTest : public cameratest::CameraScreenTest {
 protected:
  SheetTest() : CameraScreenTest(testsupport::App::Options{.useSampleServer = true}) {}
  void TearDown() override {
    // The server is reached through a global and can outlive the fixture, so a fault left set
    // could answer the next test's upload.
    testsupport::sampleServer().clearFaults();
    CameraScreenTest::TearDown();
  }

  // The sheet as a screen shows it: screen-sized, over its navigation controller's view.
  std::shared_ptr<VIRChangeUserImageView> show(int type, bool withBlock = true) {
    auto sheet = VIRChangeUserImageView::viewFromNib();
    sheet->setFrame(kit::Rect(0, 0, 375, 667));
    sheet->setType(type);
    if (withBlock) {
      sheet->setChangeImage([this](const std::string& text, const kit::ImagePtr& image) {
        results.push_back({text, image});
      });
    }
    sheet->showInView(navigation->view());
    // Lets the sheet finish sliding in, so that taps land on buttons at rest.
    app.advance(0.3);
    return sheet;
  }
  // One photo of `size` in the saved photos.
  void albumPhoto(kit::Size size) {
    auto photo = kit::Image::blank(size, kit::Color::fromRGBA8(220, 40, 90));
    std::filesystem::create_directories(kit::PhotoAlbum::savedPhotosDirectory());
    ASSERT_TRUE(photo->writeJPEG((kit::PhotoAlbum::savedPhotosDirectory() / "IMG_1.jpg").string()));
  }
  // Picks the first photo of the picker the sheet presented.
  void pickFirstPhoto() {
    auto picker = std::dynamic_pointer_cast<kit::ImagePickerController>(app.topViewController());
    ASSERT_TRUE(picker);
    // The listing is ready some time after the picker appears, and the cells are read from it. A
    // failed ASSERT leaves just this helper, and the calling test goes on.
    ASSERT_TRUE(settle([&] { return picker->isListed(); }));
    ASSERT_FALSE(picker->assets().empty());
    ASSERT_TRUE(app.tap(*picker->cellAtIndex(0)));
  }
  // The upload the server received, once the pick has been decoded and sent.
  std::optional<filmframe::server::RecordedRequest> upload() {
    auto& server = testsupport::sampleServer();
    if (!settle([&] { return !server.requests("/user/updateAvatar").empty(); })) return std::nullopt;
    // The oldest request on record, so a test that uploads more than once has to clear the
    // requests in between.
    return server.requests("/user/updateAvatar").front();
  }

  // A sex choice fills the text and leaves the image null; an avatar comes with an empty text.
  struct Result {
    std::string text;
    kit::ImagePtr image;
  };
  std::vector<Result> results;
};

TEST_F(SheetTest, TheSexSheetNamesTheChoiceAndGoes) {
  struct Case {
    const char* name;
    bool first;  // btn1 (tag 1) or btn2
    const char* text;
  };
  for (const Case& c : {Case{"tag 1", true, "男"}, Case{"the other tag", false, "女"}}) {
    SCOPED_TRACE(c.name);
    results.clear();
    auto sheet = show(1);
    EXPECT_EQ(sheet->btn1()->currentTitle(), "男");
    EXPECT_EQ(sheet->btn2()->currentTitle(), "女");
    ASSERT_TRUE(app.tap(c.first ? *sheet->btn1() : *sheet->btn2()));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].text, c.text);
    EXPECT_EQ(results[0].image, nullptr);
    // Gone at once, with no time advanced, unlike the cancel below, which slides.
    EXPECT_EQ(sheet->superview(), nullptr);
  }
  // Without a block a choice still closes the sheet, and calls nothing.
  auto sheet = show(1, false);
  ASSERT_TRUE(app.tap(*sheet->btn1()));
  EXPECT_EQ(sheet->superview(), nullptr);
  // Cancel slides it away without a word.
  results.clear();
  sheet = show(1);
  ASSERT_TRUE(app.tap(*sheet->cancelBtn()));
  app.advance(0.3);
  EXPECT_EQ(sheet->superview(), nullptr);
  EXPECT_TRUE(results.empty());
}

TEST_F(SheetTest, ThePhotoSheetsCameraChoiceOpensTheFilterCamera) {
  auto sheet = show(3, false);
  ASSERT_TRUE(app.tap(*sheet->btn1()));
  app.advance(1);
  EXPECT_EQ(sheet->superview(), nullptr);
  auto camera = std::dynamic_pointer_cast<VuskaroViewController>(navigation->topViewController());
  ASSERT_TRUE(camera);
  EXPECT_FALSE(camera->originalImage());  // camera mode, no picker shown
}

TEST_F(SheetTest, ThePhotoSheetsAlbumChoiceOpensTheFilterCameraWithThePhoto) {
  albumPhoto({300, 200});
  auto sheet = show(3, false);
  ASSERT_TRUE(app.tap(*sheet->btn2()));
  app.advance(1);
  auto picker = std::dynamic_pointer_cast<kit::ImagePickerController>(app.topViewController());
  ASSERT_TRUE(picker);
  EXPECT_FALSE(picker->allowsEditing());
  pickFirstPhoto();
  std::shared_ptr<VuskaroViewController> camera;
  // The photo has to be read before the camera opens, so the wait is for the new top screen and
  // not for a fixed time.
  ASSERT_TRUE(settle([&] {
    camera = std::dynamic_pointer_cast<VuskaroViewController>(navigation->topViewController());
    return camera != nullptr;
  }));
  app.advance(1);
  ASSERT_TRUE(camera->originalImage());
  EXPECT_EQ(camera->originalImage()->pixelWidth(), 300);  // the picked photo itself, not stretched
  EXPECT_FALSE(kit::StatusOverlay::isVisible());
}

TEST_F(SheetTest, AnAvatarIsStretchedUploadedAndHandedBackOnceAccepted) {
  kit::UserDefaults::standard().setString("userid", "10001");
  // Neither square nor 750 wide, so the 750 by 750 checked below shows the resizing: 1000 shrinks
  // to 750 and 600 grows to 750.
  albumPhoto({1000, 600});
  auto sheet = show(0);
  ASSERT_TRUE(app.tap(*sheet->btn2()));
  app.advance(1);
  pickFirstPhoto();
  const auto request = upload();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "POST");
  EXPECT_EQ(request->form.at("id"), "10001");
  ASSERT_EQ(request->files.size(), 1u);
  const auto& part = request->files[0];
  EXPECT_EQ(part.name, "avatar");
  EXPECT_EQ(part.contentType, "image/jpeg");
  // 32 lower-case hex digits and an upper-case extension; the name is made afresh for each pick,
  // as the end of the test checks.
  EXPECT_TRUE(std::regex_match(part.filename, std::regex("[0-9a-f]{32}\\.JPG"))) << part.filename;
  const auto sent = kit::Image::fromData(part.bytes);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->pixelWidth(), 750);
  EXPECT_EQ(sent->pixelHeight(), 750);

  // The block hears after the server has accepted, which is later than the request being recorded.
  ASSERT_TRUE(settle([&] { return !results.empty(); }));
  EXPECT_EQ(results[0].text, "");
  ASSERT_TRUE(results[0].image);
  EXPECT_EQ(results[0].image->pixelWidth(), 750);
  EXPECT_FALSE(kit::StatusOverlay::isVisible());
  // The account now shows the new picture.
  const auto account = testsupport::sampleServer().account("13800138000");
  ASSERT_TRUE(account);
  EXPECT_NE(account->value("avatar", "").find("/avatar/10001-"), std::string::npos);

  // A second pick gets a new file name.
  const std::string firstName = part.filename;
  // Without this, upload() would return the first request again and the names would match.
  testsupport::sampleServer().clearRequests();
  sheet = show(0);
  ASSERT_TRUE(app.tap(*sheet->btn2()));
  app.advance(1);
  pickFirstPhoto();
  const auto again = upload();
  ASSERT_TRUE(again);
  EXPECT_NE(again->files.at(0).filename, firstName);
}

TEST_F(SheetTest, AFailedUploadSaysWhyAndHandsNothingBack) {
  albumPhoto({400, 400});
  struct Case {
    const char* name;
    const char* userId;
    std::optional<Fault> fault;
    std::optional<std::string> overlay;  // the error shown; nullopt: any transport wording
  };
  Fault status;
  status.status = 500;
  Fault close;
  close.action = Fault::Action::Close;
  Fault notJson;
  notJson.action = Fault::Action::NotJson;
  const Case cases[] = {
      // Without a stored user the upload still goes out, with an empty id, and the server refuses.
      {"no user", nullptr, std::nullopt, std::string("用户不存在")},
      {"server error", "10001", status, std::nullopt},
      {"connection dropped", "10001", close, std::nullopt},
      {"not JSON", "10001", notJson, std::string("头像上传失败")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    results.clear();
    testsupport::sampleServer().clearRequests();
    testsupport::sampleServer().clearFaults();
    // The stored id outlasts a case, so it is set or removed each time.
    if (c.userId)
      kit::UserDefaults::standard().setString("userid", c.userId);
    else
      kit::UserDefaults::standard().removeObjectForKey("userid");
    if (c.fault) testsupport::sampleServer().setFault("/user/updateAvatar", *c.fault);
    auto sheet = show(0);
    ASSERT_TRUE(app.tap(*sheet->btn2()));
    app.advance(1);
    pickFirstPhoto();
    // The server records the request even when a fault spoils its answer, so the form can be
    // checked in each case.
    const auto request = upload();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->form.at("id"), c.userId ? c.userId : "");
    // The progress message is an overlay too, so waiting for visibility alone would stop before
    // the outcome.
    ASSERT_TRUE(settle([&] {
      return kit::StatusOverlay::isVisible() && kit::StatusOverlay::statusText() != "正在上传头像";
    }));
    EXPECT_EQ(kit::StatusOverlay::style(), kit::StatusOverlay::Style::Error);
    if (c.overlay) {
      EXPECT_EQ(kit::StatusOverlay::statusText(), *c.overlay);
    }
    EXPECT_TRUE(results.empty());
    // Time for the error to leave the screen; the next case's wait could otherwise take it for its
    // own.
    app.advance(5);
  }
}

TEST_F(SheetTest, ASlowUploadKeepsItsOverlayUntilTheServerAccepts) {
  kit::UserDefaults::standard().setString("userid", "10001");
  albumPhoto({400, 400});
  Fault slow;
  // Opens a gap between the request being recorded, which ends the wait in upload(), and the
  // answer, so the empty results can be seen in between.
  slow.delay = std::chrono::milliseconds(800);
  testsupport::sampleServer().setFault("/user/updateAvatar", slow);
  auto sheet = show(0);
  ASSERT_TRUE(app.tap(*sheet->btn2()));
  app.advance(1);
  pickFirstPhoto();
  ASSERT_TRUE(upload());
  EXPECT_TRUE(results.empty());
  ASSERT_TRUE(settle([&] { return !results.empty(); }));
  EXPECT_FALSE(kit::StatusOverlay::isVisible());
}

// A photo the album lists but nobody can read: the reading message shows from the tap on, on the
// avatar's road as on the composer's, and gives way to the picker's own word on it. A truncated
// photo's decode is held at the memory budget, so the message is seen while it is read; the
// others fail at their first bytes.
TEST_F(SheetTest, AnUnreadablePhotoIsSaidSoOnEveryRoad) {
  const auto jpeg = kit::Image::blank({300, 200}, kit::Color::fromRGBA8(90, 160, 40))->encodeJPEG(0.9);
  // Half of the encoded bytes: the start reads as a JPEG, and the picture data runs out later.
  const std::vector<std::uint8_t> truncated(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
  struct Case {
    const char* name;
    const char* file;
    std::vector<std::uint8_t> bytes;
    int type;
    bool held;
  };
  const Case cases[] = {
      {"a truncated jpeg, avatar", "IMG_1.jpg", truncated, 0, true},
      {"an empty file, avatar", "IMG_1.jpg", {}, 0, false},
      {"text named as a picture, avatar", "IMG_1.png", {'h', 'e', 'l', 'l', 'o', '\n'}, 0, false},
      {"a truncated jpeg, composer", "IMG_1.jpg", truncated, 3, true},
  };
  auto& budget = kit::DecodeBudget::shared();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case's file would be listed beside the new one, and cell 0 might then be the
    // wrong photo.
    std::filesystem::remove_all(kit::PhotoAlbum::savedPhotosDirectory());
    std::filesystem::create_directories(kit::PhotoAlbum::savedPhotosDirectory());
    {
      std::ofstream out(kit::PhotoAlbum::savedPhotosDirectory() / c.file, std::ios::binary);
      out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    }
    auto sheet = show(c.type, false);
    ASSERT_TRUE(app.tap(*sheet->btn2()));
    app.advance(1);
    auto picker = std::dynamic_pointer_cast<kit::ImagePickerController>(app.topViewController());
    ASSERT_TRUE(picker);
    ASSERT_TRUE(settle([&] { return picker->isListed(); }));
    // The thumbnail must be done before the budget is taken, so that the decode held up below is
    // the pick's.
    kit::DispatchQueue::waitForBackgroundWork();  // the cell's own thumbnail attempt
    // With the whole capacity taken, the decode started by the tap has to wait, and the reading
    // message stays up to be checked.
    if (c.held) budget.acquire(budget.capacity());
    ASSERT_TRUE(app.tap(*picker->cellAtIndex(0)));
    if (c.held) {
      EXPECT_EQ(kit::StatusOverlay::statusText(), VIRChangeUserImageView::kReadingText) << "from the tap on";
      EXPECT_TRUE(kit::StatusOverlay::isVisible());
      // Gives back exactly what was taken; until then the decode cannot go on to fail.
      budget.release(budget.capacity());
    }
    ASSERT_TRUE(settle([&] { return !picker->messageLabel()->isHidden(); }));
    EXPECT_EQ(picker->messageLabel()->text(), "无法读取这张照片");
    EXPECT_FALSE(kit::StatusOverlay::isVisible());
    EXPECT_EQ(app.topViewController(), picker);
    // A failed pick leaves the picker open, so it and the sheet are taken down by hand for the
    // next case.
    picker->dismissViewControllerAnimated(false);
    sheet->removeFromSuperview();
    app.advance(1);
  }
}

// An album of hundreds of photos: the grid makes cells for those in view only and hands them on
// as it scrolls, each showing its own photo, never the one it showed before.
TEST_F(SheetTest, AFolderOfHundredsOfPhotosMakesOnlyTheCellsInView) {
  constexpr int kPhotos = 300;
  const auto folder = kit::PhotoAlbum::savedPhotosDirectory();
  std::filesystem::create_directories(folder);
  // One red photo first (names settle the order of equal times), then links to one blue photo.
  ASSERT_TRUE(kit::Image::blank({40, 30}, kit::Color::fromRGBA8(230, 20, 20))->writeJPEG((folder / "IMG_000.jpg").string()));
  ASSERT_TRUE(kit::Image::blank({40, 30}, kit::Color::fromRGBA8(20, 40, 230))->writeJPEG((folder / "blue.tmp").string()));
  // Hard links give 299 names to one file, so the folder is large for the picker but holds the
  // data of two photos, and the links share one modification time.
  for (int i = 1; i < kPhotos; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%03d.jpg", i);
    std::filesystem::create_hard_link(folder / "blue.tmp", folder / name);
  }
  // The other links keep the photo's data alive; only the extra name goes, leaving 300 files.
  std::filesystem::remove(folder / "blue.tmp");
  const auto stamp = std::filesystem::last_write_time(folder / "IMG_001.jpg");
  // The red photo was written at another moment than the blue one and might sort elsewhere; with
  // equal times IMG_000 comes first by name.
  std::filesystem::last_write_time(folder / "IMG_000.jpg", stamp);

  auto sheet = show(0, false);
  ASSERT_TRUE(app.tap(*sheet->btn2()));
  app.advance(1);
  auto picker = std::dynamic_pointer_cast<kit::ImagePickerController>(app.topViewController());
  ASSERT_TRUE(picker);
  ASSERT_TRUE(settle([&] { return picker->isListed(); }));
  ASSERT_EQ(picker->assets().size(), std::size_t{kPhotos});
  const auto grid = picker->grid();
  const std::size_t screenful = grid->indexPathsForVisibleItems().size();
  EXPECT_LE(screenful, 40u);
  // Allows two rows of spare cells beyond the screenful, far below the 300 that a cell for each
  // photo would take.
  EXPECT_LE(grid->createdCellCount(), screenful + 2 * kit::ImagePickerController::kColumns);
  auto shows = [&](std::size_t index, int red, int blue) {
    const auto cell = picker->cellAtIndex(index);
    // No cell or no picture yet counts as not shown, so settle() keeps asking until the thumbnail
    // arrives.
    if (!cell || !cell->picture()) return false;
    const auto picture = cell->picture();
    const kit::Color middle = picture->getPixel(picture->pixelWidth() / 2, picture->pixelHeight() / 2);
    // JPEG shifts colours a little, so red and blue may each be off by up to 39: for 230, a value
    // of 191 or more passes.
    return std::abs(middle.red8() - red) < 40 && std::abs(middle.blue8() - blue) < 40;
  };
  ASSERT_TRUE(settle([&] { return shows(0, 230, 20) && shows(1, 20, 230); }));

  // To the end: the same cells, now the last photos'.
  grid->setContentOffset({0, grid->contentSize().height - grid->bounds().height()});
  app.advance(0.5);
  EXPECT_FALSE(picker->cellAtIndex(0));
  EXPECT_LE(grid->createdCellCount(), screenful + 2 * kit::ImagePickerController::kColumns);
  // A reused cell that kept the red photo would fail here, as the photos in view at the end are
  // all blue.
  for (const auto& path : grid->indexPathsForVisibleItems())
    EXPECT_TRUE(settle([&] { return shows(static_cast<std::size_t>(path.row), 20, 230); })) << "photo " << path.row;
  picker->dismissViewControllerAnimated(false);
}

TEST_F(SheetTest, WithoutACameraTheCameraChoiceSaysSoAndTheSheetStays) {
  kit::CaptureDevice::setDevices({});
  for (int type : {0, 2}) {
    SCOPED_TRACE(type);
    auto sheet = show(type);
    ASSERT_TRUE(app.tap(*sheet->btn1()));
    EXPECT_EQ(kit::StatusOverlay::statusText(), "设备不支持拍照功能T_T");
    EXPECT_EQ(app.topViewController(), first);
    EXPECT_EQ(sheet->superview(), navigation->view());
    // The refused choice does not close the sheet, so it is removed by hand, and the message is
    // given time to go before the other type is tried.
    sheet->removeFromSuperview();
    app.advance(5);
  }
}

}  // namespace
