#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <httplib.h>

#include "content/PianKuCell.h"
#include "content/PiankuViewController.h"
#include "kit/foundation/DateFormat.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/RefreshAutoFooter.h"
#include "kit/ui/RefreshNormalHeader.h"
#include "kit/ui/Label.h"
#include "kit/ui/Window.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/ScrollView.h"
#include "ContentTestSupport.h"

using namespace std::chrono_literals;
using filmframe::server::Fault;

namespace {

class FilmLibraryTest : public contenttest::ContentTest {
 protected:
  std::shared_ptr<PiankuViewController> open(std::optional<kit::Value> query) {
    auto screen = pushFilmLibrary(std::move(query));
    EXPECT_TRUE(screen);
    if (screen) waitFor([&] { return screen->dataSorceArr().size() == 15; }, "the first page");
    return screen;
  }
  // Every frame of a glide past the end of the grid is a downward move; waits for the page it asks.
  void glideToTheNextPage(PiankuViewController& screen) {
    auto grid = screen.collectionView();
    const std::size_t before = screen.dataSorceArr().size();
    const double end = grid->contentSize().height - grid->bounds().height();
    for (double y : {end - 30, end - 10, end + 10, end + 30, end + 50}) grid->setContentOffset({0, y});
    waitFor([&] { return screen.dataSorceArr().size() > before || screen.refreshFooter()->state() == kit::RefreshState::NoMoreData; },
            "the next page");
    app.advance(0.3);
  }
  std::vector<std::string> asked(const char* key) {
    std::vector<std::string> values;
    for (const auto& r : server().requests("/movie/getTLibrary")) values.push_back(r.query.at(key));
    return values;
  }
};

}  // namespace

TEST_F(FilmLibraryTest, DefaultTabPagesThroughTheLibraryToNoMoreData) {
  auto screen = open(std::nullopt);
  ASSERT_TRUE(screen);
  const auto first = server().requests("/movie/getTLibrary").at(0).query;
  EXPECT_EQ(first.at("pagesize"), "15");
  EXPECT_EQ(first.at("page"), "1");
  EXPECT_EQ(first.at("type"), "0");
  EXPECT_EQ(screen->selectedBtn(), screen->btn());
  const kit::Rect tab = screen->btn()->frame();
  EXPECT_EQ(screen->selectedBtnImg()->frame(), kit::Rect(tab.x() + 5, tab.maxY() - 5, tab.width() - 10, 2));
  std::size_t shown = 15;
  while (screen->refreshFooter()->state() != kit::RefreshState::NoMoreData) {
    screen->loadMore();
    waitFor([&] { return screen->dataSorceArr().size() > shown || screen->refreshFooter()->state() == kit::RefreshState::NoMoreData; },
            "the next page");
    ASSERT_LE(screen->dataSorceArr().size(), 400u);
    shown = screen->dataSorceArr().size();
  }
  // Fifty-two movies: three full pages, a short fourth, and an empty fifth that ends the list.
  EXPECT_EQ(shown, 52u);
  EXPECT_EQ(asked("page").back(), "5");
  // At the end of the list the footer tells a person, in the interface's language, that the list
  // is all there.
  auto list = screen->collectionView();
  list->setContentOffset(list->maximumContentOffset());
  app.advance(1);
  auto footerText = screen->refreshFooter()->stateViews().stateLabel();
  EXPECT_EQ(footerText->text(), "已经全部加载完毕");
  const kit::Rect seen = footerText->convertRect(footerText->bounds(), nullptr);
  EXPECT_TRUE(app.window()->bounds().contains(seen.center())) << "the footer is in view at the end";
  EXPECT_EQ(screen->dataSorceArr()[0]->name, "长夜将尽");
  EXPECT_EQ(screen->dataSorceArr()[0]->filmId, "1001");
  // A movie opens the regular composer, coming back here.
  screen->didSelectItemAtIndexPath(*screen->collectionView(), kit::IndexPath{0, 2});
  app.advance(1);
  auto composer = topScreenNamed("CommenMainFunc2ViewController");
  ASSERT_TRUE(composer);
  EXPECT_EQ(*composer->pageQueryData(), (kit::Value{{"movieId", "1003"}, {"isToRoot", "0"}}));
}

