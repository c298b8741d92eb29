/*
 * Drives the launch page, the guide and the screens reached from the home page inside a test app,
 * moving time on with `advance` and touching views with `tap`. The launch and guide tests set up
 * one page with a counting delegate and read how often it handed over. The later fixture starts
 * the whole main stack from the storyboard against the sample server, so scenes must be registered
 * and the defaults written before the root is set. Its tests open screens by button, route or
 * identifier and then inspect the navigation stack. Anything that comes from the server is awaited
 * with `runUntil`, because its arrival does not follow the app's clock.
 */
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app/GuideViewController.h"
#include "app/LaunchViewController.h"
#include "app/MainStoryboard.h"
#include "content/ContentRoutes.h"
#include "content/HomePageViewController.h"
#include "content/PiankuViewController.h"
#include "core/WJUtility.h"
#include "kit/foundation/DateFormat.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Image.h"
#include "Harness.h"
#include "kit/ui/Carousel.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"
#include "studio/CommenMainFunc2ViewController.h"
#include "ui/pages/MeetMeetingController.h"
#include "ui/pages/PostViewController.h"
#include "ui/scan/ScannViewController.h"
#include "ui/web/D3WebController.h"
#include "ui/web/D3WebModel.h"
#include "ui/web/LSWebView.h"

using namespace std::chrono_literals;

namespace {

// Plays the delegate of both pages. It counts calls instead of setting a flag, so a second
// hand-over shows as 2 and fails the test.
struct HandOverCounter : LaunchViewControllerDelegate, GuideViewControllerDelegate {
  int launchDone = 0;
  int guideDone = 0;
  void fromLaunchVCtoHomeVC() override { ++launchDone; }
  void clickRemoveGuideViewButton(GuideViewController&) override { ++guideDone; }
};

// Shows a launch page alone as the root, with the fixture's counter as its delegate. Tests that
// need a stored picture write it before calling `show`.
class LaunchPageTest : public testsupport::ScreenTest {
 protected:
  std::shared_ptr<LaunchViewController> show(bool hasActivity) {
    // The choice between showing the activity and handing over at once comes from this default, so
    // it is stored before the page exists.
    kit::UserDefaults::standard().setBool("hasActivityKey", hasActivity);
    auto page = std::make_shared<LaunchViewController>();
    page->setDelegate(counter);
    app.setRoot(page);
    return page;
  }
  // The fixture owns the counter, so a test can end the delegate's life by resetting this pointer
  // while the page is still on screen.
  std::shared_ptr<HandOverCounter> counter = std::make_shared<HandOverCounter>();
};

// The topmost image view of the page (the activity picture when there is one).
std::shared_ptr<kit::ImageView> topImageView(kit::View& view) {
  // The last match wins, because later subviews lie over earlier ones. Only direct children are
  // searched, and the result is null when none is an image view.
  std::shared_ptr<kit::ImageView> found;
  for (const auto& sub : view.subviews()) {
    if (auto image = std::dynamic_pointer_cast<kit::ImageView>(sub)) found = image;
  }
  return found;
}

}  // namespace

TEST_F(LaunchPageTest, WithoutActivityHandsOverAtOnce) {
  // Set to true beforehand so that a page that cleared the flag on this path would be noticed. The
  // timed hand-over below does end with the flag false.
  kit::UserDefaults::standard().setBool("fromLaunchToWeb", true);
  show(false);
  EXPECT_EQ(counter->launchDone, 1);
  // Three seconds is past the two-second timer of a page with an activity, so a timer started here
  // by mistake would raise the count to 2.
  app.advance(3);
  EXPECT_EQ(counter->launchDone, 1);
  EXPECT_TRUE(kit::UserDefaults::standard().boolForKey("fromLaunchToWeb")) << "left as it was";
}

TEST_F(LaunchPageTest, ShowsTheStoredPictureForTwoSeconds) {
  // The picture is 4 by 6, hence 24 pixels. The small, unusual width identifies it later, while
  // JPEG encoding may shift the colours, so no colour is compared.
  auto picture = kit::Image::fromPixels(4, 6, std::vector<std::uint32_t>(24, 0xFF3366CCu), 1);
  ASSERT_TRUE(picture);
  ASSERT_TRUE(kit::Paths::writeAtomically(kit::Paths::caches() / "activity.jpg", picture->encodeJPEG(0.9)));
  auto page = show(true);
  auto shown = topImageView(*page->view());
  ASSERT_TRUE(shown);
  ASSERT_TRUE(shown->image());
  EXPECT_EQ(shown->image()->pixelWidth(), 4);
  EXPECT_EQ(shown->frame(), page->view()->bounds());

  // The two steps bracket the deadline: 1.99 s is still before it, and 1.99 + 0.02 = 2.01 s is
  // just past it.
  app.advance(1.99);
  EXPECT_EQ(counter->launchDone, 0);
  app.advance(0.02);
  EXPECT_EQ(counter->launchDone, 1);
  EXPECT_FALSE(kit::UserDefaults::standard().boolForKey("fromLaunchToWeb"));
}

