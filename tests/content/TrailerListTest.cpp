/*
 * Drives the trailer list screen against the sample server and checks what it lists, what its
 * footer says and which pages it asked for. Replies arrive while the app runs, so the cases start
 * an action, wait for a visible result such as a row count, and then read the server's request
 * log. Replies and faults are put on the server before the action that should meet them. The later
 * fixture replays whole paging stories through shared steps and compares the final list with the
 * full one.
 */
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/MovieTrailerController.h"
#include "kit/ui/RefreshAutoFooter.h"
#include "kit/ui/RefreshNormalHeader.h"
#include "ui/web/D3WebController.h"
#include "ui/web/D3WebModel.h"
#include "ContentTestSupport.h"

using namespace std::chrono_literals;
using filmframe::server::Fault;

namespace {

// Fixture for cases that begin with a loaded first page. open() returns once 20 rows are in, so a
// case can count further requests from there, and pagesAsked() turns the request log into page
// numbers in the order asked.
class TrailerListTest : public contenttest::ContentTest {
 protected:
  std::shared_ptr<MovieTrailerController> open() {
    auto screen = std::make_shared<MovieTrailerController>();
    showPushed(screen);
    waitFor([&] { return screen->movieArray().size() == 20; }, "the first page");
    return screen;
  }
  std::vector<std::string> pagesAsked() {
    std::vector<std::string> pages;
    for (const auto& r : server().requests("/movie/yugaodianying")) {
      // A wrong page size is reported without stopping the loop, so the caller still gets the full
      // page list to compare.
      EXPECT_EQ(r.query.at("pagesize"), "20");
      pages.push_back(r.query.at("page"));
    }
    return pages;
  }
};

}  // namespace

// The 50 trailers come as 20, 20 and 10. The short third page does not spare the fourth request:
// the expected log holds page 4, and the footer is awaited only after that load.
TEST_F(TrailerListTest, PagesTwentyTwentyTenThenNoMoreUntilAPullDown) {
  auto screen = open();
  EXPECT_EQ(screen->navTitleLabel()->text(), "预告电影");
  EXPECT_EQ(screen->movieTrailerTableView()->numberOfRowsInSection(0), 20);
  for (std::size_t expected : {40u, 50u}) {
    screen->loadMoreMovieTrailerData();
    waitFor([&] { return screen->movieArray().size() == expected; }, "the next page");
  }
  screen->loadMoreMovieTrailerData();
  waitFor([&] { return screen->refreshFooter()->state() == kit::RefreshState::NoMoreData; }, "no more trailers");
  EXPECT_EQ(screen->movieArray().size(), 50u);
  screen->refreshMovieTrailerData();
  // The list held 50 rows before the pull-down, so a size of 20 can only mean that page 1 replaced
  // them and was not appended.
  waitFor([&] { return screen->movieArray().size() == 20; }, "page 1 again");
  EXPECT_EQ(screen->refreshFooter()->state(), kit::RefreshState::Idle);
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "2", "3", "4", "1"}));
}

// A server error keeps the rows, and the page that failed is the one the next load-more asks.
// The white titles read over every picture, light ones too.
TEST_F(TrailerListTest, EveryRowTitleReadsOverItsPicture) {
  auto screen = open();
  app.advance(1);
  // Findings carry a name, not a row, so the titles on the list are gathered first and low
  // contrast elsewhere on the screen is ignored.
  std::set<std::string> titles;
  for (const auto& movie : screen->movieArray()) titles.insert(movie->name());
  // Collected as printable lines, so that a failure shows each pale title and not just a count.
  std::vector<std::string> pale;
  for (const auto& finding : app.check()) {
    if (finding.kind == kit::ScreenFinding::Kind::LowContrast && titles.contains(finding.name)) {
      pale.push_back(finding.line());
    }
  }
  EXPECT_EQ(pale, std::vector<std::string>{});
}

TEST_F(TrailerListTest, AServerErrorOnLoadMoreKeepsTheRowsAndAsksThatPageAgain) {
  auto screen = open();
  server().setReply("/movie/yugaodianying", {{"code", "1"}, {"comment", "维护中"}});
  screen->loadMoreMovieTrailerData();
  // Request 1 is the page loaded by open(), request 2 the load-more that meets the error reply.
  ASSERT_TRUE(server().waitForRequestCount("/movie/yugaodianying", 2, 2s));
  // The condition is never true, so this runs the app for the full 300 ms. The server has seen the
  // request by now, but the app still needs time to handle the reply; without it the row count
  // would be checked too early.
  app.runUntil([] { return false; }, 300ms);
  EXPECT_EQ(screen->movieArray().size(), 20u);
  EXPECT_NE(screen->refreshFooter()->state(), kit::RefreshState::Refreshing);
  server().clearReply("/movie/yugaodianying");
  screen->loadMoreMovieTrailerData();
  waitFor([&] { return screen->movieArray().size() == 40; }, "page 2");
  // The second "2" is the point: a failed load does not move the page number on, so no block of 20
  // trailers is skipped.
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "2", "2"}));
}

