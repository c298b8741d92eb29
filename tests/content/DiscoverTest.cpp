#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "content/DiscoverCell.h"
#include "content/DiscoverHeaderView.h"
#include "content/DiscoverViewController.h"
#include "mall/IntegralShopViewController.h"
#include "content/MovieTrailerController.h"
#include "content/PageDataCache.h"
#include "kit/net/HttpEngine.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshAutoFooter.h"
#include "kit/ui/RefreshNormalHeader.h"
#include "kit/ui/Window.h"
#include "ui/web/D3WebController.h"
#include "ui/web/D3WebModel.h"
#include "ContentTestSupport.h"

using namespace std::chrono_literals;
using filmframe::server::Fault;

namespace {

class DiscoverTest : public contenttest::ContentTest {
 protected:
  std::shared_ptr<DiscoverViewController> open() {
    auto screen = std::make_shared<DiscoverViewController>();
    showPushed(screen);
    waitFor([&] { return screen->tableDataArr().size() == 10 && screen->headerView()->buttons().size() == 5; },
            "two advert pages and the modules");
    app.advance(1);  // the loading overlay fades
    return screen;
  }
  // Opened offline: the stored banner, modules and first page show.
  std::shared_ptr<DiscoverViewController> openOffline() {
    setOnline(false);
    auto screen = std::make_shared<DiscoverViewController>();
    showPushed(screen);
    app.advance(0.5);
    EXPECT_EQ(screen->headerView()->buttons().size(), 5u);
    EXPECT_TRUE(screen->headerView()->picView());
    // Offline the footer asks nothing more: only the stored first page shows.
    EXPECT_EQ(screen->tableDataArr().size(), 5u);
    return screen;
  }
};

}  // namespace

TEST_F(DiscoverTest, OpensWithBannerModulesAndAdvertPagesOneAndTwo) {
  auto screen = open();
  EXPECT_EQ(screen->navTitleLabel()->text(), "发现");
  std::vector<std::string> pages;
  for (const auto& r : server().requests("/found/foundAdvert")) pages.push_back(r.query.at("page"));
  std::sort(pages.begin(), pages.end());  // both go out at once and may arrive in either order
  EXPECT_EQ(pages, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(screen->headerView()->frame().height(), 300);
  EXPECT_TRUE(screen->headerView()->picView());
  EXPECT_EQ(screen->backgroundTableview()->numberOfRowsInSection(0), 10);
  // Only page 1 is kept for offline use.
  const auto stored = PageDataCache::readDataWithDirectory("foundAdvert");
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["allRecord"][0]["uuid"], "a1");
  EXPECT_EQ((*stored)["allRecord"].size(), 5u);
  EXPECT_TRUE(PageDataCache::readDataWithDirectory("found_banner"));
  EXPECT_TRUE(PageDataCache::readDataWithDirectory("found_showModular"));
}

TEST_F(DiscoverTest, PullDownEmptiesTheRowsAtOnceAndReloadsOnlyTheAdverts) {
  auto screen = open();
  server().clearRequests();
  screen->loadNewData();
  EXPECT_EQ(screen->backgroundTableview()->numberOfRowsInSection(0), 0) << "rows follow the emptied list";
  waitFor([&] { return screen->tableDataArr().size() == 5; }, "page 1 again");
  EXPECT_TRUE(server().requests("/found/banner").empty());
  EXPECT_TRUE(server().requests("/found/showModular").empty());
  // The adverts run out after 23: the footer stops asking.
  for (int i = 0; i < 5; ++i) {
    if (screen->refreshFooter()->state() == kit::RefreshState::NoMoreData) break;
    const std::size_t before = screen->tableDataArr().size();
    screen->loadMoreData();
    waitFor([&] { return screen->tableDataArr().size() > before || screen->refreshFooter()->state() == kit::RefreshState::NoMoreData; }, "a page");
  }
  EXPECT_EQ(screen->tableDataArr().size(), 23u);
  EXPECT_EQ(screen->refreshFooter()->state(), kit::RefreshState::NoMoreData);
}

