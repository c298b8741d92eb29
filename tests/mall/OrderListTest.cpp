// My orders and an order's detail against the sample server.
#include <cstdlib>
#include <string>
#include <vector>

#include "MallTestSupport.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "account/MineViewController.h"
#include "mall/MyOrderDetailViewController.h"
#include "mall/MyOrderViewController.h"
#include "mall/OrderDetailModel.h"
#include "mall/OrderModel.h"
#include "ui/alert/UIViewController+alertView.h"

namespace malltest {
namespace {

using namespace std::chrono_literals;

// Drives the orders list and the order detail by taps and checks both what the screens hold and
// what the sample server was asked or has recorded. Cases about the list log in first and open it
// through openList, which returns once a first list has landed; cases about layouts hand the
// detail a model directly and need neither. Orders are addressed by their place in the list, so
// the seeded order of the records matters throughout. Replies and faults have to be set on the
// server before the tap or the opening that triggers the request.
class OrderListTest : public MallTest {
 protected:
  // Ready means dataArr holds a value, which an empty list satisfies too. EXPECT does not stop the
  // case, so the wait tests `list` before using it: a failed opening ends as a failed wait, not a
  // null dereference.
  std::shared_ptr<MyOrderViewController> openList(std::optional<kit::Value> query = std::nullopt) {
    auto list = open<MyOrderViewController>(MyOrderViewController::kIdentifier, std::move(query));
    EXPECT_TRUE(list);
    EXPECT_TRUE(until([&] { return list && list->dataArr().has_value(); }));
    app.advance(0.5);
    return list;
  }
  std::vector<std::string> names(const MyOrderViewController& list) {
    std::vector<std::string> all;
    // value_or returns a copy, and the range-for keeps that temporary alive for the whole loop. A
    // list that has not arrived reads as an empty one.
    for (const auto& order : list.dataArr().value_or(std::vector<std::shared_ptr<OrderModel>>{})) all.push_back(order->name);
    return all;
  }
  // Counts from zero over the requests logged since the last clearRequests. "(none)" means there
  // was no such request, while an empty string means it was sent without a type.
  std::string sentType(std::size_t index) {
    const auto sent = server().requests("/set/getOrder");
    return index < sent.size() ? sent[index].param("type").value_or("") : "(none)";
  }
  // Each order is a section with a single row, so the order's index goes in as the section. The
  // cast gives null when there is no cell or it is of another class.
  std::shared_ptr<MyOrderCell> row(MyOrderViewController& list, std::int64_t section) {
    return std::dynamic_pointer_cast<MyOrderCell>(list.tableView()->cellForRowAtIndexPath(kit::IndexPath::forRow(0, section)));
  }
  // Reads the record the server keeps, to tell a change made there from one only shown in the app.
  // It looks among the orders of kUserId, whoever is logged in.
  std::string serverState(const std::string& uuid) {
    const auto mall = server().mall(kUserId);
    for (const auto& order : (*mall)["orders"]) {
      if (order["uuid"] == uuid) return order["state"];
    }
    return "(none)";
  }
  // Lets real time pass with the app running, for replies that must not change anything.
  void settle(std::chrono::milliseconds time) {
    // The deadline runs on real time because a delay set on the server does too; advancing the app
    // alone would not bring a late reply any nearer.
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
      app.advance(0.05);
      std::this_thread::sleep_for(5ms);
    }
  }
};

TEST_F(OrderListTest, EachTabAsksForItsOwnOrders) {
  logIn();
  auto list = openList();
  EXPECT_EQ(sentType(0), "qb");
  EXPECT_EQ(list->selectedBtn(), list->btn());
  EXPECT_EQ(names(*list), (std::vector<std::string>{"电影原声CD", "限量海报", "纪念徽章", "观影代金券"}));
  struct Case {
    std::shared_ptr<kit::Button> tab;
    const char* type;
    std::size_t rows;
  };
  // The second tap on btn2 repeats a marked tab. Its type and row count equal those before it, so
  // only the growing number of requests proves that it asked again.
  const Case cases[] = {{list->btn2(), "sp", 3}, {list->btn2(), "sp", 3}, {list->btn3(), "kq", 1}, {list->btn(), "qb", 4}};
  // Starts at 1 for the request openList caused. The first tap therefore waits for 2 requests and
  // reads the type at index 1.
  std::size_t sent = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(app.tap(*c.tab));
    ASSERT_TRUE(requested("/set/getOrder", ++sent)) << "a marked tab asks again too";
    EXPECT_EQ(sentType(sent - 1), c.type);
    // The request count says nothing about the rows, so the list is waited for separately.
    ASSERT_TRUE(until([&] { return list->dataArr()->size() == c.rows; }));
    EXPECT_EQ(list->selectedBtn(), c.tab);
    EXPECT_TRUE(c.tab->isSelected());
    const kit::Rect tab = c.tab->frame();
    // The underline is inset 5 on both sides and starts 5 above the tab's bottom. A tab at x 100,
    // 60 wide and ending at y 44, gets x 105, y 39, width 50, height 2.
    EXPECT_EQ(list->selectedBtnImg()->frame(), kit::Rect(tab.x() + 5, tab.maxY() - 5, tab.width() - 10, 2));
  }
  EXPECT_EQ(server().requests("/set/getOrder")[0].param("id"), kUserId);
  // Opened without a query, the back button just goes back.
  list->backAction(nullptr);
  app.advance(1);
  EXPECT_EQ(app.topViewController(), home);
  EXPECT_TRUE(list->btn()->isHidden()) << "the tabs leave the shared bar with the screen";
}