TEST_F(LaunchPageTest, MissingPictureStillHandsOverAfterTwoSeconds) {
  auto page = show(true);
  // With no file stored, the image view is still there but holds no image. The wait must not
  // depend on the picture having loaded.
  auto shown = topImageView(*page->view());
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown->image());
  app.advance(2);
  EXPECT_EQ(counter->launchDone, 1);
}

TEST_F(LaunchPageTest, TapHandsOverOnceAndAsksForTheLink) {
  auto page = show(true);
  // The tap comes at 0.5 s, well before the timer. The later two-second step brings the page to
  // 2.5 s, so the timer's moment has passed when the count is read again.
  app.advance(0.5);
  ASSERT_TRUE(app.tap({187, 300}));
  EXPECT_EQ(counter->launchDone, 1);
  EXPECT_FALSE(page->isBack());
  EXPECT_TRUE(kit::UserDefaults::standard().boolForKey("fromLaunchToWeb"));
  app.advance(2);
  EXPECT_EQ(counter->launchDone, 1) << "the timer does nothing after a tap";
}

TEST_F(LaunchPageTest, WithoutDelegateTheTimerDoesNothing) {
  auto page = show(true);
  // Dropping the fixture's pointer leaves the page without a delegate before its timer is due.
  // Passing means that the timer runs without a crash and that the page stays the root.
  counter.reset();
  app.advance(2.5);
  EXPECT_EQ(app.window()->rootViewController(), page);
}

namespace {

struct GuideCase {
  double width;
  double height;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `GuideCase`. A failure then names the case as 375x667 instead of dumping bytes.
void PrintTo(const GuideCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

// There is no app in this fixture, since the screen size belongs to the options an app is
// constructed with. Each case builds its own inside the test body.
class GuideTest : public ::testing::TestWithParam<GuideCase> {};

}  // namespace

TEST_P(GuideTest, ThreePagesAndTheButtonOnTheLast) {
  const GuideCase c = GetParam();
  testsupport::App::Options options;
  options.screenSize = {c.width, c.height};
  testsupport::App app(options);
  auto counter = std::make_shared<HandOverCounter>();
  auto guide = std::make_shared<GuideViewController>();
  guide->setGuideDelegate(counter);
  app.setRoot(guide);

  const auto& scroll = guide->guideScrollView();
  ASSERT_TRUE(scroll);
  EXPECT_EQ(scroll->contentSize(), kit::Size(3 * c.width, c.height));
  EXPECT_TRUE(scroll->isPagingEnabled());
  // Counts the pictures and also gives the expected position of the next one: at width 375 they
  // must start at x = 0, 375 and 750, in subview order. Subviews that are not pictures are skipped
  // and do not shift the count.
  int pages = 0;
  for (const auto& sub : scroll->subviews()) {
    auto picture = std::dynamic_pointer_cast<kit::ImageView>(sub);
    if (!picture) continue;
    EXPECT_EQ(picture->frame(), kit::Rect(pages * c.width, 0, c.width, c.height));
    EXPECT_TRUE(picture->image()) << "guide picture " << pages + 1;
    ++pages;
  }
  EXPECT_EQ(pages, 3);
  // The frame is in the scroll view's content coordinates, so the centre of the third page is 2.5
  // widths across. On 375x667 that is (937.5, 527), on 320x568 it is (800, 428).
  const kit::Rect button = guide->enterButton()->frame();
  EXPECT_DOUBLE_EQ(button.x() + button.width() / 2, 2.5 * c.width);
  EXPECT_DOUBLE_EQ(button.y() + button.height() / 2, c.height - 140);
  EXPECT_EQ(button.size, kit::Size(140, 140));

  // Not reachable before the last page; there it hands over.
  EXPECT_FALSE(app.tap(*guide->enterButton()) && counter->guideDone > 0);
  // Two widths to the right puts the third page on screen, 750 points on the wider case. The drain
  // lets the app settle before the button is touched.
  scroll->setContentOffset({2 * c.width, 0});
  app.drain();
  ASSERT_TRUE(app.tap(*guide->enterButton()));
  EXPECT_EQ(counter->guideDone, 1);
  // A guide whose delegate is gone stays.
  counter.reset();
  // The tap must still land on the button. The count can no longer be read, so the unchanged root
  // is the evidence that nothing took over.
  EXPECT_TRUE(app.tap(*guide->enterButton()));
  EXPECT_EQ(app.window()->rootViewController(), guide);
}

// The generated test name uses the width alone, giving suffixes 375 and 320. Names within a suite
// must be unique, so another case with one of these widths would need a different naming rule.
INSTANTIATE_TEST_SUITE_P(Screens, GuideTest, ::testing::Values(GuideCase{375, 667}, GuideCase{320, 568}),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param.width)); });