TEST_F(FilmLibraryTest, OpenedOnTheFunTabMarksItAndOpensTheFunScreen) {
  auto screen = open(kit::Value{{"type", "1"}});
  ASSERT_TRUE(screen);
  EXPECT_EQ(asked("type"), std::vector<std::string>{"1"});
  EXPECT_EQ(screen->selectedBtn(), screen->btn2());
  EXPECT_EQ(screen->selectedBtnImg()->frame().x(), screen->btn2()->frame().x() + 5);
  screen->didSelectItemAtIndexPath(*screen->collectionView(), kit::IndexPath{0, 0});
  app.advance(1);
  auto fun = topScreenNamed("MainFuctionViewController");
  ASSERT_TRUE(fun);
  EXPECT_EQ(*fun->pageQueryData(), (kit::Value{{"movieId", "1001"}, {"isToRoot", "0"}}));
}

// A page asked for before a tab switch or a pull-down belongs to a list no longer shown.
TEST_F(FilmLibraryTest, AReplyFromBeforeATabSwitchOrPullDownIsDropped) {
  for (bool tabSwitch : {true, false}) {
    SCOPED_TRACE(tabSwitch ? "tab switch" : "pull-down");
    auto screen = open(std::nullopt);
    ASSERT_TRUE(screen);
    server().clearRequests();
    server().setFault("/movie/getTLibrary", Fault{.delay = 600ms, .times = 1});
    screen->loadMore();
    ASSERT_TRUE(server().waitForRequest("/movie/getTLibrary", 2s));
    if (tabSwitch)
      screen->btnClick(*screen->btn2());
    else
      screen->pullDown();
    waitFor([&] { return server().requests("/movie/getTLibrary").size() == 2 && screen->dataSorceArr().size() == 15; },
            "the new first page");
    app.runUntil([] { return false; }, 900ms);
    EXPECT_EQ(screen->dataSorceArr().size(), 15u);
    EXPECT_EQ(screen->type(), tabSwitch ? "1" : "0");
  }
}

TEST_F(FilmLibraryTest, TheShownTabTappedAgainReloadsAndOfflinePullsShowNoNetwork) {
  auto screen = open(std::nullopt);
  ASSERT_TRUE(screen);
  screen->loadMore();
  waitFor([&] { return screen->dataSorceArr().size() == 30; }, "page 2");
  screen->btnClick(*screen->btn());
  EXPECT_TRUE(screen->dataSorceArr().empty());
  waitFor([&] { return screen->dataSorceArr().size() == 15; }, "page 1 again");
  EXPECT_EQ(asked("page"), (std::vector<std::string>{"1", "2", "1"}));

  setOnline(false);
  server().clearRequests();
  screen->pullDown();
  EXPECT_EQ(app.statusOverlayText(), "无网络");
  screen->loadMore();
  EXPECT_EQ(screen->currentPage(), "1");
  EXPECT_EQ(screen->dataSorceArr().size(), 15u);
  app.advance(1.5);
  EXPECT_TRUE(server().requests("/movie/getTLibrary").empty());
}

