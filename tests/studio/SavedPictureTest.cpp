// The picture a person saves from the composer, read back from the album, against what they saw:
// the photo taken with the filter camera, the caption as it shows, the parts the composition
// leaves clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ComposerTestSupport.h"
#include "Settle.h"
#include "camera/VuskaroViewController.h"
#include "kit/foundation/Paths.h"
#include "kit/graphics/Context.h"
#include "kit/graphics/TextLayout.h"
#include "kit/media/CaptureDevice.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/media/PictureCaptureDevice.h"
#include "kit/media/SyntheticCaptureDevice.h"
#include "kit/ui/TextView.h"
#include "ui/share/ShareScenes.h"
#include "ui/share/ShareViewController.h"

namespace {

using studiotest::ComposerTest;
using studiotest::kStill1;

// A point of the first template's still cell far from the caption.
constexpr kit::Point kStillPoint{300, 150};

bool isRed(kit::Color c) { return c.red8() > 200 && c.green8() < 60 && c.blue8() < 60; }
bool isWhite(kit::Color c) { return c.red8() > 225 && c.green8() > 225 && c.blue8() > 225; }
// An emoji's yellow; neither the still's red nor white text.
bool isYellow(kit::Color c) { return c.red8() > 200 && c.green8() > 140 && c.blue8() < 130; }

// Pixels of `rect` (points) of a picture at 2 pixels per point.
kit::Rect pixelsOf(const kit::Rect& rect) { return {rect.x() * 2, rect.y() * 2, rect.width() * 2, rect.height() * 2}; }

int count(const kit::ImagePtr& image, const kit::Rect& px, const std::function<bool(kit::Color)>& is) {
  int n = 0;
  for (int y = std::max(0, static_cast<int>(px.minY())); y < std::min(image->pixelHeight(), static_cast<int>(px.maxY())); ++y) {
    for (int x = std::max(0, static_cast<int>(px.minX())); x < std::min(image->pixelWidth(), static_cast<int>(px.maxX())); ++x) {
      n += is(image->getPixel(x, y));
    }
  }
  return n;
}

// The first and last columns of `px` holding white ink; nothing without any.
std::optional<std::pair<int, int>> whiteInkColumns(const kit::ImagePtr& image, const kit::Rect& px) {
  std::optional<std::pair<int, int>> span;
  for (int x = std::max(0, static_cast<int>(px.minX())); x < std::min(image->pixelWidth(), static_cast<int>(px.maxX())); ++x) {
    for (int y = static_cast<int>(px.minY()); y < static_cast<int>(px.maxY()); ++y) {
      if (isWhite(image->getPixel(x, y))) {
        span = span ? std::pair{span->first, x} : std::pair{x, x};
        break;
      }
    }
  }
  return span;
}

// Which side of `px` the red mark lies on: -1 left of its middle, 1 right, 0 without a mark.
int markSide(const kit::ImagePtr& image, const kit::Rect& px) {
  double sum = 0;
  int n = 0;
  for (int y = static_cast<int>(px.minY()); y < static_cast<int>(px.maxY()); y += 2) {
    for (int x = static_cast<int>(px.minX()); x < static_cast<int>(px.maxX()); x += 2) {
      if (isRed(image->getPixel(x, y))) sum += x, ++n;
    }
  }
  if (n < 10) return 0;
  return sum / n < px.midX() ? -1 : 1;
}

// Where the ink of `text` in `font` lies when drawn from x = 0: its first and last columns at 2
// pixels per point.
std::pair<int, int> inkColumnsOf(const std::string& text, const kit::Font& font) {
  kit::TextLayout layout(text, font, kit::Color::white());
  const kit::Size size = layout.size();
  kit::Context context(static_cast<int>(std::ceil(size.width * 2)) + 4, static_cast<int>(std::ceil(size.height * 2)) + 4, 2);
  context.drawText(layout, {0, 0});
  const kit::ImagePtr drawn = context.makeImage();
  std::pair<int, int> span{-1, -1};
  for (int x = 0; x < drawn->pixelWidth(); ++x) {
    for (int y = 0; y < drawn->pixelHeight(); ++y) {
      if (drawn->getPixel(x, y).a > 0.5) {
        if (span.first < 0) span.first = x;
        span.second = x;
        break;
      }
    }
  }
  return span;
}

// The composer with the sample templates, its photo taken with the filter camera the photo cell
// opens, saved, the file read back from the album.
class SavedPictureTest : public ComposerTest {
 protected:
  void SetUp() override {
    ComposerTest::SetUp();
    WJUtility::sharedInstance()->setupAOPHooks();
    registerShareScenes(*kit::Storyboard::storyboardWithName("Main"));
    kit::PhotoAlbum::reset();
    // Nothing goes to the server: the picture is what is looked at.
    kit::UserDefaults::standard().setString("isConnectOpen", "NO");
  }
  void TearDown() override {
    ComposerTest::TearDown();
    kit::PhotoAlbum::reset();
    kit::CaptureDevice::resetDevices();
  }

