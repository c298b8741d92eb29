/*
 * Tests the behaviour shared by the plain base screen and its table twin, and the points where the
 * two differ. Function templates run the same checks on both types, with the measures that differ
 * passed in. Most of the screen cases push a screen onto a navigation stack and move the clock by
 * hand. The request case at the end has a fixture of its own, since it talks to the sample server
 * and waits for replies in real time.
 */
#include "ui/base/BaseViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "ScreenTestSupport.h"
#include "core/HttpRequest+WJNetwork.h"
#include "core/LSUserModel.h"
#include "core/WJNetworkManager.h"
#include "filmframe/server/Server.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "Harness.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TextField.h"
#include "ui/base/BaseTableViewCell.h"
#include "ui/base/BaseTableViewController.h"

namespace {

using screentest::ScreenTest;

class BaseScreenTest : public ScreenTest<BaseViewController> {
 protected:
  // Pushes without animation and then lets a second pass, so the screen has appeared by the time
  // it is returned.
  template <typename T>
  std::shared_ptr<T> pushed() {
    auto screen = std::make_shared<T>();
    navigation->pushViewController(screen, false);
    advance(1);
    return screen;
  }
};

// What each twin builds into the bar, and how the two differ.
template <typename Screen>
void expectBar(Screen& screen, double insetLeft, double fixedSpace, double rightX, double titleSize,
               bool titleCentred) {
  // The left inset tells the twins apart in failure messages: the table screen passes 0, the plain
  // one -10.
  SCOPED_TRACE(insetLeft == 0 ? "table screen" : "plain screen");
  auto item = screen.navigationItem();
  ASSERT_EQ(item->leftBarButtonItems().size(), 2u);
  // In both lists the first item is a spacer and the second holds the button, so the order matters
  // as much as the count.
  EXPECT_TRUE(item->leftBarButtonItems()[0]->isFixedSpace());
  EXPECT_EQ(item->leftBarButtonItems()[0]->width(), fixedSpace);
  EXPECT_EQ(item->leftBarButtonItems()[1]->customView(), screen.leftBtn());
  ASSERT_EQ(item->rightBarButtonItems().size(), 2u);
  EXPECT_EQ(item->rightBarButtonItems()[0]->width(), fixedSpace);
  EXPECT_EQ(item->rightBarButtonItems()[1]->customView(), screen.rightBtn());
  EXPECT_EQ(item->titleView(), screen.navTitleLabel());

  EXPECT_EQ(screen.leftBtn()->bounds().size, (kit::Size{50, 44}));
  EXPECT_TRUE(screen.leftBtn()->imageForState(kit::ControlState::Normal)) << "the back arrow picture";
  EXPECT_EQ(screen.leftBtn()->imageEdgeInsets(), (kit::EdgeInsets{0, insetLeft, 0, 0}));
  // The x is negative for both twins, so this pins the frame the button is given, not a place on
  // the screen.
  EXPECT_EQ(screen.rightBtn()->frame(), kit::Rect(rightX, 0, 50, 25));
  EXPECT_EQ(screen.rightBtn()->titleColorForState(kit::ControlState::Normal), kit::Color::white());

  const auto& title = *screen.navTitleLabel();
  EXPECT_EQ(title.font().pointSize(), titleSize);
  EXPECT_TRUE(title.font().isBold());
  EXPECT_EQ(title.textColor(), kit::Color::white());
  EXPECT_EQ(title.textAlignment(), kit::TextAlignment::Center);
  EXPECT_EQ(title.bounds().size, (kit::Size{375, 40}));
  // The table twin passes false, which skips the check and says nothing about where its title
  // lies.
  if (titleCentred) {
    EXPECT_EQ(title.center().x, screen.view()->center().x);
  }
  EXPECT_EQ(screen.view()->backgroundColor(), kit::Color(247.0 / 255, 247.0 / 255, 247.0 / 255, 1));
}

TEST_F(BaseScreenTest, BothTwinsBuildTheStandardBarWithTheirOwnMeasures) {
  auto plain = pushed<BaseViewController>();
  expectBar(*plain, -10, -10, -70, 18, true);
  EXPECT_TRUE(navigation->navigationBar()->backgroundImage()) << "the bar's background picture";

  auto table = pushed<BaseTableViewController>();
  expectBar(*table, 0, -20, -60, 17, false);
  EXPECT_TRUE(table->tableView());
}

template <typename Screen>
void expectQueryTitles() {
  // Strings are taken as they are and numbers are printed, 12 as "12" and 2.5 as "2.5". An array,
  // a null or a missing key gives an empty title, while no query at all leaves the title unset,
  // which is not the same as empty.
  struct Case {
    std::optional<kit::Value> query;
    std::optional<std::string> title;
  } cases[] = {
      {kit::Value{{"title", "片库"}, {"id", "3"}}, "片库"},
      {kit::Value{{"title", 12}}, "12"},
      {kit::Value{{"title", 2.5}}, "2.5"},
      {kit::Value{{"title", kit::Value::array({"a"})}}, ""},
      {kit::Value{{"title", nullptr}}, ""},
      {kit::Value{{"movieId", "9"}}, ""},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto screen = std::make_shared<Screen>();
    screen->setupQueryData(c.query);
    EXPECT_EQ(screen->title(), c.title) << (c.query ? c.query->dump() : "no query");
    EXPECT_EQ(screen->pageQueryData(), c.query);
    // Taking the query must not load the view: data is handed over before the screen is shown.
    EXPECT_FALSE(screen->isViewLoaded());
    // The bar shows the label each screen fills itself, not the title.
    screen->loadViewIfNeeded();
    EXPECT_EQ(screen->navTitleLabel()->text(), "");
  }
}

TEST_F(BaseScreenTest, TheQueryTitleBecomesTheScreenTitleOnly) {
  expectQueryTitles<BaseViewController>();
  expectQueryTitles<BaseTableViewController>();
}

TEST_F(BaseScreenTest, TheBackButtonWithAnEmptySlotOnlyPops) {
  auto screen = pushed<BaseViewController>();
  ASSERT_EQ(navigation->topViewController(), screen);
  tap(*screen->leftBtn());
  advance(1);
  EXPECT_EQ(navigation->topViewController(), root);
  // No request was set on this screen, so going back has to cope with an empty slot and leave it
  // empty.
  EXPECT_EQ(screen->currentPageRequest(), nullptr);
}

TEST_F(BaseScreenTest, AnAppearingScreenTakesTheSwipeBackGesture) {
  auto plain = pushed<BaseViewController>();
  auto pop = navigation->interactivePopGestureRecognizer();
  // The cast brings the screen to the delegate's pointer type, so that the comparison is one of
  // identity.
  EXPECT_EQ(pop->delegate(), std::static_pointer_cast<kit::GestureRecognizerDelegate>(plain));
  EXPECT_TRUE(plain->gestureRecognizerShouldBegin(*pop));
  auto table = pushed<BaseTableViewController>();
  EXPECT_EQ(pop->delegate(), std::static_pointer_cast<kit::GestureRecognizerDelegate>(table));
  navigation->popViewControllerAnimated(false);
  advance(1);
  // After the pop the plain screen appears a second time and must claim the gesture again, or it
  // would stay with the screen that left.
  EXPECT_EQ(pop->delegate(), std::static_pointer_cast<kit::GestureRecognizerDelegate>(plain));
}

TEST_F(BaseScreenTest, OnlyThePlainScreenClearsALeftOverStatusOverlay) {
  kit::StatusOverlay::showWithStatus("加载中");
  advance(1);
  ASSERT_TRUE(kit::StatusOverlay::isVisible());
  // The table screen goes first because it has to leave the overlay alone; once the plain screen
  // has cleared it there would be nothing left to check.
  pushed<BaseTableViewController>();
  EXPECT_TRUE(kit::StatusOverlay::isVisible());
  pushed<BaseViewController>();
  EXPECT_FALSE(kit::StatusOverlay::isVisible());
}

// A message is the news of what a screen did, often told as it closes: the screen that shows
// next leaves it for its own time.
TEST_F(BaseScreenTest, AMessageOutlivesTheScreenThatAppearsAfterIt) {
  struct Case {
    const char* name;
    void (*show)(const std::string&);
  };
  const Case cases[] = {{"success", kit::StatusOverlay::showSuccessWithStatus},
                        {"error", kit::StatusOverlay::showErrorWithStatus},
                        {"info", kit::StatusOverlay::showInfoWithStatus}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.show("保存成功");
    pushed<BaseViewController>();
    EXPECT_EQ(kit::StatusOverlay::statusText(), "保存成功");
    EXPECT_TRUE(kit::StatusOverlay::isVisible());
    // The clock has already moved a second inside pushed, so the full display time plus one more
    // is sure to be past the message's end.
    advance(kit::StatusOverlay::displayDurationForString("保存成功") + 1);
    EXPECT_FALSE(kit::StatusOverlay::isVisible()) << "it still goes at its time";
  }
}

// Under the bar a screen's view rests 64 points down; moving it up for the keyboard and back
// leaves it there, not at the top of the window under the bar with a strip open below it.
template <typename Screen>
void expectUpAndBackDown(Screen& screen, const std::function<void(double)>& advance) {
  // Measures in window coordinates, so the result holds whichever of the view's ancestors is the
  // one that moves.
  const auto inWindow = [&] { return screen.view()->convertRect(screen.view()->bounds(), nullptr); };
  const kit::Rect rest = inWindow();
  // The 64 points above the view and its height of 603 make up the window's 667.
  ASSERT_EQ(rest, kit::Rect(0, 64, 375, 603));
  screen.animateup(-60);
  // 64 - 60 = 4, read before the clock moves, so the frame holds its target as soon as the call
  // returns.
  EXPECT_EQ(inWindow().y(), 4);
  advance(0.15);
  screen.animateup(-40);  // a lower field: further up from where it is
  // The second move adds to the first: 4 - 40 = -36, not 64 - 40 = 24.
  EXPECT_EQ(inWindow().y(), -36);
  advance(0.15);
  screen.animatedown();
  advance(1);
  // One call down undoes both moves, 100 points in total, and not just the last 40.
  EXPECT_EQ(inWindow(), rest);
  // Down without having moved up stays put.
  screen.animatedown();
  advance(1);
  EXPECT_EQ(inWindow(), rest);
}

TEST_F(BaseScreenTest, AnimatingDownAfterUpPutsTheViewBackWhereItRested) {
  const auto step = [this](double seconds) { advance(seconds); };
  {
    SCOPED_TRACE("plain screen");
    expectUpAndBackDown(*pushed<BaseViewController>(), step);
  }
  {
    SCOPED_TRACE("table screen");
    expectUpAndBackDown(*pushed<BaseTableViewController>(), step);
  }
}

TEST_F(BaseScreenTest, TheKeyboardHeightComesFromTheEndFrame) {
  // The frame's top and height add up to the window's bottom edge, 451 + 216 = 667, as for a
  // keyboard resting there.
  kit::Notification note{kit::kKeyboardWillShowNotification, nullptr,
                         {{kit::kKeyboardFrameEndUserInfoKey, kit::Rect(0, 451, 375, 216)}}};
  auto plain = pushed<BaseViewController>();
  auto table = pushed<BaseTableViewController>();
  kit::LogCapture log;
  plain->keyboardWillShow(note);
  table->keyboardWillShow(note);
  EXPECT_EQ(plain->keyboardHeight(), 216.0f);
  EXPECT_EQ(table->keyboardHeight(), 216.0f);
  // Two calls but one expected line: just one of the twins logs the height, and the comparison of
  // the whole list would catch a second line.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"--键盘高度--216.000000,{{0, 451}, {375, 216}},216.000000"});

  // Without an end frame nothing changes.
  plain->keyboardWillHide(kit::Notification{kit::kKeyboardWillHideNotification, nullptr, {}});
  // The height stays at 216 because the notification carries no frame to read a new one from.
  EXPECT_EQ(plain->keyboardHeight(), 216.0f);
}

TEST_F(BaseScreenTest, AMemoryWarningReleasesOnlyAnOffScreenPlainView) {
  auto plain = pushed<BaseViewController>();
  plain->didReceiveMemoryWarning();
  EXPECT_TRUE(plain->isViewLoaded()) << "on screen";
  // Covers the plain screen, so that the same warning now finds it off screen and may drop its
  // view.
  auto table = pushed<BaseTableViewController>();
  plain->didReceiveMemoryWarning();
  EXPECT_FALSE(plain->isViewLoaded());
  navigation->popViewControllerAnimated(false);
  advance(1);
  // The table screen has been popped and is off screen too, yet it must keep its view, unlike its
  // twin.
  table->didReceiveMemoryWarning();
  EXPECT_TRUE(table->isViewLoaded());
  // The view comes back with its bar when needed again.
  EXPECT_TRUE(plain->isViewLoaded());
  EXPECT_TRUE(plain->leftBtn());
}

TEST_F(BaseScreenTest, ATouchOnTheTableScreenEndsEditing) {
  auto table = pushed<BaseTableViewController>();
  auto field = std::make_shared<kit::TextField>(kit::Rect(10, 10, 200, 30));
  table->view()->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  // Called directly with no touches, so the result can't depend on where a touch lands or on which
  // view it hits.
  table->touchesBegan({}, kit::Event{});
  EXPECT_FALSE(field->isFirstResponder());
  // The keyboard is shared by the process and would otherwise carry this case's state into the
  // next.
  kit::Keyboard::shared().reset();
}

TEST(BaseTableViewCellTest, SettingTheRecordFillsTheCellWithoutSelection) {
  // Counts the calls to the hook, to show that setting a record refreshes the cell exactly once.
  struct Cell : BaseTableViewCell {
    int updates = 0;
    void updateUI() override { ++updates; }
  };
  Cell cell;
  cell.setCellDataObj(kit::Value{{"name", "积分"}});
  EXPECT_EQ(cell.updates, 1);
  EXPECT_EQ(cell.selectionStyle(), kit::TableViewCellSelectionStyle::None);
  // The cast needs the exact stored type and throws on another, so this also proves that the
  // record was kept as a kit::Value.
  EXPECT_EQ(std::any_cast<kit::Value>(cell.cellDataObj()), (kit::Value{{"name", "积分"}}));
  EXPECT_EQ(BaseTableViewCell::cellHeightForDataObj(cell.cellDataObj()), 0.0);
}

// --- The request slot, against the sample server ---------------------------------------------

// The process's one sample server, stopped while the process is whole once the tests are over.
filmframe::server::Server& sampleServer() { return testsupport::sampleServer(); }

// Runs the screens on a real window with replies from the sample server, apart from the
// hand-driven fixture above. Setup points the API at the server and marks the network as reachable
// before a request is made.
class BaseScreenRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Clock::setCurrent(nullptr);
    // The main loop is shared by the process, so it is reset before this case starts waiting on
    // it.
    kit::RunLoop::main().reset();
    sampleServer().clearFaults();
    sampleServer().clearRequests();
    setenv(WJNetworkManager::kApiBaseEnvironmentVariable, sampleServer().baseUrl().c_str(), 1);
    // Both the stored flag and the manager's own status are set, so neither reports the app as
    // offline.
    kit::UserDefaults::standard().setBool("networkStatus", true);
    WJNetworkManager::sharedManager()->reachabilityStatusChanged(kit::Reachability::Status::ReachableViaWiFi);
    navigation = std::make_shared<kit::NavigationController>(std::make_shared<BaseViewController>());
    window = std::make_shared<kit::Window>(kit::Rect(0, 0, 375, 667));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    sampleServer().clearFaults();
    window.reset();
    navigation.reset();
    // Drains after the window and the stack are released, so that work still queued on the main
    // loop runs here and not in a later test.
    kit::RunLoop::main().drain();
  }

  // The callback keeps a reference to the counter, so the counter has to outlive the request. It
  // counts a failure as well as a success, which makes a count of 0 mean that nothing was reported
  // at all.
  std::shared_ptr<kit::HttpRequest> startPageRequest(int& calls) {
    return LSUserModel::sharedUserModel()->GetOrvelDataMethod(
        "/main/startPage", kit::Value::object(),
        [&calls](const std::optional<ApiError>&, const std::shared_ptr<ApiRetObj>&, kit::Value,
                 const std::shared_ptr<kit::HttpRequest>&) { ++calls; });
  }

  std::shared_ptr<kit::NavigationController> navigation;
  std::shared_ptr<kit::Window> window;
};

