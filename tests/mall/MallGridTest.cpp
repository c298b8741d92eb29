// The mall grid and its request object against the sample server.
#include <algorithm>
#include <set>

#include "ShopTestSupport.h"
#include "kit/ui/RefreshAutoFooter.h"
#include "mall/GoodsCell.h"
#include "mall/GoodsCell2.h"
#include "mall/GoodsModel.h"
#include "mall/IntegralShopDetailViewController.h"
#include "mall/IntegralShopHeaderView.h"
#include "mall/IntegralShopViewController.h"
#include "mall/ShopNetwork.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Label.h"

namespace shoptest {
namespace {

// Drives the mall grid through first pages, load-mores and taps, and compares what it shows with
// the requests the sample server recorded. Tests swap in canned replies or faults to see what the
// grid, the stored balance and the goods detail do when a page is late, refused or broken. Since
// replies arrive asynchronously, each step waits for a visible result, or for the request to be
// recorded and then a fixed time. The last test uses the request object without a grid, to check
// what it hands over and what it keeps.
class MallGridTest : public ShopTest {
 protected:
  std::shared_ptr<IntegralShopViewController> openGrid() {
    auto grid = std::make_shared<IntegralShopViewController>();
    showPushed(grid);
    // A recorded request alone does not mean its reply was applied, so the goods have to be there
    // too.
    waitFor([&] { return server().requests("/found/toMall").size() >= 1 && !grid->goodsArray().empty(); }, "first page");
    return grid;
  }
  // Lists the page requests in the order they came, as page/pagesize, such as "2/20".
  std::vector<std::string> pages() {
    std::vector<std::string> all;
    for (const auto& r : server().requests("/found/toMall")) all.push_back(r.query.at("page") + "/" + r.query.at("pagesize"));
    return all;
  }
  // Numbers the items from 0, so five with the prefix "g" are g0 to g4.
  static nlohmann::json goods(int n, const std::string& prefix) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < n; ++i) {
      list.push_back({{"uuid", prefix + std::to_string(i)}, {"name", prefix + std::to_string(i)}, {"point", "10"}, {"price", "5"}});
    }
    return list;
  }
};

TEST_F(MallGridTest, PagesUntilOneAddsNothingAndAPullStartsOver) {
  auto grid = openGrid();
  EXPECT_EQ(grid->goodsArray().size(), 20u);
  EXPECT_EQ(grid->specialArray().size(), 3u);
  // Three Featured goods first, then every goods item.
  EXPECT_EQ(grid->collectionView()->numberOfItemsInSection(0), 23);
  grid->loadMoreGoodsData();
  // The second page brings only 3 more goods: 20 + 3 = 23.
  waitFor([&] { return grid->goodsArray().size() == 23; }, "second page");
  // The third page adds nothing, and that is what turns the footer to NoMoreData.
  grid->loadMoreGoodsData();
  waitFor([&] { return grid->refreshFooter()->state() == kit::RefreshState::NoMoreData; }, "no more data");
  EXPECT_EQ(grid->goodsArray().size(), 23u);

  // Scrolled from top to bottom, the grid shows each item once.
  auto& list = *grid->collectionView();
  std::set<std::string> shown;
  // The furthest the list can scroll, kept at 0 when the content is shorter than the view.
  const double lowest = std::max(0.0, list.contentSize().height - list.bounds().height());
  for (std::int64_t item = 0; item < list.numberOfItemsInSection(0); ++item) {
    const auto path = kit::IndexPath::forItem(item, 0);
    list.setContentOffset({0, std::min(lowest, list.rectForItemAtIndexPath(path).y())});
    // Gives the list time to build the cell for the new offset; without a cell the next check
    // stops the test.
    app.advance(0.05);
    auto cell = list.cellForItemAtIndexPath(path);
    ASSERT_TRUE(cell) << item;
    std::shared_ptr<GoodsModel> model;
    // The grid mixes two cell classes, so the goods item is taken from whichever cast succeeds.
    if (auto large = std::dynamic_pointer_cast<GoodsCell>(cell)) model = large->goodsModel();
    if (auto small = std::dynamic_pointer_cast<GoodsCell2>(cell)) model = small->goodsModel();
    ASSERT_TRUE(model) << item;
    EXPECT_TRUE(shown.insert(model->uuid()).second) << model->uuid() << " shows twice";
  }
  // 3 Featured and 23 ordinary goods make 26 different uuids, so no Featured item comes back in
  // the ordinary list.
  EXPECT_EQ(shown.size(), 26u) << "every goods item of the catalogue";
  // A new first page replaces the 23 goods instead of adding to them, and the footer can load
  // again. The last "1/20" below shows that the page count restarted.
  grid->requestGoodsData();
  waitFor([&] { return grid->goodsArray().size() == 20; }, "first page again");
  EXPECT_NE(grid->refreshFooter()->state(), kit::RefreshState::NoMoreData);
  EXPECT_EQ(pages(), (std::vector<std::string>{"1/20", "2/20", "3/20", "1/20"}));
}

