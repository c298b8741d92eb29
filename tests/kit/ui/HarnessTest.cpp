// The screen test harness itself: what it sets up and puts back, and its input helpers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Paths.h"
#include "kit/graphics/Font.h"
#include "kit/net/HttpEngine.h"
#include "kit/net/ImageCache.h"
#include "Harness.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

namespace {

TEST(HarnessTest, AppSetsUpAHomeAClockAndAScreenAndPutsThemBack) {
  // getenv returns a pointer into the environment, which can go stale once the variable is
  // changed, so the value is copied before the App exists. Unset and empty both become "", and the
  // last check treats them alike.
  const char* before = std::getenv("FILMFRAME_HOME");
  const std::string previous = before ? before : "";
  // Declared outside the block because the path is still needed after the App has gone, to see
  // that the directory went with it.
  std::filesystem::path home;
  {
    // The App lives exactly as long as this block: what it sets up is checked inside, and what its
    // destructor puts back is checked after the closing brace.
    testsupport::App app({.screenSize = {320, 568}, .screenScale = 3});
    home = app.home();
    EXPECT_TRUE(std::filesystem::is_directory(home));
    EXPECT_EQ(kit::Paths::home(), home);
    EXPECT_TRUE(kit::Paths::caches().string().starts_with(home.string()));
    ASSERT_TRUE(app.clock());
    EXPECT_TRUE(kit::Clock::current()->isManual());
    EXPECT_EQ(app.window()->bounds(), kit::Rect(0, 0, 320, 568));
    EXPECT_TRUE(app.window()->isKeyWindow());
    auto shot = app.screenshot();
    ASSERT_TRUE(shot);
    // The picture is measured in pixels, which are points times the scale: 320 * 3 = 960 and 568 *
    // 3 = 1704.
    EXPECT_EQ(shot->pixelWidth(), 960);
    EXPECT_EQ(shot->pixelHeight(), 1704);
  }
  EXPECT_FALSE(std::filesystem::exists(home));
  EXPECT_FALSE(kit::Clock::current()->isManual());
  EXPECT_EQ(kit::Screen::main().bounds(), kit::Rect(0, 0, 375, 667));
  const char* after = std::getenv("FILMFRAME_HOME");
  EXPECT_EQ(after ? after : "", previous);
}

TEST(HarnessTest, TheSampleServerCanBeTheApiBase) {
  const char* before = std::getenv("FILMFRAME_API_BASE");
  const std::string previous = before ? before : "";
  {
    // The variable has to name the sample server only while this App lives; the block's end must
    // bring the earlier value back.
    testsupport::App app({.useSampleServer = true});
    const char* base = std::getenv("FILMFRAME_API_BASE");
    ASSERT_TRUE(base);
    EXPECT_EQ(std::string(base), testsupport::sampleServer().baseUrl());
    EXPECT_TRUE(testsupport::sampleServer().running());
  }
  const char* after = std::getenv("FILMFRAME_API_BASE");
  EXPECT_EQ(after ? after : "", previous);
}

TEST(HarnessTest, AnAppEndingWithAPictureOnItsWayLeavesNothingBehind) {
  auto& server = testsupport::sampleServer();
  server.clearFaults();
  // Half a second of delay keeps the download in flight while the first App is torn down.
  server.setFault("/pic/late.jpg", filmframe::server::Fault{.delay = std::chrono::milliseconds(500)});
  const std::string url = server.baseUrl() + "/pic/late.jpg?w=64&h=64";
  // The callback shares ownership of the counter, because it may be held longer than the block
  // that registers it.
  auto answers = std::make_shared<std::atomic<int>>(0);
  {
    testsupport::App app({.useSampleServer = true});
    kit::ImageCache::shared().load(url, [answers](const kit::ImageLoadResult&) { ++*answers; },
                                   kit::DispatchQueue::main());
    // The server has the request and holds its answer back.
    ASSERT_TRUE(app.runUntil([&] { return server.requests("/pic/late.jpg").size() == 1; }));
  }
  // The engine is shared and outlives the App, so a request still pending here would carry over
  // into the next one.
  EXPECT_EQ(kit::HttpEngine::shared().pendingCount(), 0u);

  // A second App gives a late answer somewhere to land. The condition it then waits on never
  // holds, so it runs for the full 1000 ms, twice the server's delay.
  testsupport::App next({.useSampleServer = true});
  // Well past the moment the server answers: nothing of the first app lands in this one.
  next.runUntil([] { return false; }, std::chrono::milliseconds(1000));
  EXPECT_EQ(*answers, 0);
  EXPECT_FALSE(std::filesystem::exists(kit::ImageCache::shared().diskPathForUrl(url)));
  // Nor is the cache left waiting for the ended download: asking again brings the picture.
  server.clearFaults();
  std::optional<kit::ImageLoadResult> got;
  kit::ImageCache::shared().load(url, [&](const kit::ImageLoadResult& r) { got = r; }, kit::DispatchQueue::main());
  ASSERT_TRUE(next.runUntil([&] { return got.has_value(); }));
  EXPECT_TRUE(got->image);
}

class HarnessInputTest : public testsupport::ScreenTest {};

TEST_F(HarnessInputTest, TapsTypesAndFindsTheTopScreen) {
  auto screen = std::make_shared<kit::ViewController>();
  auto nav = std::make_shared<kit::NavigationController>(screen);
  app.setRoot(nav);
  auto field = std::make_shared<kit::TextField>(kit::Rect(20, 100, 300, 40));
  screen->view()->addSubview(field);
  auto go = kit::Button::buttonWithType(kit::ButtonType::System);
  go->setTitle("搜索");
  go->setFrame(kit::Rect(20, 200, 100, 44));
  auto hidden = kit::Button::buttonWithType(kit::ButtonType::System);
  // The same title as the visible button, so that a search by title has to tell the two apart by
  // visibility.
  hidden->setTitle("搜索");
  hidden->setHidden(true);
  screen->view()->addSubview(go);
  screen->view()->addSubview(hidden);
  int searches = 0;
  go->addTarget([&](kit::Control&) { ++searches; }, kit::ControlEvents::TouchUpInside);

  // The tap gives the field focus, and the typed text goes to whatever has focus.
  EXPECT_TRUE(app.tap(*field));
  app.type("星际");
  EXPECT_EQ(field->text(), "星际");
  EXPECT_EQ(app.findButton("搜索"), go);  // the hidden one does not count
  EXPECT_TRUE(app.tapButton("搜索"));
  EXPECT_EQ(searches, 1);
  EXPECT_FALSE(app.tap(*hidden));

  auto detail = std::make_shared<kit::ViewController>();
  nav->pushViewController(detail, true);
  // The push is animated, so the clock is moved on by one whole transition before the top screen
  // is read.
  app.advance(kit::NavigationController::kTransitionDuration);
  EXPECT_EQ(app.topViewController(), detail);
  EXPECT_EQ(app.navigationStack().size(), 2u);
  auto modal = std::make_shared<kit::ViewController>();
  detail->presentViewController(modal, false);
  EXPECT_EQ(app.topViewController(), modal);
  // The modal screen on top is a plain controller outside any navigation controller, so there is
  // no stack to report, although the one below still holds two screens.
  EXPECT_TRUE(app.navigationStack().empty());
}

}  // namespace