TEST_F(OrderListTest, TheQueryPicksTheTabAndSendsTheBackButtonToThePersonalCentre) {
  logIn();
  struct Case {
    const char* name;
    kit::Value query;
    const char* type;
    int marked;  // 0 全部, 1 商品, 2 卡劵
  };
  // The last case passes an empty object, which is still a query: it marks the first tab as a
  // missing query does, yet the back button goes to the personal centre.
  const Case cases[] = {
      {"goods", kit::Value{{"typeButton", "商品"}}, "sp", 1},
      {"coupons", kit::Value{{"typeButton", "卡劵"}}, "kq", 2},
      {"no tab", kit::Value::object(), "qb", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, sentType(0) would keep reading the first case's request, and "kq" would be
    // compared with "sp".
    server().clearRequests();
    auto list = openList(c.query);
    ASSERT_TRUE(list);
    EXPECT_EQ(sentType(0), c.type);
    const std::shared_ptr<kit::Button> tabs[] = {list->btn(), list->btn2(), list->btn3()};
    EXPECT_EQ(list->selectedBtn(), tabs[c.marked]);
    // With a query, going back pushes instead of popping: home, the list and the personal centre
    // make the 3 screens counted below.
    list->backAction(nullptr);
    app.advance(1);
    EXPECT_TRUE(top<MineViewController>());
    EXPECT_EQ(app.navigationStack().size(), 3u) << "on top of the list";
    // Every case has to start from home alone, or the stack count would include the screens of the
    // case before.
    home->navigationController()->popToRootViewControllerAnimated(false);
    app.advance(1);
  }
}

// A tab tapped while another tab's list is on its way: the late list must not replace the new one.
TEST_F(OrderListTest, AListForATabNoLongerMarkedIsDropped) {
  logIn();
  // The delay is used up by one request, so the list for the tapped tab comes back at once and
  // overtakes the first.
  server().setFault("/set/getOrder", {.delay = 800ms, .times = 1});
  // openList would wait for the delayed list to land, and the tap has to come before that.
  auto list = open<MyOrderViewController>(MyOrderViewController::kIdentifier);
  ASSERT_TRUE(list);
  // The first request must have reached the server before the tap; otherwise the single delay
  // could fall on the tab's own request.
  ASSERT_TRUE(server().waitForRequest("/set/getOrder", 2s));
  ASSERT_TRUE(app.tap(*list->btn3()));
  ASSERT_TRUE(until([&] { return list->dataArr().has_value(); }));
  EXPECT_EQ(names(*list), std::vector<std::string>{"观影代金券"});
  // 1200 ms outlasts the 800 ms delay, so the late list has had its chance to land before the
  // names are read again.
  settle(1200ms);
  EXPECT_EQ(names(*list), std::vector<std::string>{"观影代金券"});
  // One section per order: the late list of all orders would make 4.
  EXPECT_EQ(list->tableView()->numberOfSections(), 1);
}

// The briefs, prices and the confirm button read on their rows; only the teal of a state is the
// list's own and stays.
TEST_F(OrderListTest, TheGreyAndBlueTextsReadOnTheirRows) {
  logIn();
  // Ships the order before the list opens, since the states shown come with the list's reply.
  ASSERT_TRUE(server().shipOrder(kWaitingOrder));
  auto list = openList();
  // Each allowance names the state's own text, so any other pale text on the rows still fails.
  // They have to be in place before the check runs.
  for (const auto& order : *list->dataArr()) {
    app.allow("low contrast", order->state, "MyOrderViewController",
              "an order's state is #84ccc9 on the white row as the list is designed");
  }
  EXPECT_EQ(paleTextUnderTheBar(app), std::vector<std::string>{});
}

TEST_F(OrderListTest, AShippedOrdersRowConfirmsTheReceipt) {
  logIn();
  ASSERT_TRUE(server().shipOrder(kWaitingOrder));
  auto list = openList();
  // The waiting order is the first in the list, and shipping it is what gives row 0 its button.
  ASSERT_EQ(list->dataArr()->at(0)->state, "已发货");
  // A shipped order's row is 125 high to hold the confirm button; order 2 is not shipped and keeps
  // 80.
  EXPECT_NEAR(list->tableView()->rectForRowAtIndexPath(kit::IndexPath::forRow(0, 0)).height(), 125, 1e-6);
  EXPECT_NEAR(list->tableView()->rectForRowAtIndexPath(kit::IndexPath::forRow(0, 2)).height(), 80, 1e-6);

  // Drawn: the tabs on the bar with the underline under "全部", and the tall row's teal button.
  const auto shot = app.screenshot();
  ASSERT_TRUE(shot);
  // Takes offsets in points from the view's centre and reads the screenshot at two pixels per
  // point. For a view at (100, 30), 60 by 40, offsets of 0 give the centre (130, 50) and so pixel
  // (260, 100).
  auto colourAt = [&](const kit::View& view, double dx, double dy) {
    const kit::Rect f = view.convertRect(view.bounds(), nullptr);
    return kit::Color::fromPremultipliedARGB(shot->pixel(int((f.x() + f.width() / 2 + dx) * 2), int((f.y() + f.height() / 2 + dy) * 2)));
  };
  const kit::Rect tab = list->btn()->convertRect(list->btn()->bounds(), nullptr);
  EXPECT_GE(tab.y(), 20);
  EXPECT_LE(tab.maxY(), 70);
  const kit::Color underline = colourAt(*list->selectedBtnImg(), 0, 0);
  // Sampled 2 points in from the tab's lower left corner. The underline starts 5 points in and
  // ends 3 above the bottom, so the spot shows the bar alone.
  const kit::Color bar = colourAt(*list->btn(), -tab.width() / 2 + 2, tab.height() / 2 - 2);
  EXPECT_GT(underline.red8(), bar.red8() + 40) << "a light line on the darker bar";
  auto button = row(*list, 0)->confirmButton();
  // Sampled 4 points inside the left edge, at mid height, to get the button's fill and not its
  // title.
  const kit::Color teal = colourAt(*button, -button->bounds().width() / 2 + 4, 0);
  EXPECT_LT(teal.red8(), 80);
  EXPECT_GT(teal.blue8(), 150);
  // The picture is written only when the variable names a folder; the checks do not depend on it.
  if (const char* folder = std::getenv("FILMFRAME_SHOTS")) shot->writePNG(std::string(folder) + "/orders.png");

  ASSERT_TRUE(app.tap(*button));
  app.advance(0.5);
  ASSERT_TRUE(alertView::isShowingAlert());
  ASSERT_TRUE(app.tapButton("确定"));
  // The state changes once the server's reply is in, so it is waited for. The row then loses its
  // button and shrinks from 125 to 80.
  ASSERT_TRUE(until([&] { return list->dataArr()->at(0)->state == "已收货"; }));
  EXPECT_EQ(server().requests("/set/confirmReceipt")[0].param("uuid"), kWaitingOrder);
  EXPECT_FALSE(alertView::isShowingAlert());
  EXPECT_NEAR(list->tableView()->rectForRowAtIndexPath(kit::IndexPath::forRow(0, 0)).height(), 80, 1e-6);
  EXPECT_EQ(serverState(kWaitingOrder), "2");
}

// Only an accepted confirmation marks the order; a dropped connection leaves the question up for
// another try, which the server answers as done.
TEST_F(OrderListTest, ARefusedOrLostConfirmationKeepsTheOrderShipped) {
  logIn();
  auto list = openList();
  ASSERT_EQ(list->dataArr()->at(1)->state, "已发货");
  // A refusal is an answer: its comment goes to the overlay and the question closes, unlike the
  // dropped connection further down.
  server().setReply("/set/confirmReceipt", {{"code", "1"}, {"comment", "订单未发货"}});
  ASSERT_TRUE(app.tap(*row(*list, 1)->confirmButton()));
  ASSERT_TRUE(app.tapButton("确定"));
  EXPECT_TRUE(overlayShows("订单未发货"));
  EXPECT_EQ(list->dataArr()->at(1)->state, "已发货");
  EXPECT_FALSE(alertView::isShowingAlert());
  // The made-up reply has to go, or the next confirmation would never change the order on the
  // server.
  server().clearReply("/set/confirmReceipt");

  // Until lifted: the HTTP client sends a request again by itself when a kept-alive connection
  // dies before any reply.
  server().setFault("/set/confirmReceipt", {.action = filmframe::server::Fault::Action::CloseAfter});
  // The wait below accepts any overlay text, so the refusal's notice must be gone first or it
  // would pass for the new one.
  kit::StatusOverlay::dismiss();
  app.advance(1);
  ASSERT_TRUE(app.tap(*row(*list, 1)->confirmButton()));
  ASSERT_TRUE(app.tapButton("确定"));
  // The refused confirmation was the first request, so the lost one is the second.
  ASSERT_TRUE(requested("/set/confirmReceipt", 2));
  ASSERT_TRUE(until([&] { return app.statusOverlayText().has_value(); }));
  EXPECT_TRUE(alertView::isShowingAlert()) << "the question stays for another try";
  EXPECT_EQ(list->dataArr()->at(1)->state, "已发货");
  // The connection closes after the request is handled, so server and app disagree here: "2" on
  // the one, still shipped on the other.
  EXPECT_EQ(serverState(kShippedOrder), "2") << "the server had done it";
  server().clearFault("/set/confirmReceipt");
  // Taps the question that is still up; the row's button is not needed again.
  ASSERT_TRUE(app.tapButton("确定"));
  ASSERT_TRUE(until([&] { return list->dataArr()->at(1)->state == "已收货"; }));
}

TEST_F(OrderListTest, ARowOpensItsDetailAndTheDetailConfirmsTheReceipt) {
  logIn();
  auto list = openList();
  ASSERT_TRUE(app.tap(*row(*list, 1)->goodsName()));
  ASSERT_TRUE(until([&] { return top<MyOrderDetailViewController>() != nullptr; }));
  app.advance(1);
  auto detail = top<MyOrderDetailViewController>();
  EXPECT_EQ(server().requests("/set/orderDetail")[0].param("uuid"), kShippedOrder);
  EXPECT_EQ(detail->navTitleLabel()->text(), "兑换详情");
  // Delivery block 0 and goods block 2, read below, are the ones that belong to this layout.
  EXPECT_EQ(detail->view(), detail->views()[MyOrderDetailViewController::kShippedLayout]);
  EXPECT_EQ(detail->deliveries()[0].wayBill->text(), "SF7100000003");
  EXPECT_EQ(detail->goods()[2].name->text(), "限量海报");
  ASSERT_TRUE(app.tap(*detail->confirmBtn()));
  ASSERT_TRUE(app.tapButton("确定"));
  // The button is disabled only when the confirmation has been accepted, which makes it the sign
  // to wait for.
  ASSERT_TRUE(until([&] { return !detail->confirmBtn()->isEnabled(); }));
  EXPECT_EQ(detail->confirmBtn()->currentTitle(), "已收货");
  EXPECT_EQ(serverState(kShippedOrder), "2");

  // Back on the list, the order is asked again and shows as received. The next tap waits for the
  // new list (landing, it dismisses whatever the overlay shows) and for the detail to have slid
  // away (until then it lies over the row).
  const auto before = list->dataArr()->at(1);
  detail->backAction(nullptr);
  // Compares the model pointers as well as the state: a new object shows that the list was fetched
  // again, not just marked in place. `before` keeps the old object alive, so its address cannot be
  // reused.
  ASSERT_TRUE(until([&] { return list->dataArr()->at(1) != before && list->dataArr()->at(1)->state == "已收货"; }));
  app.advance(1);

  // A detail reply without a record opens nothing.
  server().setReply("/set/orderDetail", {{"code", "1"}, {"comment", "订单不存在"}});
  ASSERT_TRUE(app.tap(*row(*list, 0)->goodsName()));
  EXPECT_TRUE(overlayShows("订单不存在"));
  EXPECT_EQ(top<MyOrderViewController>(), list);
}

// Which of the four layouts an order gets. The valid coupon has a layout of its own instead of
// sharing the shipped goods' one (which carries a waybill and the receipt button).
TEST_F(OrderListTest, EachKindOfOrderGetsItsLayout) {
  struct Case {
    const char* name;
    kit::Value model;
    int layout;
    bool cityShown;
    const char* range = "全国通用";
  };
  // Type "0" is a coupon, and sfgq "1" makes it an expired one; other types are goods, and state
  // "1" moves them to the shipped layout. Areas are split at "#" and empty pieces dropped, so
  // "#杭州#" gives "限杭州" and no area at all gives "全国通用". An empty model counts as a valid coupon.
  const Case cases[] = {
      {"coupon", kit::Value{{"type", "0"}, {"sfgq", "0"}, {"state", "1"}}, MyOrderDetailViewController::kCouponLayout, true},
      {"expired coupon", kit::Value{{"type", "0"}, {"sfgq", "1"}}, MyOrderDetailViewController::kExpiredCouponLayout, true},
      {"coupon for two cities", kit::Value{{"type", "0"}, {"sfgq", "1"}, {"effectivearea", "北京#上海"}},
       MyOrderDetailViewController::kExpiredCouponLayout, true, "限北京、上海"},
      {"coupon with a stray separator", kit::Value{{"type", "0"}, {"sfgq", "1"}, {"effectivearea", "#杭州#"}},
       MyOrderDetailViewController::kExpiredCouponLayout, true, "限杭州"},
      {"shipped goods", kit::Value{{"type", "1"}, {"state", "1"}}, MyOrderDetailViewController::kShippedLayout, false},
      {"waiting goods", kit::Value{{"type", "1"}, {"state", "0"}}, MyOrderDetailViewController::kGoodsLayout, false},
      {"received goods", kit::Value{{"type", "2"}, {"state", "2"}}, MyOrderDetailViewController::kGoodsLayout, false},
      {"nothing known", kit::Value::object(), MyOrderDetailViewController::kCouponLayout, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The model travels in the query, so no order has to exist on the server and "u" can stand as
    // its uuid.
    auto detail = open<MyOrderDetailViewController>(MyOrderDetailViewController::kIdentifier,
                                                    kit::Value{{"model", c.model}, {"uuid", "u"}});
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->view(), detail->views()[static_cast<std::size_t>(c.layout)]);
    EXPECT_EQ(detail->kj_city()->isHidden(), !c.cityShown);
    if (c.cityShown) {
      EXPECT_EQ(detail->kj_city()->text(), c.range);
    }
    // The detail has one receipt button, and its superview tells which layout holds it.
    const bool receiptShown = detail->confirmBtn()->superview() == detail->view();
    EXPECT_EQ(receiptShown, c.layout == MyOrderDetailViewController::kShippedLayout);
    // State 2 alone disables the button, and that holds in layouts that do not show it as well.
    EXPECT_EQ(detail->confirmBtn()->isEnabled(), kit::intValue(kit::valueForKey(c.model, "state")) != 2);
    detail->backAction(nullptr);
    app.advance(1);
  }
}

// After ordering, the detail is the one screen that tells where the goods go: the whole address
// shows, on as many lines as it takes, on the receiver's white panel, and nothing below it is
// pushed out of reach.
TEST_F(OrderListTest, TheOrderDetailShowsTheWholeDeliveryAddress) {
  logIn();
  const std::string address = "重庆市 重庆市 渝中区 解放碑步行街88号 大都会广场写字楼32层3208室 前台代收";
  struct Case {
    const char* name;
    const char* state;
    std::size_t layout;
    // Index of the delivery block in the chosen layout: 0 when shipped, 1 for other goods.
    std::size_t delivery;
  };
  const Case cases[] = {{"shipped", "1", MyOrderDetailViewController::kShippedLayout, 0},
                        {"waiting", "0", MyOrderDetailViewController::kGoodsLayout, 1}};
  auto list = openList();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server().setReply("/set/orderDetail",
                      {{"code", "0"},
                       {"allRecord",
                        {{"type", "1"}, {"state", c.state}, {"name", "电影原声CD"}, {"personname", "林小影"},
                         {"mobile", "13800138000"}, {"address", address}, {"fahuofangshi", "顺丰速运"},
                         {"yundanhao", "SF7100000009"}, {"updatetime", "2026-12-01 10:00:00"}}}});
    // Row 0 is tapped in both cases; the reply set above decides what the detail shows, whichever
    // order was tapped.
    ASSERT_TRUE(app.tap(*row(*list, 0)->goodsName()));
    ASSERT_TRUE(until([&] { return top<MyOrderDetailViewController>() != nullptr; }));
    app.advance(1);
    auto detail = top<MyOrderDetailViewController>();
    ASSERT_EQ(detail->view(), detail->views()[c.layout]);
    const auto& label = detail->deliveries()[c.delivery].address;
    // Lays the text out in the label's actual bounds, so a label too low for the address reports
    // truncation.
    const auto layout = label->layoutForBounds(label->bounds());
    EXPECT_FALSE(layout.isTruncated()) << "the address is cut";
    EXPECT_GT(layout.lineCount(), 1);
    // Every line of it is drawn on the white panel (its left margin is white all the way down).
    const auto shot = app.screenshot();
    ASSERT_TRUE(shot);
    const kit::Rect ink = label->convertRect(label->inkRect(), nullptr);
    // Goes through the text's rows in pixels, two per point. Pixel column 8 is 4 points from the
    // screen's left edge, and y / 2.0 turns a failing row back into points.
    for (int y = int(ink.y() * 2); y < int(ink.maxY() * 2); ++y) {
      const kit::Color margin = shot->getPixel(8, y);
      ASSERT_TRUE(margin.r > 0.99 && margin.g > 0.99 && margin.b > 0.99) << "row " << y / 2.0;
    }
    EXPECT_EQ(app.checkReport(), "");
    detail->backAction(nullptr);
    // The next case taps a row, which has to wait until the detail has left the top.
    ASSERT_TRUE(until([&] { return top<MyOrderViewController>() == list; }));
    app.advance(1);
  }
}