  bool settle(const std::function<bool()>& done) { return testsupport::settle(app, done); }

  // The composer on the first template with its still in.
  std::shared_ptr<CommenMainFunc2ViewController> openComposer() {
    auto composer = openMovie("1001");
    EXPECT_TRUE(waitForTemplates(*composer));
    EXPECT_TRUE(waitForColor(*composer, kStillPoint.x, kStillPoint.y, kStill1[0], kStill1[1], kStill1[2]));
    return composer;
  }

  // A photo taken with the filter camera; the side of the red mark in its live picture.
  int takePhoto(CommenMainFunc2ViewController& composer) {
    int side = 0;
    ComposerTest::takePhoto(composer, [&](VuskaroViewController& camera) {
      const kit::Rect live = camera.imageView()->convertRect(camera.imageView()->bounds(), nullptr);
      EXPECT_TRUE(settle([&] { return (side = markSide(app.screenshot(), pixelsOf(live))) != 0; })) << "the live picture";
    });
    return side;
  }

  // "保存", until the album holds one more picture: that picture.
  kit::ImagePtr save() {
    const std::size_t before = kit::PhotoAlbum::savedPhotos().size();
    EXPECT_TRUE(app.tapButton(CommenMainFunc2ViewController::kSaveTitle));
    EXPECT_TRUE(settle([&] {
      return kit::PhotoAlbum::savedPhotos().size() > before &&
             std::dynamic_pointer_cast<ShareViewController>(navigation->topViewController()) != nullptr;
    }));
    const auto photos = kit::PhotoAlbum::savedPhotos();
    if (photos.size() <= before) return nullptr;
    const auto bytes = kit::Paths::readFile(photos.back().path);
    return bytes ? kit::Image::fromData(*bytes) : nullptr;
  }

  // Back from the share page to the composer, the save button rested.
  void backToComposer() {
    navigation->popViewControllerAnimated(false);
    app.advance(2.5);
  }

  void useCameras(std::vector<std::shared_ptr<kit::CaptureDevice>> devices) { kit::CaptureDevice::setDevices(std::move(devices)); }
};

TEST_F(SavedPictureTest, TheCaptionShowsWholeInTheSavedPicture) {
  useCameras({std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Back),
              std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Front)});
  auto composer = openComposer();
  takePhoto(*composer);
  const std::string line = composer->taiciTextView()->text();
  ASSERT_EQ(line, "我们终将重逢");

  struct Case {
    const char* name;
    std::string typed;  // after the caption's edit icon is tapped; the review box is tapped then
    std::string firstRow;
    bool secondRow;
    bool emoji;
  };
  const std::string twenty = "一二三四五六七八九十一二三四五六七八九十";
  const std::vector<Case> cases = {
      {"as the still gives it", "", line, false, false},
      {"typed past its row", twenty, line + "一二三四五六七八九", true, false},
      {"with an emoji typed", "🥰", "", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.typed.empty()) {
      ASSERT_TRUE(composer->taiciEditImgView());
      ASSERT_TRUE(app.tap(*composer->taiciEditImgView()));
      app.type(c.typed);
      ASSERT_TRUE(app.tap(*composer->ypTextView()));
      app.advance(0.5);
    }
    const kit::Rect box = composer->taiciTextView()->frame();
    const kit::Font font = composer->taiciTextView()->font();
    auto picture = save();
    ASSERT_TRUE(picture);
    const double row = box.height() / (c.secondRow ? 2 : 1);
    const kit::Rect firstRow(box.x(), box.y(), box.width(), row);
    if (!c.firstRow.empty()) {
      // The row lies where the text does when drawn from the box's left edge: its first
      // character is whole, and the row is the first one.
      const auto ink = whiteInkColumns(picture, pixelsOf(firstRow));
      ASSERT_TRUE(ink);
      const auto expected = inkColumnsOf(c.firstRow, font);
      EXPECT_NEAR(ink->first - box.x() * 2, expected.first, 3);
      EXPECT_NEAR(ink->second - box.x() * 2, expected.second, 3);
    }
    if (c.secondRow) {
      EXPECT_GT(count(picture, pixelsOf({box.x(), box.y() + row, box.width(), row}), isWhite), 30) << "the second row";
    }
    if (c.emoji) {
      EXPECT_GT(count(picture, pixelsOf(firstRow), isYellow), 20) << "the emoji in colour";
    }
    backToComposer();
  }
}

