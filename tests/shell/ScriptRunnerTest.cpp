/*
 * Runs short scripts of commands such as tap, type, swipe, check and expect against a demo window,
 * then compares the result, its message and what the window shows. Tests call run(), or build a
 * ScriptRunner themselves when they replace part of its environment, such as the wait or back
 * handler. Time is read from a manual clock, and scheduled tasks go through the main run loop. The
 * run loop, animator, keyboard and notification center are shared by the whole process, so the
 * fixture resets them before and after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include <unistd.h>

#include "kit/foundation/Clock.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Animator.h"
#include "kit/ui/Button.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Responder.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/SwipeGestureRecognizer.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"
#include "shell/DemoScreen.h"
#include "shell/ScriptRunner.h"

namespace shell {
namespace {

using kit::Rect;

// Two empty controllers that differ in type alone. Scripts name a screen by its class, as in
// "expect-screen DetailScreen", so renaming either one breaks the script strings and expected
// messages below.
class HomeScreen : public kit::ViewController {};
class DetailScreen : public kit::ViewController {};

// The demo tree in the key window, on a manual clock.
class ScriptRunnerTest : public ::testing::Test {
 protected:
  // The manual clock goes in and the shared objects are cleared before the demo is created, so the
  // demo starts on that clock with nothing left over from an earlier test.
  void SetUp() override {
    clock = std::make_shared<kit::ManualClock>();
    kit::Clock::setCurrent(clock);
    start = clock->now();
    kit::RunLoop::main().reset();
    kit::Animator::shared().reset();
    kit::Keyboard::shared().reset();
    kit::NotificationCenter::defaultCenter().reset();
    kit::Screen::main().reset();
    demo = DemoScreen::create(Rect(0, 0, 375, 667));
    demo->window()->makeKeyAndVisible();
  }
  // Focus is given up while the demo's views still exist, and the demo goes before the run loop
  // and animator are reset, so anything it leaves there is cleared too. One test calls this and
  // SetUp() between its cases, so the pair must work repeatedly within a test.
  void TearDown() override {
    if (auto first = kit::Responder::firstResponder()) first->resignFirstResponder();
    kit::StatusOverlay::reset();
    demo.reset();
    kit::RunLoop::main().reset();
    kit::Animator::shared().reset();
    kit::Keyboard::shared().reset();
    kit::NotificationCenter::defaultCenter().reset();
    kit::Clock::setCurrent(nullptr);
  }

  // The closures hold the demo weakly, so a runner does not keep it alive. Once the demo is gone
  // the window closure returns null, which the last test relies on.
  ScriptRunner::Environment environment() {
    ScriptRunner::Environment env;
    std::weak_ptr<DemoScreen> weak = demo;
    env.window = [weak] {
      auto d = weak.lock();
      return d ? d->window() : nullptr;
    };
    env.screenshot = [weak](const std::string& path) {
      auto d = weak.lock();
      // False when the demo is gone or the file cannot be written. At scale 1 a point is a pixel,
      // so the 375-point window gives a picture 375 pixels wide.
      return d && kit::renderToImage(*d->window(), 1)->writePNG(path);
    };
    return env;
  }

  // Every call makes a new runner, so allowances given to `check` in one script do not reach the
  // next. The demo, the clock and the text in `out` do carry over.
  ScriptRunner::Result run(const std::string& script) {
    ScriptRunner runner(environment(), out);
    return runner.run(std::string_view(script));
  }

  // Seconds on the manual clock since SetUp(), not real time.
  double secondsPassed() const {
    return std::chrono::duration<double>(clock->now() - start).count();
  }

  std::shared_ptr<kit::ManualClock> clock;
  kit::Clock::TimePoint start{};
  std::shared_ptr<DemoScreen> demo;
  // Collects the output of all runs in a test; clear it with out.str("") before comparing the
  // output of a single run.
  std::ostringstream out;
};

TEST_F(ScriptRunnerTest, TapsByTextTagAndPointThenChecksWhatShows) {
  // The four steps name their target by text, tag, point and percentage. They alternate between
  // left and right, so each has to change the status text and cannot pass on what the step before
  // it left.
  auto result = run("tap \"左边\"\nexpect \"你点了左边的按钮\"");
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(demo->statusLabel()->text(), DemoScreen::kStatusLeft);

  result = run("tap #" + std::to_string(DemoScreen::kRightButtonTag) + "\nexpect \"右边的按钮\"");
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(demo->statusLabel()->text(), DemoScreen::kStatusRight);

  const Rect left = demo->leftButton()->frame();
  result = run("tap " + std::to_string(left.midX()) + "," + std::to_string(left.midY()));
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(demo->statusLabel()->text(), DemoScreen::kStatusLeft);

  const Rect right = demo->rightButton()->frame();
  // Percentages are of the 375 x 667 window, so dividing by 3.75 and 6.67 converts points: x =
  // 187.5 becomes 50%.
  result = run("tap " + std::to_string(right.midX() / 3.75) + "%," + std::to_string(right.midY() / 6.67) + "%");
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(demo->statusLabel()->text(), DemoScreen::kStatusRight);
}

TEST_F(ScriptRunnerTest, TwoTapsInARowAreTwoSingleTaps) {
  int taps = 0;
  // The second tap follows at once in the same script; merging the two into a double tap would
  // leave the count short of 2.
  demo->leftButton()->addTarget([&](kit::Control&) { ++taps; }, kit::ControlEvents::TouchUpInside);
  EXPECT_TRUE(run("tap \"左边\"\ntap \"左边\"").ok);
  EXPECT_EQ(taps, 2);
}

TEST_F(ScriptRunnerTest, OnlyVisibleTouchableViewsMatch) {
  // insetBy with negative values grows the frame by 4 points on each side. The cover is opaque and
  // added last, so it lies over the button without hiding or changing it.
  const auto coverLeftButton = [](DemoScreen& d) {
    auto cover = kit::View::create(d.leftButton()->frame().insetBy(-4, -4));
    cover->setBackgroundColor(kit::Color::white());
    d.window()->addSubview(cover);
  };
  struct Case {
    const char* name;
    std::function<void(DemoScreen&)> change;
    const char* script;
    const char* message;
  };
  // Each message is compared whole: the line number, the line as written, then the reason. The tag
  // 102 belongs to the left button, and x = 400 is off the screen because the window is 375 wide.
  const Case cases[] = {
      {"hidden", [](DemoScreen& d) { d.leftButton()->setHidden(true); }, "tap \"左边\"",
       "line 1: tap \"左边\": no visible view shows \"左边\""},
      {"transparent parent", [](DemoScreen& d) { d.leftButton()->setAlpha(0); }, "tap #102",
       "line 1: tap #102: no visible view has the tag 102"},
      {"covered", coverLeftButton, "tap \"左边\"", "line 1: tap \"左边\": no visible view shows \"左边\""},
      // By its tag too: a field under the keyboard is not tapped through a key.
      {"covered, asked for by its tag", coverLeftButton, "tap #102",
       "line 1: tap #102: no visible view has the tag 102"},
      // The list clips its rows: the last one is scrolled out of sight.
      {"clipped", [](DemoScreen&) {}, "tap \"第 30 行 · Row 30\"",
       "line 1: tap \"第 30 行 · Row 30\": no visible view shows \"第 30 行 · Row 30\""},
      {"off screen", [](DemoScreen&) {}, "tap 400,10", "line 1: tap 400,10: the point 400,10 is off the screen"},
      // A message left under the screen it belongs to says nothing to a person.
      {"text under an opaque view added after it",
       [](DemoScreen& d) {
         // The cover becomes a child of the window, so the label's bounds are first converted to
         // window coordinates, which is what the nullptr target stands for.
         const auto& status = *d.statusLabel();
         auto cover = kit::View::create(status.convertRect(status.bounds(), nullptr).insetBy(-4, -4));
         cover->setBackgroundColor(kit::Color::white());
         d.window()->addSubview(cover);
       },
       "expect \"轻点下面的按钮\"", "line 1: expect \"轻点下面的按钮\": \"轻点下面的按钮\" is not on screen after 3 seconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh demo, or a button hidden or covered by the case before would make
    // this one fail for the wrong reason.
    TearDown();
    SetUp();
    c.change(*demo);
    const auto result = run(c.script);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.line, 1);
    EXPECT_EQ(result.message, c.message);
    // The idle text shows that no touch reached a button, not merely that the runner reported an
    // error.
    EXPECT_EQ(demo->statusLabel()->text(), DemoScreen::kStatusIdle);
  }
}

TEST_F(ScriptRunnerTest, ATapGoesToThePartOfAViewItsListLeavesInSight) {
  // Most of the button lies above the list's top, cut away by the list; a person taps the strip
  // that shows.
  auto button = std::make_shared<kit::Button>(Rect(20, -35, 120, 40));
  // In the list's coordinates the button runs from y = -35 to 5, so 5 of its 40 points show. Its
  // centre, at -15, is cut away, and a tap aimed there would miss.
  button->setTitle("半露");
  int taps = 0;
  button->addTarget([&](kit::Control&) { ++taps; }, kit::ControlEvents::TouchUpInside);
  demo->list()->addSubview(button);
  const auto result = run("tap \"半露\"");
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(taps, 1);
}

TEST_F(ScriptRunnerTest, ALabelInsideSomethingTouchableCanBeTapped) {
  // The first row's label does not take touches itself; the touch lands on the list around it.
  const auto result = run("tap \"第 1 行 · Row 1\"");
  EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(ScriptRunnerTest, TypesIntoTheFocusedField) {
  // Nothing has focus yet, so typing has to fail with advice instead of losing the text silently.
  auto result = run("type \"hello\"");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "line 1: type \"hello\": nothing takes typing: tap a text field first");

  // The empty field is found by its placeholder.
  result = run("tap \"在这里输入文字\"\ntype \"hello\"\ntype \" 你好\"\nexpect \"hello 你好\"");
  // The second `type` adds to the first instead of replacing it, and `expect` finds what was typed
  // in the field as it would find a label's text.
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(demo->textField()->text(), "hello 你好");
}

TEST_F(ScriptRunnerTest, ReturnAndBackspaceGoThroughTheKeyboardToTheFocusedField) {
  auto result = run("key return");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "line 1: key return: nothing has the keyboard: tap a text field first");

  int returns = 0;
  // This event is how the field reports the return key, so counting it shows that the key went to
  // the field and arrived once.
  demo->textField()->addTarget([&](kit::Control&) { ++returns; }, kit::ControlEvents::EditingDidEndOnExit);
  // "hello" less two backspaces is "hel"; the expect in between checks this before return ends the
  // editing.
  result = run("tap \"在这里输入文字\"\ntype \"hello\"\nkey backspace\nkey backspace\nexpect \"hel\"\nkey return");
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(demo->textField()->text(), "hel");
  EXPECT_EQ(returns, 1);
}

TEST_F(ScriptRunnerTest, CheckListsEveryFindingAndTakesOnlyTheOnesAScriptAllowsOnTheirScreen) {
  // The untouched demo must give no findings, so that the ones counted further down come from the
  // two buttons added below.
  auto result = run("check");
  ASSERT_TRUE(result.ok) << "the demo as it is built: " << result.message;

  auto nav = std::make_shared<kit::NavigationController>(std::make_shared<HomeScreen>());
  demo->window()->setRootViewController(nav);
  // Both buttons stick out of the 375-wide window. The first ends at 350 + 60 = 410, 35 past the
  // right edge; the second starts at -20, 20 past the left. The messages below quote these
  // numbers.
  for (const auto& [title, frame] : {std::pair{"右外", Rect(350, 10, 60, 30)}, std::pair{"左外", Rect(-20, 10, 60, 30)}}) {
    auto button = std::make_shared<kit::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(kit::Color::black());
    demo->window()->addSubview(button);
  }
  kit::RunLoop::main().drain();
  result = run("check");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message,
            "line 1: check: 2 findings on HomeScreen:\n"
            "  off screen: Button \"右外\" (350,10 60x30): 35 pt past the right edge of the window\n"
            "  off screen: Button \"左外\" (-20,10 60x30): 20 pt past the left edge of the window");

  // An allowance removes the finding it names from the report, but the other one still fails the
  // check.
  result = run("check allow off screen \"右外\" on HomeScreen because it slides in\ncheck");
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find("1 finding on HomeScreen:\n  off screen: Button \"左外\""), std::string::npos)
      << result.message;
  EXPECT_EQ(result.message.find("右外"), std::string::npos) << result.message;

  // Another kind, another text or another screen is another finding.
  result = run("check allow covered \"右外\" on HomeScreen because no\n"
               "check allow off screen \"左\" on HomeScreen because no\n"
               "check allow off screen \"左外\" on DetailScreen because no\ncheck");
  // "左" is just a part of "左外" and does not match it: an allowance must have the kind, the whole
  // text and the screen right. Each of the three lines misses on one of these, so both findings
  // stay.
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find("2 findings"), std::string::npos) << result.message;

  // Notes on unused allowances go to `out`, which must be empty for the exact comparison. Such a
  // note does not fail the script. The script also writes the kind once as "off-screen" and once
  // as "off screen"; both are accepted.
  out.str("");
  result = run("check allow off-screen \"右外\" on HomeScreen because a\n"
               "check allow off screen \"左外\" on HomeScreen because b\n"
               "check allow covered \"无\" on HomeScreen because c\ncheck");
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(out.str(),
            "unused allowance, line 3: check allow covered \"无\" on HomeScreen: matched no finding of the checks on "
            "HomeScreen (the screen may have been mended, or its text changed; the line can go)\n");
  // An allowance for a screen no check looked at says so: the walk changed, not the screen.
  out.str("");
  result = run("check allow off screen \"右外\" on HomeScreen because a\n"
               "check allow off screen \"左外\" on HomeScreen because b\n"
               "check allow covered \"无\" on SettingsScreen because c\ncheck");
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(out.str(), "unused allowance, line 3: check allow covered \"无\" on SettingsScreen: no check ran while "
                       "SettingsScreen was on top\n");

  // What a screen means does not pass on a later one showing the same text.
  nav->pushViewController(std::make_shared<DetailScreen>(), false);
  // The two buttons hang in the window, not in HomeScreen's view, so they are still there after
  // the push. What changes is the screen on top, and the allowances for HomeScreen stop applying.
  kit::RunLoop::main().drain();
  result = run("check allow off screen \"右外\" on HomeScreen because a\n"
               "check allow off screen \"左外\" on HomeScreen because b\ncheck");
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find("2 findings on DetailScreen"), std::string::npos) << result.message;
}

// A fault that shows for a moment is a fault: `check` looks once, and `check for` looks at every
// frame of its span.
TEST_F(ScriptRunnerTest, CheckLooksOnceAndCheckForWatchesEveryFrame) {
  using namespace std::chrono_literals;
  auto button = std::make_shared<kit::Button>(Rect(350, 10, 60, 30));
  button->setTitle("右外");
  button->setTitleColor(kit::Color::black());
  // Puts the button up `after` from now and takes it away `lasting` later, on the app's clock. The
  // advance(2s) between steps lets both tasks run, so one step's button is gone before the next
  // step starts.
  const auto showFor = [&](kit::Clock::Duration after, kit::Clock::Duration lasting) {
    kit::RunLoop::main().scheduleAfter(after, [&] { demo->window()->addSubview(button); });
    kit::RunLoop::main().scheduleAfter(after + lasting, [&] { button->removeFromSuperview(); });
  };

  // The button is due at once, and the check finds it although the test does not turn the run loop
  // itself.
  showFor(0s, 1s);
  auto result = run("check");
  EXPECT_FALSE(result.ok) << "a finding that goes a second later";
  EXPECT_NE(result.message.find("off screen: Button \"右外\""), std::string::npos) << result.message;
  kit::RunLoop::main().advance(2s);

  // The button shows from 1 to 1.5 seconds, while a plain `check` looks at the start and is done
  // before then.
  showFor(1s, 500ms);
  result = run("check");
  EXPECT_TRUE(result.ok) << "the fault is yet to come: " << result.message;
  kit::RunLoop::main().advance(2s);

  // The same half second as before, now inside a watch of 3 seconds. The message says how long
  // after the start the finding was seen; the test leaves that figure open and compares the text
  // around it.
  showFor(1s, 500ms);
  result = run("check for 3");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message.rfind("line 1: check for 3: after ", 0), 0u) << result.message;
  EXPECT_NE(result.message.find("off screen: Button \"右外\""), std::string::npos) << result.message;
  kit::RunLoop::main().advance(2s);

  // The button comes at 2 seconds, a second after the watch has ended, so a watch must not run on
  // past its span.
  showFor(2s, 500ms);
  result = run("check for 1");
  EXPECT_TRUE(result.ok) << "what comes after the watch ends: " << result.message;
  kit::RunLoop::main().advance(2s);

  // An allowance holds for every frame watched.
  demo->window()->setRootViewController(std::make_shared<kit::NavigationController>(std::make_shared<HomeScreen>()));
  showFor(1s, 500ms);
  result = run("check allow off screen \"右外\" on HomeScreen because it slides in\ncheck for 3");
  EXPECT_TRUE(result.ok) << result.message;
}

// A screen sliding out is where it ends up, beside the window, until the slide ends: a watch looks
// at the screens that have arrived, not at one on its way.
TEST_F(ScriptRunnerTest, CheckForLooksPastAScreenSlidingOut) {
  using namespace std::chrono_literals;
  auto nav = std::make_shared<kit::NavigationController>(std::make_shared<HomeScreen>());
  demo->window()->setRootViewController(nav);
  // The screens alone in the window, without the demo's parts.
  for (const auto& part : std::vector<std::shared_ptr<kit::View>>(demo->window()->subviews())) {
    // The loop walks a copy of the subviews, because removing one changes the window's own list.
    // The navigation controller's view has to stay, as it holds the screens under test.
    if (part != nav->view()) part->removeFromSuperview();
  }
  auto detail = std::make_shared<DetailScreen>();
  nav->pushViewController(detail, false);
  auto button = std::make_shared<kit::Button>(Rect(20, 200, 120, 40));
  button->setTitle("确认修改");
  button->setTitleColor(kit::Color::black());
  detail->view()->addSubview(button);
  kit::RunLoop::main().drain();
  // The pop starts half a second into the two-second watch, so the slide happens under the eyes of
  // `check for`. DetailScreen and its button then move out past the window's edge, which would
  // otherwise count as off screen.
  kit::RunLoop::main().scheduleAfter(500ms, [&] { nav->popViewControllerAnimated(true); });
  const auto result = run("check for 2");
  EXPECT_TRUE(result.ok) << result.message;
  // One controller left proves that the pop did take place; without it the check would have passed
  // with nothing sliding.
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(ScriptRunnerTest, PinchesSpreadAndCloseTwoFingersWhereTheyAreSent) {
  auto& pane = *demo->picturePane();
  // The script's points are in window coordinates, so the pane's bounds are converted before their
  // middle is used as the place to pinch.
  const Rect shown = pane.convertRect(pane.bounds(), nullptr);
  const std::string at = std::to_string(shown.midX()) + "," + std::to_string(shown.midY());
  auto result = run("pinch out " + at);
  EXPECT_TRUE(result.ok) << result.message;
  // Kept for the next step: closing the fingers must bring the scale below this value, whatever it
  // was exactly.
  const double zoomed = pane.zoomScale();
  EXPECT_GT(zoomed, 1.5);

  result = run("pinch in " + at);
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_LT(pane.zoomScale(), zoomed);

  // Away from the picture nothing zooms it.
  const double before = pane.zoomScale();
  // This point is near the bottom of the window, outside the pane. The scale is compared exactly,
  // since a pinch that misses may not change it even slightly.
  result = run("pinch out 50%,95%");
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(pane.zoomScale(), before);
}

TEST_F(ScriptRunnerTest, StopsAtTheFirstFailingLine) {
  const auto result = run("# warm up\ntap \"左边\"\n\nexpect \"没有这句话\"\ntap \"右边\"\n");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.line, 4);
  EXPECT_EQ(result.message, "line 4: expect \"没有这句话\": \"没有这句话\" is not on screen after 3 seconds");
  // The line after the failure did not run.
  EXPECT_EQ(demo->statusLabel()->text(), DemoScreen::kStatusLeft);
}

TEST_F(ScriptRunnerTest, ABadLineStopsTheScriptBeforeAnythingRuns) {
  const auto result = run("tap \"左边\"\nhop\n");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.line, 2);
  EXPECT_EQ(result.message.rfind("line 2: unknown command \"hop\"", 0), 0u) << result.message;
  EXPECT_EQ(demo->statusLabel()->text(), DemoScreen::kStatusIdle);
}

TEST_F(ScriptRunnerTest, ExpectWaitsForTextThatComesLaterButNotForever) {
  // The tasks hold the label weakly, so the one due at 10 seconds, which is still waiting when the
  // test ends, does not keep it alive.
  std::weak_ptr<kit::Label> status = demo->statusLabel();
  kit::RunLoop::main().scheduleAfter(std::chrono::seconds(2), [status] {
    if (auto s = status.lock()) s->setText("加载完成");
  });
  kit::RunLoop::main().scheduleAfter(std::chrono::seconds(10), [status] {
    if (auto s = status.lock()) s->setText("太晚了");
  });
  auto result = run("expect \"加载完成\"");
  EXPECT_TRUE(result.ok) << result.message;
  // The text arrives at 2 seconds and the wait must end soon after it, before the limit of 3
  // seconds.
  const double waited = secondsPassed();
  EXPECT_GE(waited, 2);
  EXPECT_LT(waited, 3);

  result = run("expect \"太晚了\"");
  EXPECT_FALSE(result.ok);
  // The second expect starts where the first ended, a little after 2 seconds, and gives up about 3
  // seconds later, well before the text due at 10. Subtracting `waited` leaves the time of the
  // second wait alone.
  EXPECT_NEAR(secondsPassed() - waited, ScriptRunner::kExpectTimeout, 0.2);
}

TEST_F(ScriptRunnerTest, ExpectSeesTheStatusOverlay) {
  kit::StatusOverlay::showErrorWithStatus("无网络连接");
  kit::RunLoop::main().drain();
  // "无网络" is the beginning of "无网络连接": `expect` is content with a part of the text shown.
  const auto result = run("expect \"无网络\"");
  EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(ScriptRunnerTest, TapWaitsForAViewThatTurnsUpLate) {
  // A button that stays hidden makes the tap fail, as an earlier test shows. Here it comes back
  // after a second, so the tap must keep looking instead of failing at its first look.
  demo->leftButton()->setHidden(true);
  std::weak_ptr<kit::Button> left = demo->leftButton();
  kit::RunLoop::main().scheduleAfter(std::chrono::seconds(1), [left] {
    if (auto b = left.lock()) b->setHidden(false);
  });
  const auto result = run("tap \"左边\"");
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(demo->statusLabel()->text(), DemoScreen::kStatusLeft);
}

// Twenty rows "row 0" … "row 19"; remembers the rows selected.
struct Rows : kit::TableViewDataSource, kit::TableViewDelegate {
  std::vector<std::int64_t> selected;
  std::int64_t numberOfRowsInSection(kit::TableView&, std::int64_t) override { return 20; }
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& table, const kit::IndexPath& path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "row");
    // Set on every call, not just for new cells, because a reused cell still carries the text of
    // the row it showed before.
    cell->textLabel()->setText("row " + std::to_string(path.row));
    return cell;
  }
  void didSelectRowAtIndexPath(kit::TableView&, const kit::IndexPath& path) override { selected.push_back(path.row); }
};

TEST_F(ScriptRunnerTest, ATapOnAListStillGlidingAfterASwipeWaitsForItToRest) {
  // A finger on a gliding list only stops it; the script's tap means the row, as a person's would.
  auto rows = std::make_shared<Rows>();
  // The table fills the window and is added last, so it lies above the demo's own parts and takes
  // both the swipes and the taps.
  auto table = std::make_shared<kit::TableView>(Rect(0, 0, 375, 667));
  table->setDataSource(rows);
  table->setDelegate(rows);
  demo->window()->addSubview(table);
  const auto result = run("swipe up\ntap \"row 19\"");
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_FALSE(table->isDecelerating());
  // Exactly one selection: neither the swipe nor the touch that might stop the list may have
  // picked a row of its own.
  EXPECT_EQ(rows->selected, std::vector<std::int64_t>{19});

  // A tap at a point waits the same: it selects the row under it, not merely stops the list.
  rows->selected.clear();
  // The point is about the middle of the window. Which row lies there depends on how far the list
  // glided, so the test counts the selections and leaves the row open.
  const auto byPoint = run("swipe down\ntap 187,333");
  EXPECT_TRUE(byPoint.ok) << byPoint.message;
  EXPECT_FALSE(table->isDecelerating());
  EXPECT_EQ(rows->selected.size(), 1u);
}

TEST_F(ScriptRunnerTest, ExpectAlsoLooksAtTheKeyWindowWhenDrivingAnother) {
  // This window is empty and is not made key, so the text cannot be found in it; `expect` must
  // look further, to where the overlay shows.
  auto other = std::make_shared<kit::Window>(Rect(0, 0, 375, 667));
  ScriptRunner::Environment env;
  env.window = [other] { return other; };
  ScriptRunner runner(env, out);
  kit::StatusOverlay::showInfoWithStatus("已保存到相册");
  kit::RunLoop::main().drain();
  const auto result = runner.run(std::string_view("expect \"已保存\""));
  EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(ScriptRunnerTest, WaitRunsTheAppClock) {
  int fired = 0;
  // Due at 1.5 seconds: a wait of 1 leaves it pending, and another 0.5 brings it due. The waits of
  // separate scripts add up on one clock, and neither may run short or long enough to change that.
  kit::RunLoop::main().scheduleAfter(std::chrono::milliseconds(1500), [&] { ++fired; });
  EXPECT_TRUE(run("wait 1").ok);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(run("wait 0.5").ok);
  EXPECT_EQ(fired, 1);
}

TEST_F(ScriptRunnerTest, ASwipeFlicksAPagedViewOnAMachineTooBusyToKeepItsSteps) {
  // The guide's pages are 375 wide and the swipe covers 40% of one: only its speed turns the
  // page. Here every step the runner waits for takes ten times as long as it asked.
  auto pages = std::make_shared<kit::ScrollView>(Rect(0, 0, 375, 667));
  pages->setPagingEnabled(true);
  pages->setContentSize({375 * 3, 667});
  demo->window()->addSubview(pages);
  auto env = environment();
  // Replaces the runner's wait, so a step asked to take 0.01 seconds moves the app's clock by 0.1.
  // The speed of the swipe must not be worked out from these stretched steps, or the flick would
  // look too slow to turn a page.
  env.wait = [](double seconds) {
    kit::RunLoop::main().advance(
        std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(seconds * 10)));
  };
  ScriptRunner runner(env, out);
  const auto result = runner.run(std::string_view("swipe left\nwait 2"));
  EXPECT_TRUE(result.ok) << result.message;
  // The swipe covers 40% of 375, which is 150 points and less than half a page, so distance alone
  // would let the view fall back to 0. Exactly 375 means that one page turned and came to rest.
  EXPECT_EQ(pages->contentOffset().x, 375);
}

TEST_F(ScriptRunnerTest, SwipesReachSwipeRecognisers) {
  std::vector<kit::SwipeDirection> seen;
  for (auto direction : {kit::SwipeDirection::Left, kit::SwipeDirection::Right, kit::SwipeDirection::Up,
                         kit::SwipeDirection::Down}) {
    // `direction` is copied because it changes with each turn of the loop, while `seen` is shared
    // by reference so that all four recognisers write to one list.
    auto swipe = std::make_shared<kit::SwipeGestureRecognizer>([&seen, direction](kit::GestureRecognizer& g) {
      if (g.state() == kit::GestureRecognizer::State::Recognized) seen.push_back(direction);
    });
    swipe->setDirection(direction);
    demo->window()->addGestureRecognizer(swipe);
  }
  // Clear the middle of the screen so the stroke starts on the window itself.
  demo->textField()->setHidden(true);
  // The strokes come in another order than the recognisers were added. The list can match only if
  // each stroke set off the recogniser for its own direction, and just once.
  const auto result = run("swipe left\nswipe up\nswipe right\nswipe down");
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(seen, (std::vector<kit::SwipeDirection>{kit::SwipeDirection::Left, kit::SwipeDirection::Up,
                                                    kit::SwipeDirection::Right, kit::SwipeDirection::Down}));
}

TEST_F(ScriptRunnerTest, FollowsScreensAndGoesBack) {
  auto home = std::make_shared<HomeScreen>();
  auto nav = std::make_shared<kit::NavigationController>(home);
  demo->window()->setRootViewController(nav);
  kit::RunLoop::main().drain();

  auto result = run("expect-screen HomeScreen");
  EXPECT_TRUE(result.ok) << result.message;

  // This push is animated and the test does not wait for it; the script has to cope with a screen
  // that is still on its way in.
  nav->pushViewController(std::make_shared<DetailScreen>(), true);
  result = run("expect-screen DetailScreen\nback\nexpect-screen HomeScreen");
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(nav->viewControllers().size(), 1u);

  // A presented screen goes before the stack under it pops.
  nav->pushViewController(std::make_shared<DetailScreen>(), false);
  // Leaves HomeScreen, then DetailScreen, on the stack with a presented screen over both. The
  // first `back` must dismiss the presented one, leaving DetailScreen on top, and the second pops
  // that.
  home->presentViewController(std::make_shared<HomeScreen>(), false);
  result = run("back\nexpect-screen DetailScreen\nback\nexpect-screen HomeScreen");
  EXPECT_TRUE(result.ok) << result.message;

  result = run("expect-screen DetailScreen");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "line 1: expect-screen DetailScreen: the screen on top is HomeScreen, not DetailScreen");

  // The stack is down to its root with nothing presented, so `back` fails with a reason instead of
  // passing without effect.
  result = run("back");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "line 1: back: there is no screen to go back from");
}

TEST_F(ScriptRunnerTest, BackUsesTheHostsHandlerWhenThereIsOne) {
  int backs = 0;
  auto env = environment();
  // The handler takes the place of the runner's own way back. Nothing was pushed or presented
  // here, so the two lines succeed just because the handler is called for each.
  env.back = [&] { ++backs; };
  ScriptRunner runner(env, out);
  EXPECT_TRUE(runner.run(std::string_view("back\nback")).ok);
  EXPECT_EQ(backs, 2);
}

// A line runs once the screen has stopped moving, as a person waits before the next step; what
// never stops (a spinner, a repeating animation) holds nothing up.
TEST_F(ScriptRunnerTest, EachLineWaitsUntilTheScreenIsAtRest) {
  struct Case {
    const char* name;
    std::function<void(kit::NavigationController&, HomeScreen&)> start;
    double atLeast;  // seconds of the app's clock before the line may run
  };
  // The expected times come from the kit's own constants where there are any, so changing a
  // transition's length does not break the test. The repeating animation has 0, as it never ends
  // and must not be waited for.
  const Case cases[] = {
      {"a push", [](kit::NavigationController& nav, HomeScreen&) { nav.pushViewController(std::make_shared<DetailScreen>(), true); },
       kit::NavigationController::kTransitionDuration},
      {"a presentation", [](kit::NavigationController&, HomeScreen& home) { home.presentViewController(std::make_shared<DetailScreen>(), true); },
       kit::ViewController::kPresentationDuration},
      {"a view animation", [](kit::NavigationController&, HomeScreen& home) {
         kit::View::animate(1.5, [&home] { home.view()->setAlpha(0.5); });
       }, 1.5},
      {"a repeating animation", [](kit::NavigationController&, HomeScreen& home) {
         kit::View::animate(0.5, 0, kit::AnimationOptions::Repeat, [&home] { home.view()->setAlpha(0.5); });
       }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto home = std::make_shared<HomeScreen>();
    auto nav = std::make_shared<kit::NavigationController>(home);
    demo->window()->setRootViewController(nav);
    kit::RunLoop::main().drain();
    // A task posted now is run before the line too.
    bool posted = false;
    kit::RunLoop::main().post([&posted] { posted = true; });
    // Read before the movement starts, so the time measured below covers its whole length.
    const auto from = clock->now();
    c.start(*nav, *home);
    // Stays empty unless the handler runs. `movingThen` starts as true for the same reason: a
    // handler that was never called cannot look like a screen at rest.
    std::optional<double> ranAfter;
    bool movingThen = true;
    auto env = environment();
    // The handler serves as a probe: "back" is the script's only line, so the moment it is called
    // is the moment the line was let through. It notes the time and whether anything was still
    // moving or the posted task had not run.
    env.back = [&] {
      ranAfter = std::chrono::duration<double>(clock->now() - from).count();
      movingThen = nav->isTransitioning() || home->isPresentationTransitioning() || kit::Animator::shared().isSettling() || !posted;
    };
    ScriptRunner runner(env, out);
    ASSERT_TRUE(runner.run(std::string_view("back")).ok);
    ASSERT_TRUE(ranAfter);
    EXPECT_GE(*ranAfter, c.atLeast);
    // The upper limit catches a runner that waits too long; for the repeating animation it means
    // the line ran within a second.
    EXPECT_LT(*ranAfter, c.atLeast + 1);
    EXPECT_FALSE(movingThen);
    // Drops animations that are still going, such as the repeating one, so that none lasts beyond
    // its case.
    kit::Animator::shared().reset();
  }
}

TEST_F(ScriptRunnerTest, AStoppingHostEndsTheScriptBeforeItsNextLine) {
  bool stopping = false;
  auto env = environment();
  env.stopped = [&] { return stopping; };
  env.back = [&] { stopping = true; };
  ScriptRunner runner(env, out);
  const auto result = runner.run(std::string_view("back\ntap \"左边\""));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "line 2: tap \"左边\": not run, the app is stopping");
  EXPECT_EQ(demo->statusLabel()->text(), DemoScreen::kStatusIdle);
}

TEST_F(ScriptRunnerTest, ScreenshotWritesAPicture) {
  // The process id in the name keeps test processes running at the same time from writing to one
  // file.
  const auto path = std::filesystem::temp_directory_path() / ("script-shot-" + std::to_string(::getpid()) + ".png");
  auto result = run("screenshot " + path.string());
  EXPECT_TRUE(result.ok) << result.message;
  auto image = kit::Image::fromFile(path.string());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 375);
  std::filesystem::remove(path);

  // The folder does not exist, so writing fails; the closure's false must come out as a failed
  // line that names the path.
  result = run("screenshot /no/such/folder/shot.png");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message,
            "line 1: screenshot /no/such/folder/shot.png: could not write the screenshot to /no/such/folder/shot.png");
}

TEST_F(ScriptRunnerTest, DumpListsTheVisibleTree) {
  EXPECT_TRUE(run("dump").ok);
  const std::string dump = out.str();
  // rfind from position 0 matches at the very start or not at all, so the window has to be the
  // first line of the dump.
  EXPECT_EQ(dump.rfind("Window (0,0 375x667)\n", 0), 0u) << dump;
  // The line breaks and the two leading spaces are part of the check: they place the label
  // directly under the window, with its frame, tag and text on one line.
  EXPECT_NE(dump.find("\n  Label (16,62 343x24) #101 \"轻点下面的按钮\"\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("  Button (16,94 165.5x44) #102 \"左边\"\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("TextField (16,312 343x40) #106 \"在这里输入文字\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"第 1 行 · Row 1\""), std::string::npos);
  EXPECT_EQ(dump.find("\"第 30 行 · Row 30\""), std::string::npos) << "rows scrolled out of sight are left out";

  demo->statusLabel()->setHidden(true);
  // The first dump still contains the label's text, so it has to be cleared before looking for its
  // absence in the second.
  out.str("");
  EXPECT_TRUE(run("dump").ok);
  EXPECT_EQ(out.str().find("轻点下面的按钮"), std::string::npos);
}

TEST_F(ScriptRunnerTest, WithoutAWindowEverythingButWaitFails) {
  // With the demo gone, the environment's window closure returns null. `wait` needs just the clock
  // and still works, while a tap has nothing to search and fails with that reason.
  demo.reset();
  EXPECT_TRUE(run("wait 1").ok);
  const auto result = run("tap \"左边\"");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "line 1: tap \"左边\": there is no window on screen");
}

}  // namespace
}  // namespace shell
