// The sample templates a person composes with: their caption, place and date are read against the
// frame they are drawn on, on every screen width, in the composer the app opens. The templates,
// their frames and the movie come from a server on the catalogue a person browses (the harness'
// own server answers with the tests' catalogue): its replies are handed to the harness' server,
// and the frames they name load from it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ComposerTestSupport.h"
#include "InkContrast.h"
#include "filmframe/server/Server.h"
#include "kit/net/HttpClient.h"
#include "kit/net/ImageCache.h"

namespace {

using studiotest::ComposerTest;
using studiotest::inkContrast;

// The accessibility scanners' threshold for large text: below it a text is unreadable, not light.
constexpr double kReadable = 3.0;

class SampleTemplatesTest : public ComposerTest, public ::testing::WithParamInterface<kit::Size> {
 protected:
  SampleTemplatesTest() : ComposerTest(GetParam()) {}

  void SetUp() override {
    ComposerTest::SetUp();
    ASSERT_TRUE(browsed_.start());
    for (const auto& [path, query] : {std::pair<std::string, std::string>{CommenMainFunc2ViewController::kTemplatePath, ""},
                                      {CommenMainFunc2ViewController::kMoviePath, "?movieid=1001"}}) {
      const auto bytes = kit::HttpClient::loadContents(browsed_.baseUrl() + path + query);
      ASSERT_TRUE(bytes);
      auto reply = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
      ASSERT_TRUE(reply.is_object()) << path;
      server().setReply(path, std::move(reply));
    }
  }

  void TearDown() override {
    ComposerTest::TearDown();
    browsed_.stop();
  }

  // The template's thumbnail tapped, as a person picks it, until its frame shows.
  bool pick(CommenMainFunc2ViewController& composer, std::size_t index) {
    std::vector<std::shared_ptr<kit::Button>> buttons;
    for (const auto& view : composer.formBoardScroll()->subviews()) {
      if (auto button = std::dynamic_pointer_cast<kit::Button>(view)) buttons.push_back(button);
    }
    if (index >= buttons.size()) return false;
    composer.formBoardScroll()->scrollRectToVisible(buttons[index]->frame(), false);
    if (index > 0 && !app.tap(*buttons[index])) return false;
    const std::string frame = composer.formBoardArr().at(index)->basemap1();
    if (frame.rfind(browsed_.baseUrl(), 0) != 0) return false;
    // The server draws each frame the first time it is asked for, which takes a while when busy.
    return app.runUntil(
        [&] {
          auto shown = kit::ImageCache::shared().imageFromMemory(frame);
          return shown && composer.bringPosterView()->image() == shown;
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
  for (std::size_t i = 0; i < count; ++i) {
    const auto& record = *composer->formBoardArr()[i];
    SCOPED_TRACE(record.uuid() + " " + record.title());
    ASSERT_TRUE(pick(*composer, i));
    struct Text {
      const char* name;
      std::shared_ptr<kit::View> view;
    };
    std::vector<Text> texts = {{"caption", composer->taiciTextView()}};
    if (composer->addressBtn() && composer->addressBtn()->superview())
      texts.push_back({"place", composer->addressBtn()});
    if (composer->shijianBtn() && composer->shijianBtn()->superview())
      texts.push_back({"date", composer->shijianBtn()});
    ASSERT_EQ(texts.size(), 3u);
    for (const auto& text : texts) {
      SCOPED_TRACE(text.name);
      ASSERT_TRUE(text.view);
      EXPECT_GE(inkContrast(*composer->contentView(), *text.view), kReadable);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ScreenWidths, SampleTemplatesTest,
                         ::testing::Values(kit::Size{320, 568}, kit::Size{375, 667}, kit::Size{414, 736}),
                         [](const ::testing::TestParamInfo<kit::Size>& info) {
                           return "w" + std::to_string(static_cast<int>(info.param.width));
                         });

}  // namespace
