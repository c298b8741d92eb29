// Saving a composition from the composer: the picture in the album, the upload with the retry
// list, the share page; and what stops a save.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ComposerTestSupport.h"
#include "filmframe/server/Fault.h"
#include "kit/foundation/Paths.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "studio/CompositionUploader.h"
#include "studio/SharedImageViewController.h"
#include "ui/alert/KNVAlertView.h"
#include "ui/alert/UIViewController+alertView.h"
#include "ui/share/ShareScenes.h"
#include "ui/share/ShareViewController.h"

namespace {

using filmframe::server::Fault;
using studiotest::ComposerTest;
using studiotest::kStill1;
using studiotest::kTriangleAndCircle;

// Strip index of a template that can be saved without a photo: the tall-screen test supplies none
// and still reaches the share page. The template at kTriangleAndCircle is refused in that state.
constexpr std::size_t kStillOnly = 3;

// Fixture whose tests start logged in, with isConnectOpen unset and no retry list, so a save
// uploads unless the test changes one of these.
class CompositionSaveTest : public ComposerTest {
 protected:
  CompositionSaveTest() = default;
  // Lets a derived fixture choose another screen size, as the tall-screen one does.
  explicit CompositionSaveTest(kit::Size screen) : ComposerTest(screen) {}

  void SetUp() override {
    ComposerTest::SetUp();
    // The share scenes have to be in the storyboard before a save tries to show the share page.
    registerShareScenes(*kit::Storyboard::storyboardWithName("Main"));
    auto& defaults = kit::UserDefaults::standard();
    defaults.setBool("isLogin", true);
    defaults.setString("userid", "10001");
    defaults.removeObjectForKey("isConnectOpen");
    defaults.removeObjectForKey(CompositionUploader::kRetryListKey);
  }
  void TearDown() override {
    // The uploader is shared by the whole process. An upload still running after the base teardown
    // could reach into the next test's server log or retry list.
    EXPECT_TRUE(app.runUntil([] { return !CompositionUploader::shared().isBusy(); }, std::chrono::seconds(15)));
    ComposerTest::TearDown();
  }

  // Opens the movie and taps the template at that strip index, scrolling it into view first so
  // that the tap can land on it. If the templates never came, at() throws and the test fails
  // instead of reading past the end of the vector.
  std::shared_ptr<CommenMainFunc2ViewController> openWithTemplate(const std::string& movie, std::size_t index) {
    auto composer = openMovie(movie);
    EXPECT_TRUE(waitForTemplates(*composer));
    std::vector<std::shared_ptr<kit::Button>> buttons;
    for (const auto& view : composer->formBoardScroll()->subviews()) {
      if (auto button = std::dynamic_pointer_cast<kit::Button>(view)) buttons.push_back(button);
    }
    composer->formBoardScroll()->scrollRectToVisible(buttons.at(index)->frame(), false);
    EXPECT_TRUE(app.tap(*buttons.at(index)));
    return composer;
  }

  bool shareShown() { return std::dynamic_pointer_cast<ShareViewController>(navigation->topViewController()) != nullptr; }
  bool waitForShare() {
    return app.runUntil([&] { return shareShown(); }, std::chrono::seconds(15));
  }
  // Keeps the order in which the album lists its photos. The save test takes the last entry as the
  // newest picture.
  static std::vector<std::filesystem::path> albumFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& asset : kit::PhotoAlbum::savedPhotos()) files.push_back(asset.path);
    return files;
  }
  // A missing list and an empty one both count as 0; tests that need the key to be absent ask
  // hasKey instead.
  static std::size_t stored() {
    auto list = kit::UserDefaults::standard().arrayForKey(CompositionUploader::kRetryListKey);
    return list ? list->size() : 0;
  }
  // Puts two small PNGs in the retry list, as if two earlier uploads had failed. Their different
  // reds keep the two entries distinct.
  static void storeTwo() {
    kit::Value list = kit::Value::array();
    for (double red : {0.1, 0.2}) {
      list.push_back(kit::dataValue(kit::Image::blank({4, 3}, kit::Color(red, 0.3, 0.3, 1))->encodePNG()));
    }
    kit::UserDefaults::standard().setObject(CompositionUploader::kRetryListKey, list);
  }
  // Gives an empty string when no alert is up, so a missing toast fails the comparison instead of
  // dereferencing null.
  std::string toastText() {
    return alertView::isShowingAlert() && alertView::sharedAlert() ? alertView::sharedAlert()->title() : std::string();
  }
};

