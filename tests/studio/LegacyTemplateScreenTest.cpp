/*
 * Drives the older template composer screen from its opening by identifier to the share screen it
 * ends on. Most cases go through a fixture that pushes the screen onto the navigation stack, then
 * waits for its page, which is there only after the movie reply and the template reply have both
 * come in. One case needs no server: it hands template records straight to a page view and checks
 * the frames and subviews that result. Both kinds share a helper that builds a full record, so a
 * case names only the keys it varies.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ComposerTestSupport.h"
#include "camera/VIRChangeUserImageView.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Window.h"
#include "studio/AddressSearchViewController.h"
#include "studio/CommonMainFuctionViewController.h"
#include "studio/CompositionUploader.h"
#include "studio/MainFuctionPhotoEditView.h"
#include "studio/N5NVerticalTextView.h"
#include "ui/share/ShareScenes.h"
#include "ui/share/ShareViewController.h"
#include "ui/sheets/ChooseBirtherdayView.h"

namespace studiotest {
namespace {

class LegacyTemplateScreenTest : public ComposerTest {
 protected:
  // The share scenes go into the "Main" storyboard so that saving can land on the share screen.
  // The album is emptied because the saving test expects exactly one photo in it.
  void SetUp() override {
    ComposerTest::SetUp();
    registerShareScenes(*kit::Storyboard::storyboardWithName("Main"));
    kit::PhotoAlbum::reset();
  }

  // Pushes the screen and moves the clock 0.4 s on before reading the top of the stack. The result
  // is null if another kind of screen is on top, so callers assert it or go on to use it at once.
  std::shared_ptr<CommonMainFuctionViewController> openLegacy(std::optional<kit::Value> query) {
    WJUtility::sharedInstance()->pushControllerWithIdentifier(CommonMainFuctionViewController::kIdentifier, std::move(query));
    app.advance(0.4);
    return std::dynamic_pointer_cast<CommonMainFuctionViewController>(navigation->topViewController());
  }

  // Returns false if no page has been built within 15 seconds, which is also how a failed movie or
  // template request shows up.
  bool waitForPage(const CommonMainFuctionViewController& screen) {
    return app.runUntil([&] { return screen.photoeditView() != nullptr; }, std::chrono::seconds(15));
  }
};

// A template record with every box key; `changes` overrides some.
kit::Value record(const kit::Value& changes) {
  // Numbers are strings, in the units of a 1242-wide template. The page scales them by 375 / 1242,
  // so 621 becomes 187.5 points.
  kit::Value r = {{"basemap1", ""},        {"isstills", "1"},       {"stillsx", "621"},       {"stillsy", "621"},
                  {"stillswidth", "1242"}, {"stillsheight", "300"}, {"stillsorder", "1"},     {"isphotograph", "1"},
                  {"photographx", "0"},    {"photography", "0"},    {"photographwidth", "621"}, {"photographheight", "621"},
                  {"photographorder", "2"}, {"islines", "1"},       {"linesx", "124.2"},      {"linesy", "248.4"},
                  {"linesdirection", "0"}, {"linesword", "台词"},    {"linesfontsize", "40"},  {"linesfontcolor", "#ffffff"},
                  {"linesorder", "3"},     {"issite", "1"},         {"sitex", "0"},           {"sitey", "1242"},
                  {"sitedirection", "0"},  {"sitefontcolor", "#666666"}, {"sitefontsize", "28"}, {"siteorder", "4"},
                  {"istime", "1"},         {"timex", "621"},        {"timey", "1242"},        {"timedirection", "1"},
                  {"timefontcolor", "#666666"}, {"timefontsize", "28"}, {"timeorder", "5"}, {"isreview", "1"},
                  {"reviewx", "0"},        {"reviewy", "0"},        {"reviewdirection", "0"}, {"revieworder", "好看"},
                  {"reviewfontcolor", "#333333"}, {"reviewfontsize", "32"}};
  for (const auto& [key, value] : changes.items()) r[key] = value;
  return r;
}

std::size_t captions(const MainFuctionPhotoEditView& page) {
  std::size_t count = 0;
  // Adds one for each direct subview with the caption tag, so a stale caption left beside a new
  // one gives 2.
  for (const auto& sub : page.subviews()) count += sub->tag() == MainFuctionPhotoEditView::kCaptionTag;
  return count;
}

TEST_F(LegacyTemplateScreenTest, AsksForTheMovieThenTheTemplatesAndLaysTheFirstOut) {
  auto screen = openLegacy(kit::Value{{"key", "1001"}});
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->navTitleLabel()->text(), "1001");
  ASSERT_TRUE(waitForPage(*screen));
  const auto requests = server().requests();
  std::vector<std::string> paths;
  // Keeps just the two calls of interest, in order of arrival, so other requests the app makes
  // don't disturb the comparison.
  for (const auto& r : requests)
    if (r.path == "/movie/getTLibraryTemplate" || r.path == "/set/templateGeneral") paths.push_back(r.path);
  ASSERT_EQ(paths, (std::vector<std::string>{"/movie/getTLibraryTemplate", "/set/templateGeneral"}));
  EXPECT_EQ(server().requests("/movie/getTLibraryTemplate").front().param("movieid"), "1001");
  ASSERT_TRUE(screen->commonMainFuctionModel());
  EXPECT_EQ(screen->commonMainFuctionModel()->name(), "长夜将尽");
  EXPECT_FALSE(screen->formBoardArr().empty());
  EXPECT_EQ(screen->photoeditView()->tempDic(), screen->formBoardArr().front());
}

TEST_F(LegacyTemplateScreenTest, WithoutAKeyItAsksForTheNullMovie) {
  auto screen = openLegacy(std::nullopt);
  EXPECT_EQ(screen->navTitleLabel()->text(), "");
  auto request = server().waitForRequest("/movie/getTLibraryTemplate", std::chrono::seconds(5));
  ASSERT_TRUE(request);
  // A missing key goes out as the literal text "(null)", not as an empty or absent parameter.
  EXPECT_EQ(request->param("movieid"), "(null)");
}

TEST_F(LegacyTemplateScreenTest, EmptyListsBuildNothingAndSaveDoesNothing) {
  // The replies must be in place before the screen opens, as opening it sends the movie request.
  server().setReply("/movie/getTLibraryTemplate", {{"code", "0"}, {"data", nlohmann::json::array()}});
  server().setReply("/set/templateGeneral", {{"code", "0"}, {"allRecord", nlohmann::json::array()}});
  auto screen = openLegacy(kit::Value{{"key", "1001"}});
  // The template request goes out from the movie reply's completion, on the main queue.
  ASSERT_TRUE(app.runUntil([&] { return !server().requests("/set/templateGeneral").empty(); }, std::chrono::seconds(5)));
  // The condition never holds, so this runs the app for the full 300 ms. That gives the empty
  // template reply time to be handled before the checks that nothing was built.
  app.runUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(screen->commonMainFuctionModel(), nullptr);
  EXPECT_EQ(screen->photoeditView(), nullptr);
  EXPECT_TRUE(screen->formBoardScroll()->subviews().empty());
  screen->rightAction(nullptr);
  app.advance(0.5);
  EXPECT_EQ(navigation->topViewController(), screen);
}

TEST(LegacyTemplatePage, ScaleSwitchesAndBoxes) {
  testsupport::App app;
  auto page = MainFuctionPhotoEditView::viewFromNib();
  ASSERT_DOUBLE_EQ(MainFuctionPhotoEditView::scale(), 375.0 / 1242);
  page->setDataDic(record({}));
  // Template numbers are single precision.
  const kit::Rect still = page->juzhaoImageView()->frame();
  EXPECT_EQ(still.origin, kit::Point(187.5, 187.5));
  EXPECT_DOUBLE_EQ(still.width(), 375);
  // 300 * 375 / 1242 is about 90.58, which single precision can't hold exactly, hence the
  // tolerance.
  EXPECT_NEAR(still.height(), 300 * 375.0 / 1242, 1e-4);
  EXPECT_EQ(page->juzhaoImageView()->superview(), page);
  // The date is vertical (direction 1): 50 by 100; the place horizontal: 200 by 50.
  EXPECT_EQ(page->shijianBtn()->frame().size, kit::Size(50, 100));
  EXPECT_EQ(page->addressBtn()->frame().size, kit::Size(200, 50));
  EXPECT_EQ(page->yingpingLabel()->text(), "好看");

  struct Switch {
    const char* value;
    bool shown;
  };
  // "01" counts as on, so the switch is read as a number and not compared as text; "2" and the
  // empty string are off.
  for (const Switch& s : {Switch{"1", true}, Switch{"2", false}, Switch{"", false}, Switch{"01", true}}) {
    // The same page is laid out again each time, so turning a switch off must also take away the
    // view an earlier record added.
    page->setDataDic(record({{"isstills", s.value}, {"isreview", s.value}}));
    EXPECT_EQ(page->juzhao(), s.shown) << s.value;
    EXPECT_EQ(page->juzhaoImageView()->superview() != nullptr, s.shown) << s.value;
    EXPECT_EQ(page->yingpingLabel()->superview() != nullptr, s.shown) << s.value;
  }

  // Captions: vertical 50 x 100, horizontal 100 x 50; one at a time, none when switched off.
  struct Caption {
    const char* islines;
    const char* direction;
    std::size_t count;
    bool vertical;
  };
  // The order matters: vertical, horizontal and vertical again check that each kind replaces the
  // other, and the last record must remove the caption altogether.
  for (const Caption& c : {Caption{"1", "1", 1, true}, Caption{"1", "0", 1, false}, Caption{"1", "1", 1, true},
                           Caption{"0", "1", 0, false}}) {
    page->setDataDic(record({{"islines", c.islines}, {"linesdirection", c.direction}}));
    ASSERT_EQ(captions(*page), c.count);
    if (!c.count) continue;
    auto caption = page->viewWithTag(MainFuctionPhotoEditView::kCaptionTag);
    // 124.2 and 248.4 scale to 37.5 and 75; the direction only swaps width and height.
    EXPECT_EQ(caption->frame(), kit::Rect(37.5, 75, c.vertical ? 50 : 100, c.vertical ? 100 : 50));
    if (c.vertical) {
      auto vertical = std::dynamic_pointer_cast<N5NVerticalTextView>(caption);
      ASSERT_TRUE(vertical);
      EXPECT_EQ(vertical->text(), "台词");
    } else {
      ASSERT_TRUE(std::dynamic_pointer_cast<kit::TextView>(caption));
    }
  }
  // A record that lacks box keys lays out at the origin instead of failing.
  page->setDataDic(kit::Value{{"isstills", "1"}});
  EXPECT_EQ(page->juzhaoImageView()->frame(), kit::Rect(0, 0, 0, 0));
}

TEST_F(LegacyTemplateScreenTest, PageTapsOpenPlaceSearchDateSheetAndPhotoSheet) {
  auto screen = openLegacy(kit::Value{{"key", "1001"}});
  ASSERT_TRUE(waitForPage(*screen));
  auto page = screen->photoeditView();
  // Lays out a known record, so the buttons tapped below don't depend on the server's first
  // template.
  page->setDataDic(record({{"linesdirection", "1"}}));

  page->shijianBtn()->sendActionsForControlEvents(kit::ControlEvents::TouchUpInside);
  bool sheet = false;
  for (const auto& sub : page->subviews()) sheet = sheet || std::dynamic_pointer_cast<ChooseBirtherdayView>(sub);
  EXPECT_TRUE(sheet);

  page->paizhaoBtn()->sendActionsForControlEvents(kit::ControlEvents::TouchUpInside);
  bool photoSheet = false;
  // The photo sheet is looked for in the navigation controller's view, whereas the date sheet
  // above is a subview of the page.
  for (const auto& sub : navigation->view()->subviews())
    photoSheet = photoSheet || std::dynamic_pointer_cast<VIRChangeUserImageView>(sub);
  EXPECT_TRUE(photoSheet);

  // The place comes last because it pushes another screen over this one.
  page->addressBtn()->sendActionsForControlEvents(kit::ControlEvents::TouchUpInside);
  app.advance(0.5);
  auto search = std::dynamic_pointer_cast<AddressSearchViewController>(navigation->topViewController());
  ASSERT_TRUE(search);
}

TEST_F(LegacyTemplateScreenTest, SavesToTheAlbumUploadsAsTypeZeroAndShares) {
  auto& defaults = kit::UserDefaults::standard();
  // The user id set here is the one expected in the upload's "id" parameter.
  defaults.setBool("isLogin", true);
  defaults.setString("userid", "7");
  defaults.removeObjectForKey("uploadError");
  auto screen = openLegacy(kit::Value{{"key", "1001"}});
  ASSERT_TRUE(waitForPage(*screen));
  // Swipes stay within the templates.
  screen->handleSwipes(kit::SwipeDirection::Right);
  EXPECT_EQ(screen->currentPage(), 0);
  // Two swipes more than there are templates: with 3 of them, 5 swipes must still stop at index 2.
  for (std::size_t i = 0; i < screen->formBoardArr().size() + 2; ++i) screen->handleSwipes(kit::SwipeDirection::Left);
  EXPECT_EQ(screen->currentPage(), static_cast<std::int32_t>(screen->formBoardArr().size()) - 1);

  ASSERT_TRUE(app.tapButton("保存"));
  ASSERT_TRUE(app.runUntil([&] { return std::dynamic_pointer_cast<ShareViewController>(navigation->topViewController()) != nullptr; },
                           std::chrono::seconds(10)));
  EXPECT_EQ(kit::PhotoAlbum::savedPhotos().size(), 1u);
  // Waited for separately, since the share screen may show before the upload reaches the server.
  auto upload = server().waitForRequest("/movie/uploadTemplatePic", std::chrono::seconds(10));
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->param("type"), "0");
  EXPECT_EQ(upload->param("movieid"), "1001");
  EXPECT_EQ(upload->param("id"), "7");
  // The uploader is shared across tests, so it gets up to 10 seconds to finish before this one
  // ends.
  app.runUntil([] { return !CompositionUploader::shared().isBusy(); }, std::chrono::seconds(10));
}

}  // namespace
}  // namespace studiotest