// On a busy phone the first page's reply can be back, waiting on the main loop, before the
// screen is in the window and its footer asks for the second page: the second page is asked for
// all the same.
TEST_F(DiscoverTest, AFirstPageBackBeforeTheScreenIsShownStillLeadsToTheSecond) {
  auto screen = std::make_shared<DiscoverViewController>();
  auto stack = std::make_shared<kit::NavigationController>(screen);
  screen->loadViewIfNeeded();
  ASSERT_TRUE(kit::HttpEngine::shared().waitUntilIdle(testsupport::scaled(15s)));
  app.setRoot(stack);
  waitFor([&] { return screen->tableDataArr().size() == 10; }, "advert pages 1 and 2");
  EXPECT_EQ(server().requests("/found/foundAdvert").size(), 2u);
}

TEST_F(DiscoverTest, ModulesLeadToNativeScreensOrWebPages) {
  auto screen = open();
  const auto& buttons = screen->headerView()->buttons();
  app.tap(*buttons[1]);  // 预告电影
  app.advance(1);
  EXPECT_TRUE(std::dynamic_pointer_cast<MovieTrailerController>(app.topViewController()));
  app.navigationStack().front()->navigationController()->popToRootViewControllerAnimated(false);
  app.advance(1);
  app.tap(*buttons[2]);  // 积分商城
  app.advance(1);
  EXPECT_TRUE(std::dynamic_pointer_cast<IntegralShopViewController>(app.topViewController()));
  app.navigationStack().front()->navigationController()->popToRootViewControllerAnimated(false);
  app.advance(1);
  // Web pages titled with the module's name, the first module's too: it names its page.
  const struct {
    int button;
    const char* page;
    const char* title;
  } pages[] = {{0, "/web/meet.html", "见面会"}, {4, "/web/about.html", "关于我们"}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.title);
    app.tap(*buttons[page.button]);
    app.advance(1);
    auto web = std::dynamic_pointer_cast<D3WebController>(app.topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->d3WebModel()->urlString(), server().baseUrl() + page.page);
    EXPECT_EQ(web->d3WebModel()->titleString(), page.title);
    app.navigationStack().front()->navigationController()->popToRootViewControllerAnimated(false);
    app.advance(1);
  }
}

TEST_F(DiscoverTest, OfflineOpeningUsesTheStoredPagesWithoutARequest) {
  open();
  server().clearRequests();
  openOffline();
  for (const char* path : {"/found/banner", "/found/showModular", "/found/foundAdvert"}) {
    EXPECT_TRUE(server().requests(path).empty()) << path;
  }
}

// The app believes it is online, but the server is gone: the page shows the stored banner,
// modules and first advert page, as an offline opening does, rather than nothing.
TEST_F(DiscoverTest, ServerGoneWhileOnlineShowsTheStoredPages) {
  open();
  server().clearRequests();
  server().setFault("*", Fault{.action = Fault::Action::Close});
  auto screen = std::make_shared<DiscoverViewController>();
  showPushed(screen);
  waitFor([&] { return !server().requests("/found/showModular").empty() && !server().requests("/found/foundAdvert").empty(); },
          "the requests");
  app.runUntil([&] { return screen->headerView()->buttons().size() == 5 && screen->tableDataArr().size() == 5; }, 5s);
  server().clearFault("*");
  EXPECT_EQ(screen->headerView()->buttons().size(), 5u);
  EXPECT_TRUE(screen->headerView()->picView());
  EXPECT_EQ(screen->tableDataArr().size(), 5u);
}

// Refusals, bodies that are not JSON and replies without their records leave the last good
// page for an offline opening.
TEST_F(DiscoverTest, OnlyAGoodReplyReplacesThePageAnOfflineOpeningShows) {
  open();
  const char* const paths[] = {"/found/banner", "/found/showModular", "/found/foundAdvert"};
  for (const auto& [name, spoil] : replySpoilers()) {
    SCOPED_TRACE(name);
    setOnline(true);
    server().clearRequests();
    for (const char* path : paths) spoil(path);
    auto spoilt = std::make_shared<DiscoverViewController>();
    showPushed(spoilt);
    waitFor([&] { return !server().requests("/found/showModular").empty() && !server().requests("/found/foundAdvert").empty(); },
            "the spoilt requests");
    app.runUntil([&] { return !spoilt->refreshFooter()->isRefreshing() && !spoilt->refreshHeader()->isRefreshing(); }, 2s);
    server().clearFaults();
    server().clearReplies();

    openOffline();
  }
}