TEST_F(CompositionSaveTest, ThePictureGoesToTheAlbumTheServerAndTheSharePage) {
  struct Case {
    const char* name;
    bool twoStored;
    std::optional<Fault> fault;
    std::size_t storedAfter;
  };
  // An accepted upload empties the retry list. When the connection is closed the new picture joins
  // the two already waiting, hence 2 + 1 = 3.
  const std::vector<Case> cases = {
      {"nothing stored, accepted", false, std::nullopt, 0},
      {"two stored, accepted", true, std::nullopt, 0},
      {"two stored, connection closed", true, Fault{.action = Fault::Action::Close}, 3},
  };
  // One composer serves all the cases, so each later save also shows that the one before left the
  // screen usable.
  auto composer = openWithTemplate("1001", kTriangleAndCircle);
  // The template's picture arrives from the server some time after the tap, and a save before it
  // is drawn would lack the still.
  ASSERT_TRUE(waitForColor(*composer, 60, 120, kStill1[0], kStill1[1], kStill1[2]));
  // A photo for the photo cell.
  kit::NotificationCenter::defaultCenter().post(
      "useEditedImage", nullptr, {{"Key", kit::Image::blank({200, 100}, kit::Color(0, 0, 1, 1))}, {"isFontCamera", "0"}});
  // Taken before the first save, as the reference for checking that drawing the picture leaves the
  // area's frame and scroll offset unchanged.
  const kit::Rect areaFrame = composer->contentView()->frame();
  const kit::Point areaOffset = composer->contentView()->contentOffset();
  const kit::Rect caption = composer->taiciTextView()->frame();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    // Album files and accepted uploads pile up over the cases, so the checks below compare against
    // counts taken here.
    const std::size_t uploadsBefore = server().uploads().size();
    const std::size_t albumBefore = albumFiles().size();
    kit::UserDefaults::standard().removeObjectForKey(CompositionUploader::kRetryListKey);
    if (c.twoStored) storeTwo();
    if (c.fault) server().setFault(CompositionUploader::kPath, *c.fault);

    ASSERT_TRUE(app.tapButton(CommenMainFunc2ViewController::kSaveTitle));
    ASSERT_TRUE(waitForShare());
    EXPECT_EQ(composer->contentView()->frame(), areaFrame) << "the screen is left as it was";
    EXPECT_EQ(composer->contentView()->contentOffset(), areaOffset);
    EXPECT_FALSE(composer->taiciEditImgView()) << "no edit icon in the picture";

    const auto files = albumFiles();
    ASSERT_EQ(files.size(), albumBefore + 1);
    const auto png = kit::Paths::readFile(files.back());
    ASSERT_TRUE(png);
    EXPECT_EQ(files.back().extension(), ".png");
    auto picture = kit::Image::fromData(*png);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 750);
    EXPECT_EQ(picture->pixelHeight(), 900);
    // Pixel (120, 240) is point (60, 120) at two pixels per point, the same spot whose colour was
    // waited for on screen.
    EXPECT_TRUE(near(picture->getPixel(120, 240), kStill1[0], kStill1[1], kStill1[2])) << "the still in the triangle";
    // The caption's white ink somewhere in its box.
    bool ink = false;
    // Scans the caption's box in pixels, twice its points, and stops at the first nearly white
    // one. With a tolerance of 30 each channel must be at least 225.
    for (int y = static_cast<int>(caption.y() * 2); y < static_cast<int>(caption.maxY() * 2) && !ink; ++y) {
      for (int x = static_cast<int>(caption.x() * 2); x < static_cast<int>(caption.maxX() * 2) && !ink; ++x) {
        ink = near(picture->getPixel(x, y), 255, 255, 255, 30);
      }
    }
    EXPECT_TRUE(ink) << "caption ink inside " << caption.x() << "," << caption.y();

    auto share = std::dynamic_pointer_cast<ShareViewController>(navigation->topViewController());
    ASSERT_TRUE(share && share->image());
    EXPECT_EQ(share->image()->pixelWidth(), 750);

    // The share page can open while the upload is still running. The fault has to stay in place
    // until the uploader is idle, or a late request could be accepted.
    ASSERT_TRUE(app.runUntil([] { return !CompositionUploader::shared().isBusy(); }, std::chrono::seconds(15)));
    server().clearFaults();
    const auto requests = server().requests(CompositionUploader::kPath);
    ASSERT_GE(requests.size(), 1u);
    const auto& request = requests.back();
    EXPECT_EQ(request.form.at("movieid"), "1001");
    EXPECT_EQ(request.form.at("type"), "0");
    EXPECT_EQ(request.form.at("id"), "10001");
    ASSERT_EQ(request.files.size(), c.twoStored ? 3u : 1u);
    // Files are numbered from 0 with the new picture last, so it is 2.jpg after two stored ones
    // and 0.jpg on its own. The name says jpg, but the bytes are those of the album's PNG.
    EXPECT_EQ(request.files.back().filename, std::to_string(request.files.size() - 1) + ".jpg");
    EXPECT_EQ(request.files.back().bytes, std::string(png->begin(), png->end())) << "the album's bytes, once encoded";
    EXPECT_EQ(stored(), c.storedAfter);
    // The count goes up by one for a whole accepted request, however many pictures it carried, and
    // stays put when the connection is closed.
    EXPECT_EQ(server().uploads().size(), uploadsBefore + (c.fault ? 0 : 1));

    navigation->popViewControllerAnimated(false);
    app.advance(2.5);  // the save button is back
  }
}

