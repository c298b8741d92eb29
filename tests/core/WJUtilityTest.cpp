/*
 * Exercises WJUtility, the process-wide helper that opens screens by name, tracks the current
 * navigation controller, scales the design to the screen and stores records as archives. A name is
 * looked up as a scene of "Main" first; pushing, unlike presenting, then tries a registered class,
 * and a screen that takes queries gets its dictionary before its view loads. The navigation cases
 * run on a manual clock, so transitions finish by advancing time instead of waiting. Storyboard,
 * clock, animator and class registry outlive a case, which is why the fixture resets them after
 * each one.
 */
#include "core/WJUtility.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "kit/foundation/Clock.h"
#include "kit/foundation/KeyedArchive.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/SystemVersion.h"
#include "kit/ui/Animator.h"
#include "kit/ui/ClassRegistry.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"

namespace {

// A screen that takes query dictionaries, as the base screens do.
class QueryScreen : public kit::ViewController, public WJQueryDataReceiver {
 public:
  void setupQueryData(std::optional<kit::Value> queryData) override {
    ++queryCalls;
    query = std::move(queryData);
    viewLoadedAtQuery = isViewLoaded();
  }
  // Tells a call with no query from no call at all, since query is empty in both.
  int queryCalls = 0;
  std::optional<kit::Value> query;
  // Starts as true, so a screen that was never handed a query cannot pass the check for false.
  bool viewLoadedAtQuery = true;
};

class PlainScreen : public kit::ViewController {};

// "Main" with a few scenes, a key window whose root is a navigation controller on screen, the
// navigation hooks installed and a manual clock.
class WJUtilityNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<kit::ManualClock>();
    kit::Clock::setCurrent(clock);
    kit::RunLoop::main().reset();
    kit::Animator::shared().reset();
    kit::SystemVersion::setCurrent({});
    // A static runs its initialiser once per process. The hooks stay installed between cases, and
    // a second installation is refused with two log lines.
    static const bool hooked = [] {
      WJUtility::sharedInstance()->setupAOPHooks();
      return true;
    }();
    (void)hooked;
    main()->registerScene<QueryScreen>("QueryScreen");
    main()->registerScene<PlainScreen>("PlainScreen");
    // Made from its scene, so that the segues of "Main" start from it.
    root = std::dynamic_pointer_cast<QueryScreen>(main()->instantiateViewControllerWithIdentifier("QueryScreen"));
    navigation = std::make_shared<kit::NavigationController>(root);
    window = std::make_shared<kit::Window>(kit::Rect(0, 0, 375, 667));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // Lets the root appear, which is what makes its navigation controller the current one before a
    // case begins.
    settle();
  }
  void TearDown() override {
    for (const char* scene : {"QueryScreen", "PlainScreen", "ThrowingScreen", "OddlyThrowingScreen"}) {
      main()->removeScene(scene);
    }
    // Puts an empty factory in the place of the class that two cases register under this name.
    kit::ClassRegistry::registerClass("QueryScreenWithoutScene", {});
    window.reset();
    navigation.reset();
    root.reset();
    kit::RunLoop::main().reset();
    kit::Animator::shared().reset();
    kit::SystemVersion::setCurrent({});
    kit::Clock::setCurrent(nullptr);
  }

  // Scenes registered through one call are looked up through another, so this relies on the name
  // giving one shared storyboard.
  static std::shared_ptr<kit::Storyboard> main() { return kit::Storyboard::storyboardWithName("Main"); }
  static std::shared_ptr<WJUtility> utility() { return WJUtility::sharedInstance(); }
  // One second of manual time passes at once; it has to outlast a push or a modal transition and
  // the work queued on the loop.
  void settle() { kit::RunLoop::main().advance(std::chrono::seconds(1)); }

  std::shared_ptr<kit::ManualClock> clock;
  std::shared_ptr<QueryScreen> root;
  std::shared_ptr<kit::NavigationController> navigation;
  std::shared_ptr<kit::Window> window;
};

TEST(WJUtilityScaleTest, FactorsFollowTheDesignOf375By667) {
  // Width is divided by 375 and height by 667: 320 by 568 gives 320 / 375 = 0.8533 and 568 / 667 =
  // 0.8516. At a height of 667 the width is ignored, so 750 by 667 gives 1 where the division
  // would give 2.
  struct Case {
    double width, height;
    float x, y;
  } cases[] = {
      {375, 667, 1.0f, 1.0f},
      {320, 568, 0.85333335f, 0.85157424f},
      {414, 736, 1.104f, 1.1034483f},
      // Exactly 667 high: both exactly 1, whatever the width.
      {750, 667, 1.0f, 1.0f},
  };
  for (const auto& c : cases) {
    const auto [x, y] = WJUtility::scaleFactorsForScreenBounds(kit::Rect(0, 0, c.width, c.height));
    EXPECT_EQ(x, c.x) << c.width << " x " << c.height;
    EXPECT_EQ(y, c.y) << c.width << " x " << c.height;
  }
}