namespace {

std::string infoOfRow(kit::TableView& table, std::int64_t row) {
  auto cell = std::dynamic_pointer_cast<DiscoverCell>(table.cellForRowAtIndexPath(kit::IndexPath{0, row}));
  return cell ? cell->detailLbl()->text() : "(not on screen)";
}

}  // namespace

// Pages 1 and 2 go out together; here page 2 is always answered first. The rows read in page
// order all the same.
TEST_F(DiscoverTest, AdvertRowsComeInPageOrderWhicheverPageIsAnsweredFirst) {
  for (int opening = 0; opening < 10; ++opening) {
    SCOPED_TRACE(opening);
    server().clearRequests();
    server().setFault("/found/foundAdvert?page=1", Fault{.delay = 200ms, .times = 1});
    auto screen = open();
    auto table = screen->backgroundTableview();
    table->layoutIfNeeded();
    EXPECT_EQ(infoOfRow(*table, 0).rfind("第1期", 0), 0u) << infoOfRow(*table, 0);
    table->scrollToRowAtIndexPath(kit::IndexPath{0, 5}, kit::TableViewScrollPosition::Top, false);
    table->layoutIfNeeded();
    EXPECT_EQ(infoOfRow(*table, 5).rfind("第6期", 0), 0u) << infoOfRow(*table, 5);
    server().clearFault("/found/foundAdvert?page=1");
  }
}

// Scrolled down as a person does, each fling bringing the next page: a page that failed is asked
// again, so every advert is listed once and in order, and the last row and the "no more data"
// footer can be seen whole.
TEST_F(DiscoverTest, AFailedPageIsAskedAgainAndTheEndOfTheListCanBeSeenWhole) {
  server().setFault("/found/foundAdvert?page=3", Fault{.status = 500, .times = 1});
  auto screen = open();
  auto table = screen->backgroundTableview();
  const kit::Rect area = windowFrame(*table);
  for (int fling = 0; fling < 12 && screen->refreshFooter()->state() != kit::RefreshState::NoMoreData; ++fling) {
    stroke({187, area.maxY() - 40}, {187, area.minY() + 40}, 4, 0.016);
    app.runUntil([&] { return screen->refreshFooter()->state() != kit::RefreshState::Refreshing; }, 2s);
  }
  ASSERT_EQ(screen->refreshFooter()->state(), kit::RefreshState::NoMoreData);
  ASSERT_EQ(table->numberOfRowsInSection(0), 23);
  for (std::size_t i = 0; i < 23; ++i) EXPECT_EQ(screen->tableDataArr()[i]->uuid, "a" + std::to_string(i + 1));
  // Resting at the end after one more fling: the last row and the footer are inside the screen.
  stroke({187, area.maxY() - 40}, {187, area.minY() + 40}, 4, 0.016);
  app.advance(2);
  const kit::Rect screenArea = app.window()->bounds();
  auto last = table->cellForRowAtIndexPath(kit::IndexPath{0, 22});
  ASSERT_TRUE(last);
  EXPECT_LE(windowFrame(*last).maxY(), screenArea.maxY());
  EXPECT_LE(windowFrame(*screen->refreshFooter()).maxY(), screenArea.maxY() + 0.5);
}

// Replies of no use (not JSON, cut short, a server error) end both refresh controls.
TEST_F(DiscoverTest, BrokenAdvertRepliesLeaveNoSpinner) {
  const Fault faults[] = {Fault{.action = Fault::Action::NotJson}, Fault{.action = Fault::Action::Truncated},
                          Fault{.status = 200, .body = R"({"code":"1","comment":"维护中"})"}};
  for (const auto& fault : faults) {
    SCOPED_TRACE(filmframe::server::actionName(fault.action) + std::string(" ") + fault.body);
    server().clearRequests();
    server().setFault("/found/foundAdvert", fault);
    auto screen = std::make_shared<DiscoverViewController>();
    showPushed(screen);
    ASSERT_TRUE(server().waitForRequestCount("/found/foundAdvert", 2, 5s));
    app.runUntil([&] { return !screen->refreshFooter()->isRefreshing() && !screen->refreshHeader()->isRefreshing(); }, 2s);
    app.advance(1);
    EXPECT_FALSE(screen->refreshFooter()->isRefreshing());
    EXPECT_FALSE(screen->refreshHeader()->isRefreshing());
    screen->refreshHeader()->beginRefreshing();
    app.advance(0.5);
    ASSERT_TRUE(server().waitForRequestCount("/found/foundAdvert", 3, 5s));
    app.runUntil([&] { return !screen->refreshHeader()->isRefreshing(); }, 2s);
    EXPECT_FALSE(screen->refreshHeader()->isRefreshing());
    server().clearFault("/found/foundAdvert");
  }
}