// A test's allowance leaves out one finding, as a script's `check allow` does: only its kind, its
// text and its screen together; a call it cannot honour says so and allows nothing.
TEST_F(HarnessInputTest, AnAllowanceLeavesOutOnlyTheFindingItNames) {
  auto screen = std::make_shared<kit::ViewController>();
  app.setRoot(std::make_shared<kit::NavigationController>(screen));
  screen->view()->setBackgroundColor(kit::Color::white());
  // Both labels share one font and colour, so their findings differ only in the text.
  for (const auto& [text, y] : {std::pair{"淡字", 100.0}, std::pair{"浅字", 200.0}}) {
    auto pale = std::make_shared<kit::Label>(kit::Rect(20, y, 200, 30));
    pale->setFont(kit::Font::systemFont(17));
    pale->setTextColor(kit::Color::fromHex("dddddd"));
    pale->setText(text);
    screen->view()->addSubview(pale);
  }
  app.advance(1);
  // Checks the screen afresh on each call, so the result reflects the allowances made so far.
  // Findings of other kinds are dropped and cannot disturb the comparisons.
  const auto pale = [&] {
    std::vector<std::string> names;
    for (const auto& finding : app.check()) {
      if (finding.kind == kit::ScreenFinding::Kind::LowContrast) names.push_back(finding.name);
    }
    return names;
  };
  ASSERT_EQ(pale(), (std::vector<std::string>{"淡字", "浅字"}));

  struct Case {
    const char* what;
    const char* kind;
    const char* text;
    const char* screen;
    const char* reason;
    bool taken;
  };
  // The first four rows lack something an allowance needs, so allow() returns false. The last
  // three are well formed and return true, but match no finding. "淡" is only the start of "淡字",
  // which shows that the text must match as a whole.
  const Case refused[] = {
      {"an unknown kind", "faint", "淡字", "ViewController", "designed so", false},
      {"no text", "low contrast", "", "ViewController", "designed so", false},
      {"no screen", "low contrast", "淡字", "", "designed so", false},
      {"no reason", "low contrast", "淡字", "ViewController", "", false},
      {"another kind", "clipped text", "淡字", "ViewController", "designed so", true},
      {"another screen", "low contrast", "淡字", "OtherViewController", "designed so", true},
      {"another text", "low contrast", "淡", "ViewController", "designed so", true},
  };
  // The allowances pile up in one App, so both findings must survive after every row, including
  // the rows that were accepted.
  for (const auto& c : refused) {
    EXPECT_EQ(app.allow(c.kind, c.text, c.screen, c.reason), c.taken) << c.what;
    EXPECT_EQ(pale(), (std::vector<std::string>{"淡字", "浅字"})) << c.what;
  }
  // The kind may also be written with a hyphen; the table above uses a space.
  EXPECT_TRUE(app.allow("low-contrast", "淡字", "ViewController", "the page is designed pale"));
  EXPECT_EQ(pale(), std::vector<std::string>{"浅字"});
}