// The footer as a finger drives it: every frame of a glide past the end is a downward move.
TEST_F(FilmLibraryTest, TheFooterAsksForOnePageAtATimeAndAFailedPageAgain) {
  auto screen = open(std::nullopt);
  ASSERT_TRUE(screen);
  auto grid = screen->collectionView();
  app.advance(0.5);
  auto glidePastTheEnd = [&] {
    const double end = grid->contentSize().height - grid->bounds().height();
    for (double y : {end - 30, end - 10, end + 10, end + 30, end + 50}) grid->setContentOffset({0, y});
  };
  server().clearRequests();

  server().setFault("/movie/getTLibrary", Fault{.delay = 400ms, .times = 1});
  glidePastTheEnd();
  glidePastTheEnd();
  waitFor([&] { return screen->dataSorceArr().size() == 30; }, "page 2");
  glidePastTheEnd();
  waitFor([&] { return screen->dataSorceArr().size() == 45; }, "page 3");
  EXPECT_EQ(asked("page"), (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(screen->dataSorceArr()[15]->filmId, "1016");
  EXPECT_EQ(screen->dataSorceArr()[30]->filmId, "1031");

  server().setFault("/movie/getTLibrary", Fault{.status = 500, .times = 1});
  glidePastTheEnd();
  waitFor([&] { return asked("page").size() == 3 && screen->refreshFooter()->state() == kit::RefreshState::Idle; },
          "the failed page 4");
  glidePastTheEnd();
  waitFor([&] { return screen->dataSorceArr().size() == 52; }, "page 4 asked again");
  EXPECT_EQ(asked("page"), (std::vector<std::string>{"2", "3", "4", "4"}));
  EXPECT_EQ(screen->dataSorceArr()[45]->filmId, "1046");

  // The end of one tab's list is not the end of the other's; its first page comes before its second.
  screen->refreshFooter()->endRefreshingWithNoMoreData();
  server().clearRequests();
  screen->btnClick(*screen->btn2());
  EXPECT_EQ(screen->refreshFooter()->state(), kit::RefreshState::Idle);
  screen->loadMore();
  waitFor([&] { return screen->dataSorceArr().size() == 15; }, "the fun tab's first page");
  app.advance(0.5);
  EXPECT_EQ(asked("page"), std::vector<std::string>{"1"});
}

// A grid whose first page failed has no rows to load more under: where the invitation to pull
// for more would stand, it says what went wrong, as the screen said it. The rows a pull-down
// brings have the invitation under them again.
TEST_F(FilmLibraryTest, AnEmptyGridAfterAFailureSaysWhyAndInvitesMoreOnlyUnderRows) {
  kit::UserDefaults::standard().setBool(kit::DateFormat::formatNow("yyyy-MM-dd"), true);
  server().setFault("/movie/getTLibrary?page=1", Fault{.status = 500});
  showInitialScene();
  WJUtility::sharedInstance()->pushControllerWithIdentifier("PiankuViewController", std::nullopt);
  std::string said;
  waitFor([&] {
    if (auto text = app.statusOverlayText()) said = *text;
    return !said.empty();
  }, "the failure said");
  auto screen = std::dynamic_pointer_cast<PiankuViewController>(app.topViewController());
  ASSERT_TRUE(screen);
  app.advance(3);
  EXPECT_TRUE(screen->dataSorceArr().empty());
  EXPECT_FALSE(showsText(kit::RefreshAutoFooter::kIdleText));
  EXPECT_TRUE(showsText(said)) << "the empty grid says \"" << said << "\"";

  server().clearFaults();
  pullDown(*screen->collectionView());
  waitFor([&] { return screen->dataSorceArr().size() == 15; }, "the first page");
  auto grid = screen->collectionView();
  grid->setContentOffset({0, grid->maximumContentOffset().y}, false);
  app.advance(0.5);
  EXPECT_TRUE(showsText(kit::RefreshAutoFooter::kIdleText));
}

// Seen from deep in one tab's list (page 3, or its very end), the other tab starts at its top with
// its first rows, and its first page is asked for once; the same going back.
TEST_F(FilmLibraryTest, ATabSwitchFromDeepInTheListShowsTheOtherTabsFirstRows) {
  auto screen = open(std::nullopt);
  ASSERT_TRUE(screen);
  auto grid = screen->collectionView();
  auto switchTo = [&](const char* tab, const char* type) {
    SCOPED_TRACE(tab);
    server().clearRequests();
    ASSERT_TRUE(app.tapButton(tab));
    waitFor([&] { return screen->dataSorceArr().size() == 15; }, "the first page");
    for (int frame = 0; frame < 10; ++frame) app.advance(0.02);
    app.runUntil([] { return false; }, 300ms);
    EXPECT_EQ(asked("page"), std::vector<std::string>{"1"});
    EXPECT_EQ(asked("type"), std::vector<std::string>{type});
    // What a person sees: the grid's first rows, not white.
    const kit::Rect shown = windowFrame(*grid);
    const kit::Rect firstRow(shown.x(), shown.y(), shown.width(), 150);
    const auto shot = app.screenshot();
    EXPECT_LT(countPixels(*shot, firstRow, isWhite), firstRow.width() * firstRow.height() * 4 * 0.9)
        << "the first row is drawn";
    EXPECT_EQ(grid->contentOffset().y, -grid->contentInset().top);
  };
  while (screen->dataSorceArr().size() < 3 * 15) glideToTheNextPage(*screen);
  switchTo(PiankuViewController::kFunTab, "1");
  // The fun tab paged to its very end, then back to the default tab.
  while (screen->refreshFooter()->state() != kit::RefreshState::NoMoreData) glideToTheNextPage(*screen);
  switchTo(PiankuViewController::kDefaultTab, "0");
  for (int page = 1; page < 3; ++page) glideToTheNextPage(*screen);
  switchTo(PiankuViewController::kFunTab, "1");
}

namespace {

// On the default tab, the longer of the two lists: four pages.
class FilmLibraryPagingTest : public FilmLibraryTest {
 protected:
  std::shared_ptr<PiankuViewController> screen;
  contenttest::PagedScreen paged() {
    return pagedScreen(
        screen,
        [this] {
          screen = pushFilmLibrary(kit::Value{{"type", "0"}});
          ASSERT_TRUE(screen);
        },
        &PiankuViewController::collectionView, &PiankuViewController::dataSorceArr,
        [](const PianKuModel& movie) { return movie.filmId; });
  }
  // The default tab's movies as the server lists them, asked in one page.
  std::vector<std::string> tabMovies() {
    httplib::Client client(server().baseUrl());
    auto reply = client.Get("/movie/getTLibrary?type=0&page=1&pagesize=1000");
    std::vector<std::string> ids;
    if (!reply) return ids;
    const kit::Value list = kit::Value::parse(reply->body);
    for (const auto& movie : list["allRecord"]) ids.push_back(movie["id"].get<std::string>());
    return ids;
  }
};

}  // namespace

// Whatever the pages go through, the grid ends up holding every movie of the tab once and in
// order, and the footer says "all loaded" only then: a failed first page is asked again before
// page 2, and a movie that moved on to the next page while the grid was read is listed once.
TEST_F(FilmLibraryPagingTest, EveryMovieOnceAndInOrderWhateverThePagesGoThrough) {
  const auto all = tabMovies();
  ASSERT_GT(all.size(), 45u);
  const contenttest::PagingCase cases[] = {
      {"page 1 failing (500), then flings", {spoil(1, Fault{.status = 500}), kOpen, kRest, kFling}},
      {"page 1 slow then failing, a fling meanwhile", {spoil(1, Fault{.delay = 500ms, .status = 500}), kOpen, kFling}},
      {"page 2 slow, a pull-down on its way", {kOpen, kRest, spoil(2, Fault{.delay = 500ms}), kFling, kPull}},
      {"page 3 a server error", {spoil(3, Fault{.status = 200, .body = R"({"code":"1","comment":"维护中"})"}), kOpen}},
      {"page 2 beginning with page 1's last movie",
       {spoil(2, pageRepeatingTheRowBefore(std::string("/movie/getTLibrary?type=0&pagesize=") + PiankuViewController::kPageSize, 2)), kOpen}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(playPaging("/movie/getTLibrary", c.steps, paged(), all.size()), all);
    server().clearFaults();
  }
}

// A poster fills its cell without being squashed: the picture its link asks for has the cell's
// shape (within a fiftieth).
TEST_F(FilmLibraryTest, PostersHaveTheShapeOfTheirCells) {
  auto screen = open(std::nullopt);
  ASSERT_TRUE(screen);
  std::vector<std::shared_ptr<PianKuCell>> cells;
  for (std::int64_t row = 0; row < 6; ++row) {
    auto cell = std::dynamic_pointer_cast<PianKuCell>(screen->collectionView()->cellForItemAtIndexPath({0, row}));
    ASSERT_TRUE(cell) << row;
    cells.push_back(cell);
  }
  const auto placeholder = kit::NamedImage::named("image_holder3");
  waitFor([&] {
    return std::all_of(cells.begin(), cells.end(), [&](const auto& cell) {
      const auto image = cell->imgView()->image();
      return image && image != placeholder;
    });
  }, "the posters");
  for (const auto& cell : cells) {
    const auto image = cell->imgView()->image();
    const kit::Rect frame = cell->imgView()->frame();
    const double shape = (double(image->pixelWidth()) / image->pixelHeight()) / (frame.width() / frame.height());
    EXPECT_NEAR(shape, 1.0, 0.02) << image->pixelWidth() << "x" << image->pixelHeight() << " in " << frame.width()
                                  << "x" << frame.height();
  }
}