namespace {

// Runs the main stack as the app starts it, with the sample server behind it. The tests pick the
// home page up from `topViewController` after a short advance.
class MainScreensTest : public ::testing::Test {
 protected:
  MainScreensTest() : serverApp(sampleServerOptions()) {}
  // Static because it is called in the constructor's initialiser list, before `serverApp` exists.
  // The server choice has to be in the options at that point.
  static testsupport::App::Options sampleServerOptions() {
    testsupport::App::Options o;
    o.useSampleServer = true;
    return o;
  }
  void SetUp() override {
    // The order matters: the storyboard can only build its first screen from registered scenes,
    // and the defaults have to be in place before the home page appears and reads them.
    MainStoryboard::registerScenes();
    WJUtility::sharedInstance()->setupAOPHooks();
    kit::UserDefaults::standard().setBool("networkStatus", true);
    // Today's advert has been seen, so it does not cover the home page.
    kit::UserDefaults::standard().setBool(kit::DateFormat::formatNow("yyyy-MM-dd"), true);
    serverApp.setRoot(kit::Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController());
  }
  void TearDown() override {
    // The home page's pictures finish loading before the app goes.
    serverApp.runUntil([] { return false; }, std::chrono::milliseconds(500));
    kit::DispatchQueue::waitForBackgroundWork();
    serverApp.drain();
  }
  testsupport::App serverApp;
};

}  // namespace

TEST(MainStoryboard, ResolvesItsScenesAndStartsEachStackAfreshOnTheHomePage) {
  testsupport::App app;
  MainStoryboard::registerScenes();
  auto storyboard = kit::Storyboard::storyboardWithName(MainStoryboard::kName);
  EXPECT_TRUE(storyboard->hasScene("LSWebView"));
  EXPECT_TRUE(storyboard->hasScene("ShareViewController"));
  auto initial = std::dynamic_pointer_cast<kit::NavigationController>(storyboard->instantiateInitialViewController());
  ASSERT_TRUE(initial);
  EXPECT_TRUE(std::dynamic_pointer_cast<HomePageViewController>(initial->topViewController()));
  // `initial` is still held here, so its address cannot have been reused. Unequal pointers
  // therefore prove a second object.
  EXPECT_NE(initial, storyboard->instantiateInitialViewController()) << "a new stack each time";
}

TEST_F(MainScreensTest, HomeLeftButtonOpensTheScanner) {
  auto& app = serverApp;
  app.advance(0.5);
  auto home = std::dynamic_pointer_cast<HomePageViewController>(app.topViewController());
  ASSERT_TRUE(home);
  ASSERT_TRUE(app.tap(*home->leftBtn()));
  app.advance(1);
  // Index 0 is the home page and index 1 the pushed screen. Checking the size first keeps the
  // index valid.
  const auto stack = app.navigationStack();
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_TRUE(std::dynamic_pointer_cast<ScannViewController>(stack[1]));
}

TEST_F(MainScreensTest, HomeOpensABannersPageAndComesBack) {
  auto& app = serverApp;
  app.advance(0.5);
  auto home = std::dynamic_pointer_cast<HomePageViewController>(app.topViewController());
  ASSERT_TRUE(home);
  // The banner view becomes a carousel only after the home page has its data, so the test waits
  // for the type to change instead of for a fixed time.
  ASSERT_TRUE(app.runUntil([&] { return std::dynamic_pointer_cast<kit::Carousel>(home->bannerView()) != nullptr; }));
  // Calls the carousel's delegate method directly with item 0, so the result does not depend on
  // which banner is in view at that moment.
  home->carouselDidSelectItem(*std::dynamic_pointer_cast<kit::Carousel>(home->bannerView()), 0);
  app.advance(1);
  auto page = std::dynamic_pointer_cast<D3WebController>(app.topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->d3WebModel()->urlString(), testsupport::sampleServer().baseUrl() + "/web/activity.html");
  EXPECT_FALSE(page->isHideShareButton());
  ASSERT_TRUE(app.runUntil([&] { return page->d3WebView()->text().find("每天签到送双倍积分") != std::string::npos; }));
  EXPECT_FALSE(app.statusOverlayText()) << "the loading text goes once the page is in";

  page->backAction(nullptr);
  app.advance(1);
  EXPECT_EQ(app.topViewController(), home);
}

