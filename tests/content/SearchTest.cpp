#include <chrono>
#include <memory>
#include <string>

#include "content/SearchViewController.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Label.h"
#include "ui/alert/KNVAlertView.h"
#include "ui/alert/UIViewController+alertView.h"
#include "kit/ui/TableViewCell.h"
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
    server().clearRequests();
    screen.mySearchBar()->setText(key);
    screen.searchBarSearchButtonClicked(*screen.mySearchBar());
    waitFor([&] { return !screen.isShowHistory() && !server().requests("/movie/searchMovie").empty(); }, "the results");
    app.drain();
  }
  std::vector<std::string> rows(SearchViewController& screen) {
    std::vector<std::string> texts;
    auto& table = *screen.tableView();
    for (std::int64_t row = 0; row < table.numberOfRowsInSection(0); ++row) {
      texts.push_back(screen.cellForRowAtIndexPath(table, kit::IndexPath{0, row})->textLabel()->text());
    }
    return texts;
  }
  static kit::Value history() { return kit::UserDefaults::standard().arrayForKey("lisiOrderArr").value_or(kit::Value()); }
};

}  // namespace

TEST_F(SearchTest, NightListsTenAndAChoiceEntersTheHistory) {
  kit::UserDefaults::standard().setObject("lisiOrderArr", kit::Value::array({{{"北方的河", "1002"}}}));
  auto screen = open();
  EXPECT_EQ(rows(*screen), (std::vector<std::string>{"搜索记录", "北方的河"}));
  search(*screen, "夜");
  const auto listed = rows(*screen);
  ASSERT_EQ(listed.size(), 11u);
  EXPECT_EQ(listed[0], "搜索结果");
  EXPECT_EQ(listed[1], "长夜将尽");
  EXPECT_TRUE(screen->clearBtn()->isHidden() || screen->tableView()->tableFooterView()->isHidden());
  screen->didSelectRowAtIndexPath(*screen->tableView(), kit::IndexPath{0, 1});
  app.advance(1);
  auto composer = topScreenNamed("CommenMainFunc2ViewController");
  ASSERT_TRUE(composer);
  EXPECT_EQ(*composer->pageQueryData(), (kit::Value{{"movieId", "1001"}, {"isToRoot", "0"}}));
  EXPECT_EQ(history(), kit::Value::array({{{"北方的河", "1002"}}, {{"长夜将尽", "1001"}}}));
}

TEST_F(SearchTest, AKeyWithQueryCharactersGoesOutWholeAndNothingFoundSaysSo) {
  auto screen = open();
  search(*screen, "a&b=c+% 夜");
  EXPECT_EQ(server().requests("/movie/searchMovie").at(0).query.at("searchkey"), "a&b=c+% 夜");
  EXPECT_EQ(rows(*screen), std::vector<std::string>{"搜索结果"});
  auto toast = alertView::sharedAlert();
  ASSERT_TRUE(toast && alertView::isShowingAlert());
  EXPECT_EQ(toast->titleLbl()->text(), "抱歉，没有搜索到符合条件的电影！");
}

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
  EXPECT_FALSE(kit::UserDefaults::standard().hasKey("lisiOrderArr"));
  EXPECT_EQ(rows(*fresh), std::vector<std::string>{"搜索记录"});
}
