/*
 * Drives the search screen against the test server and compares the texts of its rows, which show
 * either the stored history or the results of a search. History is kept in user defaults as a list
 * of one-pair objects, name to movie id. Choosing a row opens the composer with that id, and the
 * tests follow it from the list to the composer's query and back into the history. The last two
 * tests cover touches on the search bar and replies that arrive late.
 */
#include <chrono>
#include <memory>
#include <string>

#include "content/HomePageViewController.h"
#include "content/SearchViewController.h"
#include "kit/foundation/DateFormat.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpEngine.h"
#include "kit/ui/Label.h"
#include "ui/alert/KNVAlertView.h"
#include "ui/alert/UIViewController+alertView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"
#include "ContentTestSupport.h"

using namespace std::chrono_literals;

namespace {

class SearchTest : public contenttest::ContentTest {
 protected:
  std::shared_ptr<SearchViewController> open() {
    auto screen = std::make_shared<SearchViewController>();
    showPushed(screen);
    return screen;
  }
  void search(SearchViewController& screen, const std::string& key) {
    // Earlier requests are dropped first, otherwise the wait below could be met by a previous
    // search.
    server().clearRequests();
    screen.mySearchBar()->setText(key);
    screen.searchBarSearchButtonClicked(*screen.mySearchBar());
    waitFor([&] { return !screen.isShowHistory() && !server().requests("/movie/searchMovie").empty(); }, "the results");
    app.drain();
  }
  std::vector<std::string> rows(SearchViewController& screen) {
    std::vector<std::string> texts;
    auto& table = *screen.tableView();
    // Cells are asked for directly from the screen, so rows scrolled out of sight count too. Row 0
    // is the heading, which puts the first movie or history entry at row 1.
    for (std::int64_t row = 0; row < table.numberOfRowsInSection(0); ++row) {
      texts.push_back(screen.cellForRowAtIndexPath(table, kit::IndexPath{0, row})->textLabel()->text());
    }
    return texts;
  }
  // A missing key comes back as a null value, which differs from a stored empty list.
  static kit::Value history() { return kit::UserDefaults::standard().arrayForKey("lisiOrderArr").value_or(kit::Value()); }
};

}  // namespace

TEST_F(SearchTest, NightListsTenAndAChoiceEntersTheHistory) {
  kit::UserDefaults::standard().setObject("lisiOrderArr", kit::Value::array({{{"北方的河", "1002"}}}));
  auto screen = open();
  EXPECT_EQ(rows(*screen), (std::vector<std::string>{"搜索记录", "北方的河"}));
  search(*screen, "夜");
  const auto listed = rows(*screen);
  // Eleven rows are the heading and ten movies.
  ASSERT_EQ(listed.size(), 11u);
  EXPECT_EQ(listed[0], "搜索结果");
  EXPECT_EQ(listed[1], "长夜将尽");
  EXPECT_TRUE(screen->clearBtn()->isHidden() || screen->tableView()->tableFooterView()->isHidden());
  screen->didSelectRowAtIndexPath(*screen->tableView(), kit::IndexPath{0, 1});
  app.advance(1);
  auto composer = topScreenNamed("CommenMainFunc2ViewController");
  ASSERT_TRUE(composer);
  EXPECT_EQ(*composer->pageQueryData(), (kit::Value{{"movieId", "1001"}, {"isToRoot", "0"}}));
  // The new choice is appended, so storage runs from oldest to newest while the screen lists it
  // the other way round.
  EXPECT_EQ(history(), kit::Value::array({{{"北方的河", "1002"}}, {{"长夜将尽", "1001"}}}));
}