TEST_F(MainScreensTest, HomeOpensTheComposerOnTheFirstSampleMovie) {
  auto& app = serverApp;
  app.advance(0.5);
  // The two arguments should arrive in the composer's query data under `movieId` and `isToRoot`,
  // both still as strings.
  ContentRoutes::openComposer("1001", "1");
  app.advance(1);
  auto composer = std::dynamic_pointer_cast<CommenMainFunc2ViewController>(app.topViewController());
  ASSERT_TRUE(composer);
  ASSERT_TRUE(composer->pageQueryData());
  EXPECT_EQ((*composer->pageQueryData())["movieId"], "1001");
  EXPECT_EQ((*composer->pageQueryData())["isToRoot"], "1");
}

TEST_F(MainScreensTest, ScreensOpenedByIdentifierFromTheHomePageResolve) {
  auto& app = serverApp;
  app.advance(0.5);
  // The query value has to reach the screen's own property and choose its button: type "1" goes
  // with the second button.
  WJUtility::sharedInstance()->pushControllerWithIdentifier("PiankuViewController", kit::Value{{"type", "1"}});
  app.advance(1);
  auto film = std::dynamic_pointer_cast<PiankuViewController>(app.topViewController());
  ASSERT_TRUE(film);
  EXPECT_EQ(film->type(), "1");
  EXPECT_EQ(film->selectedBtn(), film->btn2());

  // Pushed on top of the film screen, without going back first, so opening by identifier is tried
  // from a screen other than the home page too.
  WJUtility::sharedInstance()->pushControllerWithIdentifier("LSWebView",
      kit::Value{{"key", testsupport::sampleServer().baseUrl() + "/web/about.html"}});
  app.advance(1);
  auto page = std::dynamic_pointer_cast<LSWebView>(app.topViewController());
  ASSERT_TRUE(page);
  EXPECT_TRUE(app.runUntil([&] { return page->webView()->text().find("帧趣坊") != std::string::npos; }));
}

// Screens that have no scene are made from their class, as the app registers them; an identifier
// that names no class either pushes nothing.
TEST_F(MainScreensTest, IdentifiersWithoutASceneOpenTheirClass) {
  auto& app = serverApp;
  app.advance(0.5);
  // Whole log lines are compared with this text plus the identifier, so it must match the logged
  // wording to the letter.
  const std::string noController = "pushControllerWithIdentifier:queryData: - no controller fount with identifier ";
  // The class to test for is fixed at compile time in a cast, so each case carries its own check
  // as a function.
  const struct {
    const char* identifier;
    std::function<bool(const std::shared_ptr<kit::ViewController>&)> is;
  } cases[] = {
      {"ScannViewController", [](const auto& s) { return std::dynamic_pointer_cast<ScannViewController>(s) != nullptr; }},
      {"D3WebController", [](const auto& s) { return std::dynamic_pointer_cast<D3WebController>(s) != nullptr; }},
      {"PostViewController", [](const auto& s) { return std::dynamic_pointer_cast<PostViewController>(s) != nullptr; }},
      {"MeetMeetingController",
       [](const auto& s) { return std::dynamic_pointer_cast<MeetMeetingController>(s) != nullptr; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    ASSERT_FALSE(kit::Storyboard::storyboardWithName(MainStoryboard::kName)->hasScene(c.identifier));
    // Nothing is popped between cases, so the size is read afresh each time: it is 1 before the
    // first case, 4 before the last and 5 once the loop is over.
    const std::size_t before = app.navigationStack().size();
    // A new capture in each round keeps lines from earlier pushes out of the count.
    kit::LogCapture log;
    WJUtility::sharedInstance()->pushControllerWithIdentifier(c.identifier, kit::Value{{"title", "t"}});
    app.advance(1);
    ASSERT_EQ(app.navigationStack().size(), before + 1);
    EXPECT_TRUE(c.is(app.topViewController()));
    const auto lines = log.lines();
    // The missing scene is logged once, and the class is then found. For a name that is neither
    // scene nor class, the check at the end expects the same line twice.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), noController + c.identifier), 1);
  }

  const std::size_t before = app.navigationStack().size();
  kit::LogCapture log;
  WJUtility::sharedInstance()->pushControllerWithIdentifier("NoSuchViewController", nullptr);
  app.advance(1);
  EXPECT_EQ(app.navigationStack().size(), before);
  const auto lines = log.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), noController + "NoSuchViewController"), 2);
}