TEST(WJUtilityScaleTest, TheSharedUtilityIsOneAndFixesItsFactorsOnce) {
  auto first = WJUtility::sharedInstance();
  // Holds only while the utility was last fixed for this same screen, so a case that changes the
  // screen and resets the utility has to put both back afterwards.
  const auto expected = WJUtility::scaleFactorsForScreenBounds(kit::Screen::main().bounds());
  kit::Screen::main().setSize({320, 568});
  auto second = WJUtility::sharedInstance();
  kit::Screen::main().reset();
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->autoSizeScaleX(), expected.first);
  EXPECT_EQ(second->autoSizeScaleY(), expected.second);
  EXPECT_EQ(second->mainStoryBoard(), kit::Storyboard::storyboardWithName("Main"));
}

// One test process runs apps on several screens in turn: each starts from the factors of its own.
TEST(WJUtilityScaleTest, AResetFixesTheFactorsOfTheScreenInForceAndForgetsTheNavigation) {
  auto utility = WJUtility::sharedInstance();
  auto navigation = std::make_shared<kit::NavigationController>(std::make_shared<kit::ViewController>());
  utility->setCurrentNavigationController(navigation);
  kit::Screen::main().setSize({414, 736});
  WJUtility::resetShared();
  // The reset works on the same object, so pointers held elsewhere see the new factors.
  EXPECT_EQ(WJUtility::sharedInstance(), utility);
  EXPECT_EQ(utility->autoSizeScaleX(), 1.104f);
  EXPECT_EQ(utility->autoSizeScaleY(), 1.1034483f);
  // The local navigation still keeps the controller alive, so null here means the reset dropped
  // it, not that a weak reference ran out.
  EXPECT_EQ(utility->currentNavigationController(), nullptr);
  // The screen goes back first; the other way round the utility would keep the factors for 414 by
  // 736 for the cases that follow.
  kit::Screen::main().reset();
  WJUtility::resetShared();
  EXPECT_EQ(utility->autoSizeScaleX(), 1.0f);
  EXPECT_EQ(utility->autoSizeScaleY(), 1.0f);
}

TEST(WJUtilityArchiveTest, AFileWrittenFromTheArchiveReadsBackEqual) {
  const kit::Value record = {{"code", "0"},
                             {"list", {{{"id", 12}, {"name", "电影"}}, {{"id", 13}, {"price", 2.5}}}},
                             {"empty", nullptr},
                             {"flag", true}};
  const auto data = WJUtility::returnDataWithDictionary(record);
  ASSERT_FALSE(data.empty());
  // The archive holds the object under "talkData", readable by the platform's unarchiver too.
  EXPECT_EQ(kit::KeyedArchive::unarchiveObject(data), record);

  const auto file = kit::Paths::caches() / "archive-test" / "page.data";
  ASSERT_TRUE(kit::Paths::writeAtomically(file, std::span<const std::uint8_t>(data)));
  EXPECT_EQ(WJUtility::returnDictionaryWithDataPath(file), record);
}

TEST(WJUtilityArchiveTest, MissingOrDamagedFilesReadAsNothing) {
  const auto folder = kit::Paths::caches() / "archive-damaged";
  kit::Paths::ensureDirectory(folder);
  EXPECT_EQ(WJUtility::returnDictionaryWithDataPath(folder / "missing.data"), std::nullopt);

  // The truncated row keeps the first half of a valid archive, so a check of its opening bytes
  // alone would not find the damage.
  const auto good = WJUtility::returnDataWithDictionary(kit::Value{{"a", 1}});
  const std::vector<std::pair<std::string, kit::Bytes>> damaged = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"truncated", kit::Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
  };
  for (const auto& [name, bytes] : damaged) {
    const auto file = folder / name;
    ASSERT_TRUE(kit::Paths::writeAtomically(file, std::span<const std::uint8_t>(bytes)));
    EXPECT_EQ(WJUtility::returnDictionaryWithDataPath(file), std::nullopt) << name;
  }
  EXPECT_EQ(WJUtility::returnDictionaryWithDataPath(folder), std::nullopt) << "a folder";
}