TEST_F(SearchTest, AKeyWithQueryCharactersGoesOutWholeAndNothingFoundSaysSo) {
  auto screen = open();
  // Left unescaped in the address, & would start another parameter, # would cut the query off and
  // + could be read as a space. The server must decode exactly the typed text.
  search(*screen, "a?b&c=d+%# 夜");
  EXPECT_EQ(server().requests("/movie/searchMovie").at(0).query.at("searchkey"), "a?b&c=d+%# 夜");
  EXPECT_EQ(rows(*screen), std::vector<std::string>{"搜索结果"});
  auto toast = alertView::sharedAlert();
  ASSERT_TRUE(toast && alertView::isShowingAlert());
  EXPECT_EQ(toast->titleLbl()->text(), "抱歉，没有搜索到符合条件的电影！");
  // Whole and in the middle of the screen, over the list.
  contenttest::allowPaleCaptions(app);
  EXPECT_EQ(app.checkReport(), "");
}

// Of the six entries just two are usable. The text, the bare number, the object with two pairs and
// the one whose value is an object are passed over. E comes before A because it was stored later,
// and its numeric id 5 reaches the composer as the text "5".
TEST_F(SearchTest, HistoryListsNewestFirstAndSkipsEntriesOfAnotherShape) {
  kit::UserDefaults::standard().setObject(
      "lisiOrderArr", kit::Value::array({{{"A", "1"}}, "junk", {{"B", "2"}, {"C", "3"}}, {{"D", {{"x", 1}}}}, 7, {{"E", 5}}}));
  auto screen = open();
  EXPECT_EQ(rows(*screen), (std::vector<std::string>{"搜索记录", "E", "A"}));
  screen->didSelectRowAtIndexPath(*screen->tableView(), kit::IndexPath{0, 1});
  app.advance(1);
  auto composer = topScreenNamed("CommenMainFunc2ViewController");
  ASSERT_TRUE(composer);
  EXPECT_EQ((*composer->pageQueryData())["movieId"], "5");
}

TEST_F(SearchTest, AKnownNameChangesNothingAndClearingEmptiesTheHistory) {
  // The stored id 9 differs from the server's 1001 on purpose: the composer must get 1001 from the
  // result, while the history keeps its single entry with 9, neither duplicated nor updated.
  const kit::Value stored = kit::Value::array({{{"长夜将尽", "9"}}});
  kit::UserDefaults::standard().setObject("lisiOrderArr", stored);
  auto screen = open();
  search(*screen, "长夜将尽");
  screen->didSelectRowAtIndexPath(*screen->tableView(), kit::IndexPath{0, 1});
  app.advance(1);
  auto composer = topScreenNamed("CommenMainFunc2ViewController");
  ASSERT_TRUE(composer);
  EXPECT_EQ((*composer->pageQueryData())["movieId"], "1001");
  EXPECT_EQ(history(), stored);

  auto fresh = open();
  fresh->deleteLisiClick();
  // Clearing removes the key itself rather than storing an empty list.
  EXPECT_FALSE(kit::UserDefaults::standard().hasKey("lisiOrderArr"));
  EXPECT_EQ(rows(*fresh), std::vector<std::string>{"搜索记录"});
}