TEST(DiscoverHeaderLayout, HeightsAndButtonFramesByModuleCount) {
  const std::pair<std::size_t, double> heights[] = {{0, 200}, {1, 280}, {2, 280}, {5, 300}, {6, 400}, {7, 400}};
  for (const auto& [count, height] : heights) EXPECT_EQ(DiscoverViewController::headerHeightForModuleCount(count), height) << count;
  struct Case {
    std::size_t count, index;
    kit::Rect frame;
  };
  const Case cases[] = {{1, 0, {30, 200, 315, 60}},      {2, 1, {202, 200, 143, 60}},   {5, 1, {96.25, 205, 50, 50}},
                        {5, 4, {295, 205, 50, 50}},      {7, 3, {290, 205, 50, 50}},    {7, 5, {145, 301, 85, 50}},
                        {8, 7, {290, 301, 50, 50}},      {9, 0, {0, 0, 0, 0}}};
  for (const auto& c : cases) {
    EXPECT_EQ(DiscoverHeaderView::buttonFrame(c.index, c.count, 180, 375, 1, 1), c.frame) << c.count << "/" << c.index;
  }
}

namespace {

class DiscoverPagingTest : public DiscoverTest {
 protected:
  std::shared_ptr<DiscoverViewController> screen;
  contenttest::PagedScreen paged() {
    return pagedScreen(
        screen, [this] { showPushed(screen = std::make_shared<DiscoverViewController>()); },
        &DiscoverViewController::backgroundTableview, &DiscoverViewController::tableDataArr,
        [](const DiscoverTableModel& advert) { return advert.uuid; });
  }
};

}  // namespace

// Whatever the pages go through (slow, failing, not JSON, the empty page past the end answered
// first, a pull-down on the way, an advert moved on to the next page while the list is read),
// the list ends up holding every advert once and in order, and
// the footer says "all loaded" only then. Slow pages are slow enough for a fling to happen while
// they are on their way.
TEST_F(DiscoverPagingTest, EveryAdvertOnceAndInOrderWhateverThePagesGoThrough) {
  const Fault slowFailure{.delay = 500ms, .status = 500};
  const Fault slow{.delay = 400ms};
  const contenttest::PagingCase cases[] = {
      {"page 1 slow then failing, a fling meanwhile", {spoil(1, slowFailure), kOpen, kFling, kFling}},
      {"page 1 not JSON", {spoil(1, Fault{.action = Fault::Action::NotJson}), kOpen, kFling}},
      {"page 1 a server error", {spoil(1, Fault{.status = 200, .body = R"({"code":"1","comment":"维护中"})"}), kOpen}},
      {"page 1 slow, the pages after it back first", {spoil(1, slow), kOpen, kFling, kFling}},
      {"page 3 failing, then slow and a pull-down on its way",
       {spoil(3, Fault{.status = 500}), kOpen, kRest, kFling, kRest, kFling, spoil(3, slow), kFling, kPull}},
      {"a pull-down whose page 1 fails", {kOpen, kRest, kFling, spoil(1, Fault{.action = Fault::Action::Truncated}), kPull}},
      {"page 3 beginning with page 2's last advert",
       {spoil(3, pageRepeatingTheRowBefore("/found/foundAdvert?id=&pagesize=5", 3)), kOpen}},
  };
  std::vector<std::string> all;
  for (int i = 1; i <= 23; ++i) all.push_back("a" + std::to_string(i));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(playPaging("/found/foundAdvert", c.steps, paged(), all.size()), all);
    server().clearFaults();
  }
}