class CompositionSaveTallTest : public CompositionSaveTest {
 protected:
  // Taller and also wider than the 375 points behind the 750-pixel picture of the other save test.
  CompositionSaveTallTest() : CompositionSaveTest({414, 736}) {}
};

TEST_F(CompositionSaveTallTest, ThePictureIsTheAreaAtTwicePointsOnATallerScreen) {
  auto composer = openWithTemplate("1001", kStillOnly);
  ASSERT_TRUE(waitForColor(*composer, 200, 300, kStill1[0], kStill1[1], kStill1[2]));
  ASSERT_TRUE(app.tapButton(CommenMainFunc2ViewController::kSaveTitle));
  ASSERT_TRUE(waitForShare());
  const auto files = albumFiles();
  ASSERT_EQ(files.size(), 1u);
  auto picture = kit::Image::fromData(*kit::Paths::readFile(files[0]));
  ASSERT_TRUE(picture);
  // Twice the 414-point width. The height grows in proportion: 900 × 414 / 375 = 993.6, which
  // comes out as 994.
  EXPECT_EQ(picture->pixelWidth(), 828);
  EXPECT_EQ(picture->pixelHeight(), 994);
}

TEST_F(CompositionSaveTest, WithUploadsOffOrLoggedOutNothingGoesOutButTheShareOpens) {
  struct Case {
    const char* name;
    const char* connectOpen;
    bool login;
  };
  // Each case switches off one condition only: the second removes isConnectOpen, so being logged
  // out has to stop the upload by itself.
  const std::vector<Case> cases = {{"uploads off", "NO", true}, {"logged out", nullptr, false}};
  auto composer = openWithTemplate("1001", kStillOnly);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& defaults = kit::UserDefaults::standard();
    if (c.connectOpen)
      defaults.setString("isConnectOpen", c.connectOpen);
    else
      defaults.removeObjectForKey("isConnectOpen");
    defaults.setBool("isLogin", c.login);
    ASSERT_TRUE(app.tapButton(CommenMainFunc2ViewController::kSaveTitle));
    ASSERT_TRUE(waitForShare());
    EXPECT_FALSE(CompositionUploader::shared().isBusy());
    EXPECT_FALSE(defaults.hasKey(CompositionUploader::kRetryListKey)) << "nothing kept for later";
    navigation->popViewControllerAnimated(false);
    app.advance(2.5);
  }
  // The condition never holds, so this simply runs the app for 300 ms and gives a stray upload
  // time to reach the server's log.
  app.runUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(server().requests(CompositionUploader::kPath).empty());
  // One picture from each case: saving to the album depends on neither setting.
  EXPECT_EQ(albumFiles().size(), 2u);
}

TEST_F(CompositionSaveTest, AnAlbumThatCannotBeWrittenStopsTheSave) {
  // A plain file where the album folder belongs makes writing a picture into it fail.
  ASSERT_TRUE(kit::Paths::writeAtomically(kit::PhotoAlbum::savedPhotosDirectory(), "a file, not a folder"));
  auto composer = openWithTemplate("1001", kStillOnly);
  ASSERT_TRUE(app.tapButton(CommenMainFunc2ViewController::kSaveTitle));
  ASSERT_TRUE(app.runUntil([&] { return app.statusOverlayText() == SharedImageViewController::kSaveFailedText; },
                           std::chrono::seconds(10)));
  // Runs on after the error text, because a share page or an upload that followed it would
  // otherwise go unseen.
  app.runUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(shareShown());
  EXPECT_TRUE(server().requests(CompositionUploader::kPath).empty());
  EXPECT_FALSE(kit::UserDefaults::standard().hasKey(CompositionUploader::kRetryListKey));
}

