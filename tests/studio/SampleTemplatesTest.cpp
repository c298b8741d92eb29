// The sample templates a person composes with: their caption, place and date read whatever still
// and photo lie in the template's windows, before a photo and after one (when the template shows
// its other frame), on every screen width, in the composer the app opens. The templates, their
// frames and the movie come from a server on the catalogue a person browses (the harness' own
// server answers with the tests' catalogue): its replies are handed to the harness' server, and
// the frames they name load from it. The movie's stills and the camera's picture are plain, all
// light or all dark: a text that reads on both lies on its frame, not on the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ComposerTestSupport.h"
#include "InkContrast.h"
#include "filmframe/server/Server.h"
#include "kit/media/CaptureDevice.h"
#include "kit/ui/Keyboard.h"
#include "kit/media/PictureCaptureDevice.h"
#include "kit/net/HttpClient.h"
#include "kit/net/ImageCache.h"

namespace {

using studiotest::ComposerTest;
using studiotest::contrastRatio;
using studiotest::inkContrasts;

// The accessibility scanners' threshold for large text: below it a text is unreadable, not light.
constexpr double kReadable = 3.0;

// Stills and photo of one plain tone. A template's windows are the same under the frame it shows
// before a photo and the one after, so one tone is enough to read the texts on the first frame.
struct Tone {
  const char* name;
  const char* hex;
  int level;  // of each channel
  bool beforePhoto;
};

void PrintTo(const Tone& tone, std::ostream* out) { *out << tone.name; }

const Tone kTones[] = {{"light", "ffffff", 255, true}, {"dark", "000000", 0, false}};

class SampleTemplatesTest : public ComposerTest, public ::testing::WithParamInterface<std::tuple<kit::Size, Tone>> {
 protected:
  SampleTemplatesTest() : ComposerTest(std::get<0>(GetParam())) {}

  void SetUp() override {
    ComposerTest::SetUp();
    const Tone& tone = std::get<1>(GetParam());
    ASSERT_TRUE(browsed_.start());
    for (const auto& [path, query] : {std::pair<std::string, std::string>{CommenMainFunc2ViewController::kTemplatePath, ""},
                                      {CommenMainFunc2ViewController::kMoviePath, "?movieid=1001"}}) {
      const auto bytes = kit::HttpClient::loadContents(browsed_.baseUrl() + path + query);
      ASSERT_TRUE(bytes);
      auto reply = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
      ASSERT_TRUE(reply.is_object()) << path;
      if (path == CommenMainFunc2ViewController::kMoviePath) {
        // The tests' catalogue draws a plain still of any colour.
        for (auto& still : reply["data"][0]["jz"]) {
          still["pic"] = std::string("{{base}}/pic/still-") + tone.name + ".jpg?w=1242&h=900&pattern=plain&color=" + tone.hex;
        }
      }
      server().setReply(path, std::move(reply));
    }
    kit::CaptureDevice::setDevices({std::make_shared<kit::PictureCaptureDevice>(
        std::vector<kit::ImagePtr>{kit::Image::blank({480, 640}, kit::Color(tone.level / 255.0, tone.level / 255.0, tone.level / 255.0, 1))},
        kit::CaptureDevicePosition::Back)});
  }

  void TearDown() override {
    ComposerTest::TearDown();
    kit::CaptureDevice::resetDevices();
    browsed_.stop();
  }

  // The template's thumbnail tapped, as a person picks it, until its frame and the still show.
  bool pick(CommenMainFunc2ViewController& composer, std::size_t index) {
    std::vector<std::shared_ptr<kit::Button>> buttons;
    for (const auto& view : composer.formBoardScroll()->subviews()) {
      if (auto button = std::dynamic_pointer_cast<kit::Button>(view)) buttons.push_back(button);
    }
    if (index >= buttons.size()) return false;
    composer.formBoardScroll()->scrollRectToVisible(buttons[index]->frame(), false);
    if (!app.tap(*buttons[index])) return false;
    const FormBoardModel& record = *composer.formBoardArr().at(index);
    const std::string frame = composer.selectPhotoImg() ? record.basemap2() : record.basemap1();
    if (frame.rfind(browsed_.baseUrl(), 0) != 0) return false;
    const int level = std::get<1>(GetParam()).level;
    // The server draws each frame the first time it is asked for, which takes a while when busy.
    return app.runUntil(
        [&] {
          auto shown = kit::ImageCache::shared().imageFromMemory(frame);
          if (!shown || composer.bringPosterView()->image() != shown) return false;
          if (!composer.hasStillCell() || composer.imageJzEditView()->isHidden()) return true;
          const kit::ImagePtr still = composer.imageJzEditView()->imageview()->image();
          return still && near(still->getPixel(still->pixelWidth() / 2, still->pixelHeight() / 2), level, level, level, 8);
        },
        std::chrono::seconds(30));
  }