TEST_F(MallGridTest, ALoadMoreAnsweredAfterALaterFirstPageAddsNothing) {
  auto grid = openGrid();
  // The delay holds for one request only, so page 2 is late while the first page sent after it is
  // answered at once.
  server().setFault("/found/toMall", filmframe::server::Fault{.delay = std::chrono::milliseconds(800), .times = 1});
  grid->loadMoreGoodsData();  // page 2, held back by the server
  // Page 2 has to reach the server before the pull is made; otherwise the first page could take
  // the delay instead.
  ASSERT_TRUE(server().waitForRequestCount("/found/toMall", 2, std::chrono::seconds(5)));
  grid->requestGoodsData();  // pulled down meanwhile
  waitFor([&] { return server().requests("/found/toMall").size() == 3; }, "first page sent");
  // Runs well past the 800 ms delay, so the late page 2 has arrived by the time the goods are
  // counted.
  app.runUntil([] { return false; }, std::chrono::milliseconds(1500));
  app.advance(0.5);
  EXPECT_EQ(grid->goodsArray().size(), 20u);
  std::set<std::string> seen;
  // The request object keeps its own list, which could hold duplicates even when the grid's count
  // looks right.
  for (const auto& item : grid->shopNetwork()->goodsArray()) EXPECT_TRUE(seen.insert(item->uuid()).second) << item->uuid();
  // The next load-more asks for page 2 again and adds it once.
  grid->loadMoreGoodsData();
  // 20 + 3 again, so the dropped reply did not use up page 2.
  waitFor([&] { return grid->goodsArray().size() == 23; }, "second page");
}

TEST_F(MallGridTest, FeaturedGoodsShowOnlyAsABlockOfThree) {
  struct Case {
    int featured;
    std::int64_t items;
    std::string itemFour;
  };
  // Three Featured goods take items 0 to 2, so g0 is item 3 and item 4 is g1, of 8 in all. Two are
  // left out altogether, which leaves 5 items with g4 as item 4.
  for (const Case& c : {Case{3, 8, "g1"}, Case{2, 5, "g4"}}) {
    SCOPED_TRACE(c.featured);
    server().setReply("/found/toMall", {{"code", "0"}, {"goods", goods(5, "g")}, {"specialGoods", goods(c.featured, "s")},
                                        {"mallBanner", nlohmann::json::array()}, {"integral", "10"}});
    auto grid = std::make_shared<IntegralShopViewController>();
    showPushed(grid);
    waitFor([&] { return grid->goodsArray().size() == 5; }, "page");
    app.advance(0.5);
    ASSERT_EQ(grid->collectionView()->numberOfItemsInSection(0), c.items);
    if (c.featured == 3) {
      // The large Featured cell on the left, the two small ones stacked on the right beside it.
      const kit::Rect big = grid->collectionView()->rectForItemAtIndexPath(kit::IndexPath::forItem(0, 0));
      const kit::Rect one = grid->collectionView()->rectForItemAtIndexPath(kit::IndexPath::forItem(1, 0));
      const kit::Rect two = grid->collectionView()->rectForItemAtIndexPath(kit::IndexPath::forItem(2, 0));
      EXPECT_LT(big.x(), one.x());
      EXPECT_EQ(one.x(), two.x());
      // The two small cells together reach down as far as the large one, to within a point.
      EXPECT_NEAR(two.maxY(), big.maxY(), 1.0);
      EXPECT_TRUE(std::dynamic_pointer_cast<GoodsCell2>(grid->collectionView()->cellForItemAtIndexPath(kit::IndexPath::forItem(1, 0))));
    }
    // Calls the selection handler directly, so item 4 need not be on screen. The uuid opened
    // proves that the index was shifted past the Featured block.
    grid->didSelectItemAtIndexPath(*grid->collectionView(), kit::IndexPath::forItem(4, 0));
    app.advance(1);
    auto detail = top<IntegralShopDetailViewController>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->goodsModel()->uuid(), c.itemFour);
  }
}