TEST_F(CompositionSaveTest, RefusedWithoutPhotoOrMovieAndTheButtonRestsTwoSeconds) {
  struct Case {
    const char* name;
    const char* movie;
    std::size_t templateIndex;
    const char* toast;
  };
  // The last case lacks both and must show the photo message, which fixes the order of the checks:
  // photo first, then movie. The second uses a template that needs no photo, so that it gets as
  // far as the movie check.
  const std::vector<Case> cases = {
      {"photo template, no photo", "1001", kTriangleAndCircle, CommenMainFunc2ViewController::kTakePhotoFirstText},
      {"no movie in the reply", "99999", kStillOnly, CommenMainFunc2ViewController::kRetryOnlineText},
      {"no photo and no movie", "99999", kTriangleAndCircle, CommenMainFunc2ViewController::kTakePhotoFirstText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto composer = openWithTemplate(c.movie, c.templateIndex);
    ASSERT_TRUE(app.tapButton(CommenMainFunc2ViewController::kSaveTitle));
    EXPECT_EQ(toastText(), c.toast);
    EXPECT_FALSE(composer->rightBtn()->isEnabled());
    // Brackets the two-second rest: still disabled at 1.9 seconds, enabled again at 2.1. A refused
    // save rests the button just as a successful one does.
    app.advance(1.9);
    EXPECT_FALSE(composer->rightBtn()->isEnabled());
    app.advance(0.2);
    EXPECT_TRUE(composer->rightBtn()->isEnabled());
    // An alert left up would be read by toastText in the next case and could hide a missing toast.
    alertView::hideAlert(*composer);
    navigation->popToRootViewControllerAnimated(false);
    app.advance(0.5);
  }
  EXPECT_TRUE(albumFiles().empty());
}

TEST_F(CompositionSaveTest, ASaveAfterTheTemplatesFailedIsRefusedAsOneWithoutATemplate) {
  // Only the template request fails; the movie request is answered normally, so the missing
  // template is the one reason left for a refusal.
  server().setFault(CommenMainFunc2ViewController::kTemplatePath, Fault{.status = 500});
  auto composer = openMovie("1001");
  ASSERT_TRUE(app.runUntil([] {
    return kit::StatusOverlay::isVisible() && kit::StatusOverlay::style() == kit::StatusOverlay::Style::Error;
  }));
  kit::StatusOverlay::dismiss();
  app.advance(1);
  ASSERT_TRUE(composer->commonMainFuctionModel()) << "the movie is in; only the templates are missing";

  ASSERT_TRUE(app.tapButton(CommenMainFunc2ViewController::kSaveTitle));
  // The same message as for a missing movie; a save without a template has no text of its own.
  EXPECT_EQ(toastText(), CommenMainFunc2ViewController::kRetryOnlineText);
  // Gives a save that went ahead in spite of the toast time to fail and show its own error, which
  // the next check rules out.
  app.advance(0.5);
  EXPECT_NE(app.statusOverlayText(), std::optional<std::string>("保存失败！"));
  EXPECT_TRUE(albumFiles().empty());
  EXPECT_TRUE(server().requests(CompositionUploader::kPath).empty());
  alertView::hideAlert(*composer);
}

}  // namespace

namespace {

TEST_F(CompositionSaveTest, ThePreviewFitsThePictureToItsWidthAndCentresIt) {
  struct Case {
    kit::Size picture;
    kit::Size shown;
  };
  // A picture wider than the area is scaled down, here 750 to 375 and so 900 to 450. One that is
  // narrower keeps its size and is not enlarged, and 375 × 2000 already fits the width, so its
  // height stays.
  const std::vector<Case> cases = {{{750, 900}, {375, 450}}, {{200, 100}, {200, 100}}, {{375, 2000}, {375, 2000}}};
  for (const auto& c : cases) {
    auto preview = std::make_shared<SharedImageViewController>();
    preview->setImage(kit::Image::blank(c.picture, kit::Color(1, 0, 0, 1)));
    navigation->pushViewController(preview, false);
    app.advance(0.3);
    // The test sets only the image, so this is the value the preview starts with.
    EXPECT_EQ(preview->recordResourceId(), -100);
    EXPECT_EQ(preview->navigationItem()->title(), SharedImageViewController::kPreviewTitle);
    const kit::Rect area = preview->contentView()->frame();
    const kit::Rect shown = preview->sharedImageView()->frame();
    EXPECT_EQ(area.height(), kit::Screen::main().bounds().height() - 44 - 64) << "the view's height when it loads";
    EXPECT_EQ(shown.size, c.shown);
    EXPECT_EQ(shown.x(), (area.width() - c.shown.width) / 2);
    // A picture shorter than the area is centred vertically. A taller one starts at 0, since a
    // negative offset would put its top out of reach of scrolling.
    EXPECT_EQ(shown.y(), c.shown.height < area.height() ? (area.height() - c.shown.height) / 2 : 0);
    // The content is as tall as the shown picture, so the 2000-point one can be scrolled to its
    // end.
    EXPECT_EQ(preview->contentView()->contentSize(), kit::Size(area.width(), c.shown.height));
    navigation->popViewControllerAnimated(false);
    app.advance(0.3);
  }
}

}  // namespace