TEST_F(WJUtilityNavigationTest, TheNavigationControllerOfTheAppearingScreenBecomesCurrent) {
  EXPECT_EQ(utility()->currentNavigationController(), navigation);
  EXPECT_EQ(utility()->currentTopViewController(), root);

  // A screen shown modally without a navigation controller leaves the current one alone.
  auto modal = std::make_shared<PlainScreen>();
  root->presentViewController(modal, false);
  settle();
  EXPECT_EQ(utility()->currentNavigationController(), navigation);

  // One that comes with its own navigation controller takes over.
  root->dismissViewControllerAnimated(false);
  auto other = std::make_shared<kit::NavigationController>(std::make_shared<PlainScreen>());
  root->presentViewController(other, false);
  settle();
  EXPECT_EQ(utility()->currentNavigationController(), other);

  // The screen below appears again, and its navigation controller with it.
  root->dismissViewControllerAnimated(false);
  settle();
  EXPECT_EQ(utility()->currentNavigationController(), navigation);

  // A freed navigation controller is not kept alive.
  other.reset();
  // The owners in the fixture have to let go as well: the window holds the navigation controller
  // as its root. The utility then finds nothing, which shows that it refers to the controller only
  // weakly.
  window.reset();
  navigation.reset();
  root.reset();
  settle();
  EXPECT_EQ(utility()->currentNavigationController(), nullptr);
  EXPECT_EQ(utility()->currentTopViewController(), nullptr);
}

TEST_F(WJUtilityNavigationTest, PushHandsTheQueryOverBeforeTheViewLoads) {
  utility()->pushControllerWithIdentifier("QueryScreen", kit::Value{{"title", "片库"}, {"movieId", "12"}});
  settle();
  auto pushed = std::dynamic_pointer_cast<QueryScreen>(navigation->topViewController());
  ASSERT_TRUE(pushed);
  // The root is a QueryScreen too, so the cast alone would succeed even if nothing had been
  // pushed.
  ASSERT_NE(pushed, root);
  EXPECT_EQ(navigation->viewControllers().size(), 2u);
  EXPECT_EQ(pushed->queryCalls, 1);
  EXPECT_FALSE(pushed->viewLoadedAtQuery);
  EXPECT_EQ(pushed->query, (kit::Value{{"title", "片库"}, {"movieId", "12"}}));

  // No query still reaches the screen, as nothing.
  utility()->pushControllerWithIdentifier("QueryScreen", std::nullopt);
  settle();
  auto second = std::dynamic_pointer_cast<QueryScreen>(navigation->topViewController());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->queryCalls, 1);
  EXPECT_EQ(second->query, std::nullopt);

  // A screen that takes no query is pushed all the same.
  utility()->pushControllerWithIdentifier("PlainScreen", kit::Value{{"title", "x"}});
  settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<PlainScreen>(navigation->topViewController()));
}