// Scrolled to the end as a person does, with one page failing on the way: every trailer is listed,
// each once.
TEST_F(TrailerListTest, AfterOneFailedPageTheListHoldsEveryTrailerOnce) {
  // The same failure in two forms: an HTTP 500, and a 200 whose body carries the code "1". Each
  // strikes once, so the next request for page 2 gets the real page.
  const Fault faults[] = {Fault{.status = 500, .times = 1},
                          Fault{.status = 200, .times = 1, .body = R"({"code":"1","comment":"维护中"})"}};
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.status);
    // Both passes share one server, so the log is emptied before the second screen opens.
    server().clearRequests();
    auto screen = open();
    auto table = screen->movieTrailerTableView();
    // Set after open() and tied to page=2, so the first page is not touched.
    server().setFault("/movie/yugaodianying?page=2", fault);
    // Four glides are enough if each asks one page: 2 failing, 2 again, 3, and 4 which ends the
    // list. The limit of 8 leaves room and keeps a list that never ends from looping forever.
    for (int glide = 0; glide < 8 && screen->refreshFooter()->state() != kit::RefreshState::NoMoreData; ++glide) {
      const std::size_t asked = server().requests("/movie/yugaodianying").size();
      // Worked out anew for each glide, because the content grows by a page's rows and the end
      // moves down with it.
      const double end = table->contentSize().height - table->bounds().height();
      // Goes from 30 before the end to 30 past it in steps of 20, so the table sees the end being
      // crossed and not one jump.
      for (double y : {end - 30, end - 10, end + 10, end + 30}) table->setContentOffset({0, y});
      // Both halves are needed: the larger count proves that this glide asked for something, and
      // the footer leaving Refreshing that the answer was dealt with.
      waitFor([&] { return server().requests("/movie/yugaodianying").size() > asked && screen->refreshFooter()->state() != kit::RefreshState::Refreshing; },
              "a page");
      app.advance(0.3);
    }
    ASSERT_EQ(table->numberOfRowsInSection(0), 50);
    // With 50 rows already confirmed, 50 different names mean that no trailer is listed twice and
    // so none is missing.
    std::set<std::string> names;
    for (const auto& trailer : screen->movieArray()) names.insert(trailer->name());
    EXPECT_EQ(names.size(), 50u);
    server().clearFault("/movie/yugaodianying?page=2");
  }
}

TEST_F(TrailerListTest, ATapOpensTheTrailersPageWithItsShareTexts) {
  // The reply is fixed before the screen exists, so its first load brings this single trailer.
  // open() cannot serve here, as it waits for 20 rows.
  server().setReply("/movie/yugaodianying",
                    {{"code", "0"},
                     {"allRecord", {{{"name", "夜航 预告片"}, {"imageurl", "{{base}}/pic/t.jpg"},
                                     {"url", "  {{base}}/web/trailer.html?id=1001  "}, {"sharetitle", "看预告"}, {"shareinfo", "好看"}}}}});
  auto screen = std::make_shared<MovieTrailerController>();
  showPushed(screen);
  waitFor([&] { return screen->movieArray().size() == 1; }, "the trailer");
  screen->didSelectRowAtIndexPath(*screen->movieTrailerTableView(), kit::IndexPath{0, 0});
  app.advance(1);
  auto web = std::dynamic_pointer_cast<D3WebController>(app.topViewController());
  ASSERT_TRUE(web);
  const auto& model = *web->d3WebModel();
  // The record's url has blanks on both sides and a {{base}} mark; the page must get it trimmed
  // and with the server's address filled in.
  EXPECT_EQ(model.urlString(), server().baseUrl() + "/web/trailer.html?id=1001");
  EXPECT_EQ(model.titleString(), "夜航 预告片");
  EXPECT_EQ(model.shareTitle(), "看预告");
  EXPECT_EQ(model.shareContent(), "好看");
  EXPECT_EQ(model.shareImageUrl(), "");
}

