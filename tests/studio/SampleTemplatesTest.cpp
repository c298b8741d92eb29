// The sample templates a person composes with: their caption, place and date read whatever still
// and photo lie in the template's windows, before a photo and after one (when the template shows
// its other frame), on every screen width, in the composer the app opens. The templates, their
// frames and the movie come from a server on the catalogue a person browses (the harness' own
// server answers with the tests' catalogue): its replies are handed to the harness' server, and
// the frames they name load from it. The movie's stills and the camera's picture are plain, all
// light or all dark: a text that reads on both lies on its frame, not on the pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "ComposerTestSupport.h"
#include "InkContrast.h"
#include "filmframe/server/Server.h"
#include "kit/media/CaptureDevice.h"
#include "kit/media/PictureCaptureDevice.h"
#include "kit/net/HttpClient.h"
#include "kit/net/ImageCache.h"

namespace {

using studiotest::ComposerTest;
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

INSTANTIATE_TEST_SUITE_P(ScreenWidths, SampleTemplatesTest,
                         ::testing::Combine(::testing::Values(kit::Size{320, 568}, kit::Size{375, 667}, kit::Size{414, 736}),
                                            ::testing::ValuesIn(kTones)),
                         [](const ::testing::TestParamInfo<std::tuple<kit::Size, Tone>>& info) {
                           return "w" + std::to_string(static_cast<int>(std::get<0>(info.param).width)) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