TEST_F(WJUtilityNavigationTest, PushFallsBackToTheClassOfThatNameAndLogsWhy) {
  kit::ClassRegistry::registerClass<QueryScreen>("QueryScreenWithoutScene");
  kit::LogCapture log;
  // The scene lookup fails and logs the exception, then the missing controller; after that the
  // class registered under the name is created, and it receives the query as a scene would.
  utility()->pushControllerWithIdentifier("QueryScreenWithoutScene", kit::Value{{"title", 7}});
  settle();
  auto pushed = std::dynamic_pointer_cast<QueryScreen>(navigation->topViewController());
  ASSERT_TRUE(pushed);
  EXPECT_NE(pushed, root);
  EXPECT_EQ(pushed->query, (kit::Value{{"title", 7}}));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("instantiateViewControllerWithIdentifier: catch exception ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("QueryScreenWithoutScene"), std::string::npos);
  EXPECT_EQ(lines[1], "pushControllerWithIdentifier:queryData: - no controller fount with identifier "
                      "QueryScreenWithoutScene");
}

TEST_F(WJUtilityNavigationTest, PushOfAnUnknownNamePushesNothing) {
  kit::LogCapture log;
  utility()->pushControllerWithIdentifier("NoSuchScreen", kit::Value{{"a", 1}});
  settle();
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  const std::string noController = "pushControllerWithIdentifier:queryData: - no controller fount with identifier NoSuchScreen";
  const auto lines = log.lines();
  // One line for the failed scene lookup, then the same message twice: after the scene and again
  // after the class has given nothing either.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], noController);
  EXPECT_EQ(lines[2], noController);
}

TEST_F(WJUtilityNavigationTest, AFailingStoryboardIsCaughtAndLoggedOnlyForExceptions) {
  main()->registerScene("ThrowingScreen", []() -> std::shared_ptr<kit::ViewController> {
    throw std::runtime_error("scene broken");
  });
  // An int is no std::exception: it is caught too and gives null, but has no message to log.
  main()->registerScene("OddlyThrowingScreen", []() -> std::shared_ptr<kit::ViewController> { throw 42; });
  {
    kit::LogCapture log;
    EXPECT_EQ(utility()->instantiateViewControllerWithIdentifier("ThrowingScreen"), nullptr);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"instantiateViewControllerWithIdentifier: catch exception scene broken"});
  }
  {
    kit::LogCapture log;
    EXPECT_EQ(utility()->instantiateViewControllerWithIdentifier("OddlyThrowingScreen"), nullptr);
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST_F(WJUtilityNavigationTest, PushTakesThePopGestureDelegateAwayFromVersion7On) {
  struct Case {
    // Versions have to be compared number by number: as text, 10.3.1 would sort before 7.0 and the
    // delegate would be left in place.
    const char* version;
    bool cleared;
  } cases[] = {{"7.0", true}, {"10.3.1", true}, {"6.1.4", false}};
  for (const auto& c : cases) {
    kit::SystemVersion::setCurrent(c.version);
    auto pop = navigation->interactivePopGestureRecognizer();
    // Set again in every round, since an earlier push may have taken it away. The fixture keeps
    // navigation alive, so a null delegate below cannot come from an expired weak pointer.
    pop->setDelegate(std::weak_ptr<kit::GestureRecognizerDelegate>(navigation));
    utility()->pushControllerWithIdentifier("PlainScreen", std::nullopt);
    settle();
    EXPECT_EQ(pop->delegate() == nullptr, c.cleared) << c.version;
  }
}

TEST_F(WJUtilityNavigationTest, PresentShowsTheSceneModallyWithItsQuery) {
  utility()->presentControllerWithIdentifier("QueryScreen", kit::Value{{"from", "mall"}});
  settle();
  auto shown = std::dynamic_pointer_cast<QueryScreen>(navigation->presentedViewController());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->query, (kit::Value{{"from", "mall"}}));
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(WJUtilityNavigationTest, PresentHasNoClassFallBack) {
  // Registered on purpose: presenting must ignore the class, so one log line appears where a push
  // would have written two and shown the screen.
  kit::ClassRegistry::registerClass<QueryScreen>("QueryScreenWithoutScene");
  kit::LogCapture log;
  utility()->presentControllerWithIdentifier("QueryScreenWithoutScene", std::nullopt);
  settle();
  EXPECT_EQ(navigation->presentedViewController(), nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("instantiateViewControllerWithIdentifier: catch exception ", 0), 0u);
}

TEST_F(WJUtilityNavigationTest, ADictionarySenderBecomesTheSegueDestinationsQuery) {
  main()->registerSegue("", "showQuery", "QueryScreen");
  // The query travels as the sender of the segue, and the hook on preparing a segue delivers it to
  // the destination.
  utility()->showControllerWithSegueIdentifier("showQuery", kit::Value{{"title", "预告片"}});
  settle();
  auto shown = std::dynamic_pointer_cast<QueryScreen>(navigation->topViewController());
  ASSERT_TRUE(shown);
  ASSERT_NE(shown, root);
  EXPECT_EQ(shown->query, (kit::Value{{"title", "预告片"}}));

  // A segue started by a tap (a responder as sender) hands nothing on.
  shown->performSegueWithIdentifier("showQuery", kit::SegueSender(std::shared_ptr<kit::Responder>(shown)));
  settle();
  auto tapped = std::dynamic_pointer_cast<QueryScreen>(navigation->topViewController());
  ASSERT_TRUE(tapped);
  ASSERT_NE(tapped, shown);
  EXPECT_EQ(tapped->queryCalls, 0);

  // A query that is not a dictionary starts no segue at all.
  utility()->showControllerWithSegueIdentifier("showQuery", kit::Value::array({1, 2}));
  settle();
  EXPECT_EQ(navigation->topViewController(), tapped);
}

TEST_F(WJUtilityNavigationTest, HooksInstalledTwiceAreRefusedWithALogLine) {
  kit::LogCapture log;
  // The fixture has already installed both hooks, so this is a repeat: one log line for each
  // method that is already hooked, and no second hook that would run the work twice.
  utility()->setupAOPHooks();
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("prepareForSegue:sender:"), std::string::npos);
  EXPECT_NE(lines[1].find("viewWillAppear:"), std::string::npos);
  // Still one hook each: the current navigation controller follows as before.
  EXPECT_EQ(utility()->currentNavigationController(), navigation);
}

}  // namespace