// Each goods picture fills its cell without being squashed, the narrow Featured cells too: the
// picture its link asks for has the cell's shape (within a fiftieth).
TEST_F(MallGridTest, GoodsPicturesHaveTheShapeOfTheirCells) {
  auto grid = openGrid();
  std::vector<std::shared_ptr<kit::ImageView>> icons;
  // The first five items cover both kinds: the three Featured cells and two ordinary ones.
  for (std::int64_t item = 0; item < 5; ++item) {
    auto cell = grid->collectionView()->cellForItemAtIndexPath(kit::IndexPath::forItem(item, 0));
    if (auto wide = std::dynamic_pointer_cast<GoodsCell>(cell)) icons.push_back(wide->goodsIcon());
    if (auto narrow = std::dynamic_pointer_cast<GoodsCell2>(cell)) icons.push_back(narrow->goodsIcon());
  }
  ASSERT_EQ(icons.size(), 5u);
  const std::set<kit::ImagePtr> placeholders = {kit::NamedImage::named("image_holder3"), kit::NamedImage::named("image_holder9")};
  // A placeholder is an image too, so the wait ends only when each icon shows something other than
  // the two placeholders.
  waitFor([&] {
    return std::all_of(icons.begin(), icons.end(), [&](const auto& icon) { return icon->image() && !placeholders.count(icon->image()); });
  }, "the pictures");
  for (const auto& icon : icons) {
    const auto image = icon->image();
    const kit::Rect frame = icon->frame();
    // Divides the picture's width-to-height ratio by the frame's. A 200x100 picture in a 100x50
    // frame gives 2 / 2 = 1, while a square one there gives 0.5 and would be stretched.
    const double shape = (double(image->pixelWidth()) / image->pixelHeight()) / (frame.width() / frame.height());
    EXPECT_NEAR(shape, 1.0, 0.02) << image->pixelWidth() << "x" << image->pixelHeight() << " in " << frame.width() << "x"
                                  << frame.height();
  }
}

TEST_F(MallGridTest, OnlyABalanceTheReplyCarriedIsStored) {
  logIn("13900139000", "film2015");
  auto grid = openGrid();
  // The stored balance and the header's label both have to equal what the server holds for member
  // 10002.
  EXPECT_EQ(UserInfoUtil::getUserInfo().integral(), std::to_string(balance("10002")));
  EXPECT_EQ(grid->integralShopHeaderView()->pointLabel()->text(), std::to_string(balance("10002")));
  // A server error, then a transport failure: the grid may empty, the balance stays.
  server().setReply("/found/toMall", {{"code", "1"}, {"comment", "服务器忙"}});
  grid->requestGoodsData();
  waitFor([&] { return grid->goodsArray().empty(); }, "server error applied");
  EXPECT_EQ(UserInfoUtil::getUserInfo().integral(), std::to_string(balance("10002")));
  // Takes the canned reply away so that the 500 below is the only thing wrong with the next page.
  server().clearReplies();
  server().setFault("/found/toMall", filmframe::server::Fault{.status = 500, .times = 1});
  // Counted before the request, so the wait cannot be satisfied by an earlier one.
  const std::size_t sent = server().requests("/found/toMall").size();
  grid->requestGoodsData();
  waitFor([&] { return server().requests("/found/toMall").size() == sent + 1; }, "500 sent");
  app.runUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(UserInfoUtil::getUserInfo().integral(), std::to_string(balance("10002")));
  EXPECT_EQ(grid->integralShopHeaderView()->pointLabel()->text(), std::to_string(balance("10002")));
}