TEST_F(SavedPictureTest, TheSavedPictureIsOpaqueAndAsTheScreenShowedIt) {
  useCameras({std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Back),
              std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Front)});
  auto composer = openComposer();
  takePhoto(*composer);
  // The screen as the person last saw it, less the edit marks the save takes away.
  const kit::ImagePtr screen = app.screenshot();
  const kit::Rect area = composer->contentView()->convertRect(composer->contentView()->bounds(), nullptr);
  std::vector<kit::Rect> marks;
  for (const auto& mark : {composer->taiciEditImgView(), composer->ypImgView()}) {
    if (mark) marks.push_back(pixelsOf(mark->frame().insetBy(-1, -1)));
  }
  auto picture = save();
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->pixelWidth(), static_cast<int>(area.width() * 2));
  ASSERT_EQ(picture->pixelHeight(), static_cast<int>(area.height() * 2));

  int transparent = 0, different = 0;
  for (int y = 0; y < picture->pixelHeight(); ++y) {
    for (int x = 0; x < picture->pixelWidth(); ++x) {
      const kit::Color saved = picture->getPixel(x, y);
      transparent += saved.a < 1;
      const kit::Point at{x + 0.5, y + 0.5};
      if (std::any_of(marks.begin(), marks.end(), [&](const kit::Rect& r) { return r.contains(at); })) continue;
      const kit::Color shown = screen->getPixel(x + static_cast<int>(area.x() * 2), y + static_cast<int>(area.y() * 2));
      const int off = std::max({std::abs(saved.red8() - shown.red8()), std::abs(saved.green8() - shown.green8()),
                                std::abs(saved.blue8() - shown.blue8())});
      different += off > 6;
    }
  }
  EXPECT_EQ(transparent, 0);
  EXPECT_EQ(different, 0);
}

TEST_F(SavedPictureTest, TheMarkKeepsItsSideFromTheLivePictureToTheFile) {
  struct Case {
    const char* name;
    std::function<std::vector<std::shared_ptr<kit::CaptureDevice>>()> cameras;
  };
  const std::vector<Case> cases = {
      {"a phone's two cameras (the front one opens)",
       [] {
         return std::vector<std::shared_ptr<kit::CaptureDevice>>{
             std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Back),
             std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Front)};
       }},
      {"a camera playing pictures (it faces away)",
       [] {
         const auto scene = kit::SyntheticCaptureDevice::scene(kit::CaptureDevicePosition::Back, 480, 640, 0);
         return std::vector<std::shared_ptr<kit::CaptureDevice>>{std::make_shared<kit::PictureCaptureDevice>(
             std::vector<kit::ImagePtr>{scene}, kit::CaptureDevicePosition::Back)};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    useCameras(c.cameras());
    auto composer = openComposer();
    const int live = takePhoto(*composer);
    ASSERT_NE(live, 0);
    auto picture = save();
    ASSERT_TRUE(picture);
    EXPECT_EQ(markSide(picture, pixelsOf(composer->imagePhotoView()->frame())), live);
    navigation->popToRootViewControllerAnimated(false);
    app.advance(2.5);
  }
}

}  // namespace