// Opened from the home page's search button, as a person opens it: the bar holds the search bar
// and nothing over it. "取消" goes home, a tap anywhere on the field types into it, and no title
// is drawn over what was typed.
TEST_F(SearchTest, TheSearchBarIsTheBarsOnlyContent) {
  // Today's advert has been seen: nothing covers the home page.
  kit::UserDefaults::standard().setBool(kit::DateFormat::formatNow("yyyy-MM-dd"), true);
  showInitialScene();
  auto home = std::dynamic_pointer_cast<HomePageViewController>(app.topViewController());
  ASSERT_TRUE(home);
  app.advance(1);
  ASSERT_TRUE(app.tap(*home->rightBtn()));
  app.advance(1);
  auto screen = std::dynamic_pointer_cast<SearchViewController>(app.topViewController());
  ASSERT_TRUE(screen);
  auto window = app.window();
  const auto& bar = screen->mySearchBar();
  const kit::Rect field = windowFrame(*bar->searchField());
  // Probes the field every 24 points, starting 4 points inside its left edge, so that a view
  // covering just part of it is noticed. Each tap must leave the same screen on top and the field
  // focused.
  for (double x = field.minX() + 4; x < field.maxX() - 4; x += 24) {
    SCOPED_TRACE(x);
    auto hit = window->hitTest({x, field.midY()});
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit.get() == bar.get() || hit->isDescendantOf(bar.get())) << "something lies over the field";
    ASSERT_TRUE(app.tap(kit::Point{x, field.midY()}));
    app.advance(0.5);
    EXPECT_EQ(app.topViewController(), screen);
    EXPECT_TRUE(bar->searchField()->isFirstResponder());
  }
  // The text goes to the field that the last tap focused.
  app.type("夜航");
  app.advance(0.5);
  // Nothing but the search bar's own views shows over its field.
  std::function<void(const std::shared_ptr<kit::View>&)> walk = [&](const std::shared_ptr<kit::View>& view) {
    // Returning here skips the whole subtree: nothing under a hidden or fully transparent view is
    // drawn, and the bar's own labels are allowed over its field.
    if (view->isHidden() || view->alpha() == 0 || view == bar) return;
    if (auto label = std::dynamic_pointer_cast<kit::Label>(view); label && !label->text().empty()) {
      EXPECT_FALSE(windowFrame(*label).intersects(field)) << label->text() << " drawn over the search field";
    }
    for (const auto& sub : view->subviews()) walk(sub);
  };
  walk(window);
  // "取消" is touched where it is read, not through something laid over it.
  auto cancel = app.findButton("取消");
  ASSERT_TRUE(cancel);
  const kit::Rect text = windowFrame(*cancel->titleLabel());
  auto hit = window->hitTest({text.midX(), text.midY()});
  EXPECT_TRUE(hit && (hit == cancel || hit->isDescendantOf(cancel.get()))) << "something lies over \"取消\"";
  ASSERT_TRUE(app.tapButton("取消"));
  app.advance(1);
  // Compares the instance, so cancelling has to return to the same home page and not open another.
  EXPECT_EQ(app.topViewController(), home);
}

// Replies come back in any order. A search for "夜" answered only after the person has moved on
// (searched "纸", or typed "纸" without searching yet) never lists its movies under "纸".
TEST_F(SearchTest, OnlyTheReplyToTheTextTheFieldHoldsIsListed) {
  using filmframe::server::Fault;
  struct Case {
    const char* name;
    bool searchAgain;
    std::vector<std::string> listed;
  };
  const Case cases[] = {{"纸 searched while 夜 is on its way", true, {"搜索结果", "纸飞机"}},
                        {"纸 typed while 夜 is on its way", false, {"搜索记录"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The counts awaited below start from zero in each case; without this, the second case would
    // be satisfied by the first one's requests.
    server().clearRequests();
    auto screen = open();
    auto& bar = *screen->mySearchBar();
    // The delay is tied to this one key and used once, so a search for 纸 is answered straight away
    // and overtakes the reply to 夜.
    server().setFault("/movie/searchMovie?searchkey=夜", Fault{.delay = 400ms, .times = 1});
    bar.setText("夜");
    screen->searchBarSearchButtonClicked(bar);
    // The field may change only after the first request has reached the server, or there would be
    // no outdated reply to test.
    ASSERT_TRUE(server().waitForRequestCount("/movie/searchMovie", 1, 5s));
    bar.setText("纸");
    if (c.searchAgain) screen->searchBarSearchButtonClicked(bar);
    ASSERT_TRUE(server().waitForRequestCount("/movie/searchMovie", c.searchAgain ? 2 : 1, 5s));
    // The late reply must have arrived and been handled before the rows are read; checking sooner
    // would pass simply because it was still on its way.
    ASSERT_TRUE(kit::HttpEngine::shared().waitUntilIdle(testsupport::scaled(15s)));
    app.drain();
    app.advance(1);
    EXPECT_EQ(rows(*screen), c.listed);
    server().clearFaults();
  }
}