TEST_F(TrailerListTest, PullingDownOfflineShowsNoNetworkAndStops) {
  auto screen = open();
  setOnline(false);
  // Drops the first page's request from the log, so the empty log at the end speaks for the
  // pull-down alone.
  server().clearRequests();
  screen->refreshHeader()->beginRefreshing();
  app.advance(0.5);
  EXPECT_EQ(app.statusOverlayText(), "无网络");
  EXPECT_FALSE(screen->refreshHeader()->isRefreshing());
  EXPECT_TRUE(server().requests("/movie/yugaodianying").empty());
}

namespace {

// Adds what the shared paging player needs to work this screen: how to open it, its table, its
// records and the uuid that identifies each one.
class TrailerPagingTest : public TrailerListTest {
 protected:
  // Filled by the opener in paged() when that runs, with a new controller each time, so one case's
  // rows and page number do not carry over to the next.
  std::shared_ptr<MovieTrailerController> screen;
  contenttest::PagedScreen paged() {
    return pagedScreen(
        screen, [this] { showPushed(screen = std::make_shared<MovieTrailerController>()); },
        &MovieTrailerController::movieTrailerTableView, &MovieTrailerController::movieArray,
        [](const MovieTrailerModel& trailer) { return trailer.uuid(); });
  }
};

}  // namespace

// Whatever the pages go through, the list ends up holding every trailer once and in order, and
// the footer says "all loaded" only then: a failed first page is asked again before page 2, a
// reply that is not JSON or a good code without its records is no end of the list, a page asked
// before a pull-down is not added to the list that pull-down brings, and a trailer that moved on
// to the next page while the list was read is listed once.
TEST_F(TrailerPagingTest, EveryTrailerOnceAndInOrderWhateverThePagesGoThrough) {
  const Fault notJson{.action = Fault::Action::NotJson};
  const Fault held{.delay = 500ms};
  // Each case is a name and its steps in order; the first argument of spoil is the page it
  // strikes. A spoil before kOpen is in place for the first load, one after it meets only later
  // requests. In the last case t20 ends page 1 and begins page 2 as well, and must still be listed
  // once.
  const contenttest::PagingCase cases[] = {
      {"page 1 failing, then flings", {spoil(1, Fault{.status = 500}), kOpen, kRest, kFling}},
      {"page 1 slow then failing, a fling meanwhile", {spoil(1, Fault{.delay = 500ms, .status = 500}), kOpen, kFling}},
      {"page 2 not JSON", {spoil(2, notJson), kOpen, kRest}},
      {"a pull-down answered not JSON", {kOpen, kRest, kFling, kRest, spoil(1, notJson), kPull}},
      {"page 2 held, back to the top, a pull-down", {kOpen, kRest, spoil(2, held), kFling, kPull}},
      {"page 3 a server error", {spoil(3, Fault{.status = 200, .body = R"({"code":"1","comment":"维护中"})"}), kOpen}},
      {"page 2 a good code without its records", {spoil(2, Fault{.status = 200, .body = R"({"code":"0","comment":""})"}), kOpen}},
      {"page 2 beginning with page 1's last trailer",
       {spoil(2, pageRepeatingTheRowBefore(std::string(MovieTrailerController::kPath) + "?pagesize=20", 2)), kOpen}},
  };
  // The uuids t1 to t50 in server order. Comparing whole vectors catches a missing, a repeated and
  // a misplaced trailer alike.
  std::vector<std::string> all;
  for (int i = 1; i <= 50; ++i) all.push_back("t" + std::to_string(i));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(playPaging(MovieTrailerController::kPath, c.steps, paged(), all.size()), all);
    // A fault that was not used up would otherwise strike the next case.
    server().clearFaults();
  }
}

// A pull-down whose first page does not read keeps the rows shown, and says nothing is loaded
// to the end.
TEST_F(TrailerPagingTest, APullDownAnsweredWithoutJsonKeepsTheRows) {
  auto opened = open();
  server().setFault("/movie/yugaodianying", Fault{.action = Fault::Action::NotJson, .times = 1});
  pullDown(*opened->movieTrailerTableView());
  // The count of 2 is open()'s page plus the pull-down, so the wait below cannot pass before the
  // refresh has even been sent.
  ASSERT_TRUE(server().waitForRequestCount("/movie/yugaodianying", 2, 5s));
  waitFor([&] { return !opened->refreshHeader()->isRefreshing(); }, "the refresh ends");
  EXPECT_EQ(opened->movieTrailerTableView()->numberOfRowsInSection(0), 20);
  EXPECT_NE(opened->refreshFooter()->state(), kit::RefreshState::NoMoreData);
}