TEST_F(MallGridTest, BrokenMallRepliesLeaveTheBalanceAndTheDetailAlone) {
  using filmframe::server::Fault;
  logIn("13900139000", "film2015");
  auto grid = openGrid();
  const auto stored = UserInfoUtil::getUserInfo().integral();
  ASSERT_TRUE(stored);
  // An error status, a body that is not JSON and one that is cut short. None of them sets a number
  // of times, so each stays in force for both addresses until clearFaults.
  for (const Fault& fault : {Fault{.status = 500}, Fault{.action = Fault::Action::NotJson},
                             Fault{.action = Fault::Action::Truncated}}) {
    SCOPED_TRACE(int(fault.action));
    server().setFault("/found/toMall", fault);
    server().setFault("/found/goodDetail", fault);
    const std::size_t sent = server().requests("/found/toMall").size();
    grid->requestGoodsData();
    waitFor([&] { return server().requests("/found/toMall").size() > sent; }, "page sent");
    app.runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(UserInfoUtil::getUserInfo().integral(), stored);
    auto detail = std::make_shared<IntegralShopDetailViewController>();
    detail->setUuid("g101");
    showPushed(detail);
    ASSERT_TRUE(server().waitForRequest("/found/goodDetail", std::chrono::seconds(5)));
    app.runUntil([] { return false; }, std::chrono::milliseconds(300));
    // Without a readable record the detail has no model, and its exchange button stays off.
    EXPECT_FALSE(detail->shopDetailModel());
    EXPECT_FALSE(detail->exchangeButton()->isEnabled());
    server().clearFaults();
    // The wait for the detail's request would otherwise be met in the next round by the one
    // recorded in this round.
    server().clearRequests();
    showPushed(grid);
    // The next fault has to start from a grid that holds goods again.
    waitFor([&] { return !grid->goodsArray().empty(); }, "grid again");
  }
}

TEST_F(MallGridTest, ALoggedOutVisitorIsAskedToLogIn) {
  UserInfoUtil::clearUserInfo();
  auto grid = openGrid();
  auto header = grid->integralShopHeaderView();
  ASSERT_TRUE(header);
  // A visitor sees a prompt in place of a balance, with the login button shown and the points icon
  // hidden.
  EXPECT_EQ(header->pointLabel()->text(), "登录后查看");
  EXPECT_FALSE(header->btn_login()->isHidden());
  EXPECT_TRUE(header->pointIcon()->isHidden());
  // Two banners turn in a carousel.
  EXPECT_TRUE(header->picView());
}

// Runs outside the fixture, so it starts its own app and first clears replies and faults that
// earlier tests may have left on the server.
TEST(ShopNetworkTest, AServerErrorHandsOverEmptyListsAndKeepsTheObjects) {
  testsupport::App::Options o;
  o.useSampleServer = true;
  testsupport::App app(o);
  auto& server = testsupport::sampleServer();
  server.clearReplies();
  server.clearFaults();
  auto network = std::make_shared<ShopNetwork>();
  std::optional<ShopNetwork::MallPage> got;
  auto first = [&] {
    // Forgets the previous page, so the wait below ends only when this request's callback has run.
    got.reset();
    network->requestShopDataWithUrlString("/found/toMall", kit::Value{{"id", "10001"}},
                                          [&](const ShopNetwork::MallPage& page) { got = page; }, nullptr);
    ASSERT_TRUE(app.runUntil([&] { return got.has_value(); }));
  };
  first();
  EXPECT_EQ(got->goods.size(), 20u);
  EXPECT_TRUE(got->integral.has_value());
  // The code is a number here, not the string the other replies use, and it still has to count as
  // an error.
  server.setReply("/found/toMall", {{"code", 5}});
  first();
  EXPECT_TRUE(got->goods.empty() && got->banner.empty() && got->special.empty());
  EXPECT_FALSE(got->integral.has_value());
  // The callback got empty lists, yet the object still holds the 20 goods of the page that
  // succeeded.
  EXPECT_EQ(network->goodsArray().size(), 20u);
  // A load-more refused hands over what there is, unchanged.
  got.reset();
  // The canned error is still in place, so this load-more is refused too. Unlike a refused first
  // page, it hands over the 20 goods already held.
  network->loadMoreShopDataWithUrlString("/found/toMall", kit::Value::object(),
                                         [&](const ShopNetwork::MallPage& page) { got = page; }, nullptr);
  ASSERT_TRUE(app.runUntil([&] { return got.has_value(); }));
  EXPECT_EQ(got->goods.size(), 20u);
  EXPECT_EQ(network->totalPage(), 2);
  // Leaves no canned error behind for tests that use the sample server afterwards.
  server.clearReplies();
}

}  // namespace
}  // namespace shoptest