TEST_F(BaseScreenRequestTest, AScreenThatGoesBackOrIsFreedNeverHearsOfItsRequest) {
  using namespace std::chrono_literals;
  // Replies are held back a little, so the screens go away while theirs are on the wire.
  sampleServer().setFault("/main/startPage", {.delay = 300ms});

  int goneBackCalls = 0, freedCalls = 0, controlCalls = 0;
  auto goesBack = std::make_shared<BaseViewController>();
  navigation->pushViewController(goesBack, false);
  goesBack->setCurrentPageRequest(startPageRequest(goneBackCalls));
  // Holding the request here keeps it alive after the screen lets go of it, so its cancelled state
  // can still be read.
  auto request = goesBack->currentPageRequest();
  ASSERT_TRUE(request);

  // This screen is not pushed, so the local pointer is what keeps it alive and the reset below
  // destroys it.
  auto freed = std::make_shared<BaseViewController>();
  freed->setCurrentPageRequest(startPageRequest(freedCalls));
  auto freedRequest = freed->currentPageRequest();

  // The two ways out are tried side by side: one screen goes back but stays alive through its
  // local pointer, the other is destroyed without going back.
  goesBack->backAction(goesBack->leftBtn().get());
  freed.reset();
  EXPECT_EQ(navigation->topViewController(), navigation->viewControllers().front());
  EXPECT_EQ(goesBack->currentPageRequest(), nullptr);
  EXPECT_TRUE(request->isCancelled());
  EXPECT_TRUE(freedRequest->isCancelled());
  // Cancelling is not enough on its own: the callback must be detached too, so that a late reply
  // has nothing to call.
  EXPECT_FALSE(WJNetwork::getUICallback(*request));

  // A request sent after them, held back as long, does call back: by then theirs would have too.
  auto control = startPageRequest(controlCalls);
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return controlCalls > 0; }, 10s));
  // Runs what is still queued before the counters are read, so a callback that was posted but had
  // not yet run would show up.
  kit::RunLoop::main().drain();
  EXPECT_EQ(goneBackCalls, 0);
  EXPECT_EQ(freedCalls, 0);
}

}  // namespace