TEST_F(OrderListTest, TheRulesPanelFoldsAwayAndTheGoodsMoveUp) {
  auto detail = open<MyOrderDetailViewController>(
      MyOrderDetailViewController::kIdentifier,
      kit::Value{{"model", {{"type", "0"}, {"sfgq", "0"}, {"exchange", "凭码兑换"}, {"price", "30"}}}, {"uuid", "u"}});
  ASSERT_TRUE(detail);
  // Coupon block 1 and goods block 0 make up the valid coupon's layout, which sfgq "0" selects.
  const auto& coupon = detail->coupons()[1];
  const auto& goods = detail->goods()[0];
  EXPECT_EQ(coupon.money->text(), "￥30");
  EXPECT_EQ(goods.price->text(), "30");
  // Both tops are kept before the tap because folding moves the goods. With a panel at 100 that is
  // 80 high, the goods start at 190 and fold up to 100, by the panel's height and the gap of 10.
  const double panelTop = coupon.view->frame().y();
  const double shownTop = goods.view->frame().y();
  EXPECT_EQ(shownTop, coupon.view->frame().maxY() + 10);
  ASSERT_TRUE(app.tap(*coupon.openBtn));
  EXPECT_TRUE(coupon.view->isHidden());
  // The fold applies to the other coupon block too, although its layout is not on screen.
  EXPECT_TRUE(detail->coupons()[0].view->isHidden());
  EXPECT_EQ(goods.view->frame().y(), panelTop) << "into the panel's place";
  ASSERT_TRUE(app.tap(*coupon.openBtn));
  EXPECT_FALSE(coupon.view->isHidden());
  EXPECT_EQ(goods.view->frame().y(), shownTop);
}

}  // namespace
}  // namespace malltest