 private:
  filmframe::server::Server browsed_;
};

TEST_P(SampleTemplatesTest, CaptionPlaceAndDateReadOnTheirFrames) {
  auto composer = openMovie("1001");
  ASSERT_TRUE(waitForTemplates(*composer));
  const std::size_t count = composer->formBoardArr().size();
  ASSERT_EQ(count, 12u);
  for (const bool photo : {false, true}) {
    if (!photo && !std::get<1>(GetParam()).beforePhoto) continue;
    SCOPED_TRACE(photo ? "with the photo" : "before a photo");
    // Taken on the first template, whose photo window is a plain rectangle around its middle.
    if (photo) {
      ASSERT_TRUE(pick(*composer, 0) && takePhoto(*composer));
    }
    for (std::size_t i = 0; i < count; ++i) {
      const auto& record = *composer->formBoardArr()[i];
      SCOPED_TRACE(record.uuid() + " " + record.title());
      ASSERT_TRUE(pick(*composer, i));
      const char* names[] = {"caption", "place", "date"};
      std::vector<kit::View*> texts;
      for (const auto& view : {std::shared_ptr<kit::View>(composer->taiciTextView()), std::shared_ptr<kit::View>(composer->addressBtn()),
                               std::shared_ptr<kit::View>(composer->shijianBtn())}) {
        ASSERT_TRUE(view && view->superview()) << names[texts.size()];
        texts.push_back(view.get());
      }
      const std::vector<double> contrasts = inkContrasts(*composer->contentView(), texts);
      for (std::size_t t = 0; t < texts.size(); ++t) EXPECT_GE(contrasts[t], kReadable) << names[t];
    }
  }
}

// What a person would see wrong with the caption as it stands, one line each: its box off the
// composition or over the review, its text past the box (scrolled half out of sight or drawn
// beyond it), its ink unreadable where it lies. `with` and `without` are the composition at 2
// pixels a point with the caption and with it hidden.
std::vector<std::string> captionFaults(CommenMainFunc2ViewController& composer, const kit::ImagePtr& with,
                                       const kit::ImagePtr& without) {
  std::vector<std::string> faults;
  auto& caption = *composer.taiciTextView();
  const kit::Rect box = caption.frame();
  const kit::Rect area = composer.contentView()->bounds();
  auto text = [](const kit::Rect& r) {
    std::ostringstream out;
    out << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
    return out.str();
  };
  if (box.x() < -0.5 || box.y() < -0.5 || box.maxX() > area.maxX() + 0.5 || box.maxY() > area.maxY() + 0.5) {
    faults.push_back("box " + text(box) + " leaves the composition " + text(area));
  }
  if (const auto& review = composer.ypTextView(); review && review->superview() && box.intersects(review->frame())) {
    faults.push_back("box " + text(box) + " over the review " + text(review->frame()));
  }
  const kit::Size content = caption.contentSize();
  if (content.width > box.width() + 0.5 || content.height > box.height() + 0.5) {
    faults.push_back("text of " + std::to_string(content.width) + " x " + std::to_string(content.height) + " in the box " + text(box));
  }
  constexpr double kScale = 2;
  // Ink outside the box: pixels the caption changes beyond a point's margin around it.
  const kit::Rect margin = box.insetBy(-1, -1);
  int outside = 0;
  for (int y = 0; y < with->pixelHeight(); ++y) {
    for (int x = 0; x < with->pixelWidth(); ++x) {
      if (margin.contains({(x + 0.5) / kScale, (y + 0.5) / kScale})) continue;
      const kit::Color a = with->getPixel(x, y), b = without->getPixel(x, y);
      if (a.red8() == b.red8() && a.green8() == b.green8() && a.blue8() == b.blue8()) continue;
      if (contrastRatio(a, b) > 1.5) ++outside;
    }
  }
  if (outside > 4) faults.push_back(std::to_string(outside) + " pixels of ink outside the box " + text(box));
  // The worst-read tenth of each line's solid ink (a row, or a column of a vertical caption),
  // against what lies beneath it: one line on a light window fails although the others read.
  const kit::ImagePtr alone = kit::renderToImage(caption, kScale);
  std::map<int, std::vector<double>> byPosition;  // across the lines: y of a row, x of a column
  for (int y = 0; alone && y < alone->pixelHeight(); ++y) {
    for (int x = 0; x < alone->pixelWidth(); ++x) {
      if (alone->getPixel(x, y).a < 0.9) continue;
      const int ax = static_cast<int>(std::lround(box.x() * kScale)) + x, ay = static_cast<int>(std::lround(box.y() * kScale)) + y;
      const double best = studiotest::inkContrastNear(*with, *without, ax, ay);
      byPosition[caption.isVertical() ? x : y].push_back(best);
    }
  }
  if (byPosition.empty()) faults.push_back("no ink");
  // Lines are runs of pixel rows (columns) with ink, apart by at least two without.
  std::vector<std::vector<double>> lines;
  int last = -10;
  for (auto& [position, ratios] : byPosition) {
    if (position > last + 2) lines.emplace_back();
    lines.back().insert(lines.back().end(), ratios.begin(), ratios.end());
    last = position;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::sort(lines[i].begin(), lines[i].end());
    const double worst = lines[i][lines[i].size() / 10];
    if (worst < kReadable) faults.push_back("line " + std::to_string(i + 1) + " at " + std::to_string(worst) + ":1 where it lies");
  }
  return faults;
}

// A caption typed to two rows and to the longest the composer takes, on every sample template:
// while it is typed and in the saved picture it stays in its box, on the composition, off the
// review, and reads on the frame whatever the still and the photo cell show.
TEST_P(SampleTemplatesTest, TypedCaptionsStayInTheirBoxAndReadOnTheFrame) {
  // The sample templates write their captions in white: light stills are where one would not read.
  if (!std::get<1>(GetParam()).beforePhoto) GTEST_SKIP() << "light stills only";
  auto composer = openMovie("1001");
  ASSERT_TRUE(waitForTemplates(*composer));
  const std::vector<std::string> characters = {"我", "们", "终", "将", "在", "某", "个", "夏", "夜", "的", "影", "院", "里", "重", "逢",
                                               "，", "银", "幕", "上", "光", "影", "交", "错", "，", "像", "一", "场", "长", "梦", "。"};
  ASSERT_EQ(characters.size(), CommenMainFunc2ViewController::kMaximumTextLength);
  auto screenFaults = [&] {
    auto& area = *composer->contentView();
    const kit::ImagePtr with = kit::renderAsShown(area, 2);
    composer->taiciTextView()->setHidden(true);
    const kit::ImagePtr without = kit::renderAsShown(area, 2);
    composer->taiciTextView()->setHidden(false);
    return captionFaults(*composer, with, without);
  };
  auto savedFaults = [&] {
    const kit::ImagePtr with = composer->captureComposition();
    composer->taiciTextView()->setHidden(true);
    const kit::ImagePtr without = composer->captureComposition();
    composer->taiciTextView()->setHidden(false);
    return captionFaults(*composer, with, without);
  };
  const std::vector<std::string> none;
  for (std::size_t i = 0; i < composer->formBoardArr().size(); ++i) {
    const auto& record = *composer->formBoardArr()[i];
    SCOPED_TRACE(record.uuid() + " " + record.title());
    ASSERT_TRUE(pick(*composer, i));
    ASSERT_TRUE(composer->taiciEditImgView() && app.tap(*composer->taiciEditImgView()));
    ASSERT_TRUE(composer->taiciTextView()->isFirstResponder());
    while (!composer->taiciTextView()->text().empty()) kit::Keyboard::shared().deleteBackward();
    for (std::size_t n = 0; n < characters.size(); ++n) {
      app.type(characters[n]);
      if (n + 1 == 22) {
        EXPECT_EQ(screenFaults(), none) << "two rows, typed";
      }
    }
    EXPECT_EQ(screenFaults(), none) << "the longest, typed";
    kit::Keyboard::shared().pressReturn();
    app.advance(0.5);
    EXPECT_EQ(savedFaults(), none) << "the longest, saved";
  }
}

INSTANTIATE_TEST_SUITE_P(ScreenWidths, SampleTemplatesTest,
                         ::testing::Combine(::testing::Values(kit::Size{320, 568}, kit::Size{375, 667}, kit::Size{414, 736}),
                                            ::testing::ValuesIn(kTones)),
                         [](const ::testing::TestParamInfo<std::tuple<kit::Size, Tone>>& info) {
                           return "w" + std::to_string(static_cast<int>(std::get<0>(info.param).width)) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
