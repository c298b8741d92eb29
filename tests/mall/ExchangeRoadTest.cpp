// One exchange's road through the screens against the sample server: goods detail, code
// confirmation, delivery confirmation, My Orders; with refusals, lost replies and double taps.
#include <httplib.h>

#include "ShopTestSupport.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextField.h"
#include "mall/AddressCell.h"
#include "mall/AddressModel.h"
#include "mall/ConfirmOrderViewController.h"
#include "mall/IntegralShopDetailViewController.h"
#include "mall/IntegralShopHeaderView.h"
#include "mall/IntegralShopViewController.h"
#include "mall/MyOrderCell.h"
#include "mall/MyOrderDetailViewController.h"
#include "mall/MyOrderViewController.h"
#include "mall/MyRecAddViewCtroller.h"
#include "mall/SureOrderViewController.h"

namespace shoptest {
namespace {

// The helpers drive the real screens by taps and read the server's own data, so a test can compare
// what is shown with what was booked. logInAndVisitMall has to run first: exchange() starts from
// the grid on top of the stack and leaves the code confirmation on top, where confirmCode() types.
class ExchangeRoadTest : public ShopTest {
 protected:
  // From the grid (Featured: g101 coupon, g102 goods, g103) to the code confirmation.
  std::shared_ptr<ConfirmOrderViewController> exchange(std::int64_t item, int extraPieces = 0) {
    // A gtest ASSERT can't be used in a function that returns a value, so each failure is noted
    // with EXPECT and ends in nullptr. Callers must assert the returned pointer before they use
    // it.
    auto grid = top<IntegralShopViewController>();
    EXPECT_TRUE(grid);
    if (!grid) return nullptr;
    app.advance(0.5);
    auto cell = grid->collectionView()->cellForItemAtIndexPath(kit::IndexPath::forItem(item, 0));
    EXPECT_TRUE(cell);
    if (!cell) return nullptr;
    app.tap(*cell);
    auto detail = waitForTop<IntegralShopDetailViewController>("goods detail");
    if (!detail) return nullptr;
    // The screen is on top before its record arrives, so the piece count and the exchange button
    // are left alone until the record is there.
    waitFor([&] { return detail->shopDetailModel() != nullptr; }, "record");
    // The count starts at one piece, so extraPieces = 1 exchanges two.
    for (int i = 0; i < extraPieces; ++i) app.tap(*detail->increaseButton());
    app.advance(0.5);
    EXPECT_TRUE(app.tap(*detail->exchangeButton()));
    auto alert = alertView::sharedAlert();
    EXPECT_TRUE(alert && alertView::isShowingAlert());
    if (!alert) return nullptr;
    EXPECT_TRUE(app.tap(*alert->confirmBtn()));
    return waitForTop<ConfirmOrderViewController>("code confirmation");
  }
  // Neither the outcome nor the last tap is checked here, because callers use this for wrong codes
  // and refusals too. The field isn't emptied first; a second try has to clear it before calling.
  void confirmCode(ConfirmOrderViewController& screen, const std::string& code) {
    app.advance(1);  // the push has landed
    EXPECT_TRUE(app.tap(*screen.codeField()));
    app.type(code);
    app.tap(*screen.rightBtn());
  }
  // Counts the member's orders on the server, not rows on a screen. Sample members may already
  // have orders, so tests compare with a count taken beforehand.
  std::size_t orders(const std::string& id) { return server().mall(id).value()["orders"].size(); }
  // Whether a label shown in `view`'s tree reads `text`.
  static bool showsText(const kit::View& view, const std::string& text) {
    // A hidden or fully transparent view ends the search for its whole subtree: a label that is
    // itself visible inside a hidden parent doesn't count. Ancestors of the view passed in aren't
    // looked at.
    if (view.isHidden() || view.alpha() <= 0) return false;
    // The whole text has to match, so a label that merely contains the words is no hit. Views that
    // aren't labels give null here and go on to their children.
    if (auto label = dynamic_cast<const kit::Label*>(&view); label && label->text() == text) return true;
    for (const auto& child : view.subviews()) {
      if (showsText(*child, text)) return true;
    }
    return false;
  }
};

TEST_F(ExchangeRoadTest, GoodsGoToAPickedAddressAndShowInMyOrders) {
  logInAndVisitMall("13800138000", "123456");
  const long long before = balance("10001");
  const std::size_t ordersBefore = orders("10001");
  auto confirm = exchange(1);  // g102, 150 points, sent by post
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->code(), "246810");
  // The last digit is off by one. The message is read without a wait, so it has to be up by the
  // time the tap has been handled.
  confirmCode(*confirm, "246811");
  EXPECT_EQ(app.statusOverlayText(), "验证码输入错误!");
  // Without this the second code would be typed into a field that still holds the wrong one.
  confirm->codeField()->setText("");
  confirmCode(*confirm, "246810");
  auto sure = waitForTop<SureOrderViewController>("delivery confirmation");
  ASSERT_TRUE(sure);
  waitFor([&] { return sure->addressModel() != nullptr; }, "proposed address");
  EXPECT_EQ(sure->addressModel()->name, "林小影");

  // The second address from the book instead.
  app.tap(*sure->addressPanel());
  auto book = waitForTop<MyRecAddViewCtroller>("address book");
  ASSERT_TRUE(book);
  waitFor([&] { return book->dataArr() && book->dataArr()->size() == 2; }, "addresses");
  app.advance(0.5);
  // Each address has a section of its own, so the second one is row 0 of section 1.
  auto cell = std::dynamic_pointer_cast<AddressCell>(book->tableView()->cellForRowAtIndexPath(kit::IndexPath::forRow(0, 1)));
  ASSERT_TRUE(cell);
  app.tap(*cell->selectBtn2());
  // Comparing the pointers shows that the book went back to the waiting screen instead of pushing
  // a new one.
  ASSERT_EQ(waitForTop<SureOrderViewController>("back with an address"), sure);
  // Set by the pick, this flag keeps the screen from asking for a proposal again on its return.
  // Coming back without a pick leaves it false, and the screen asks again.
  EXPECT_TRUE(sure->noFrash());
  EXPECT_EQ(sure->addressModel()->name, "林大光");
  EXPECT_EQ(sure->phoneLabel()->text(), "13700137000");
  EXPECT_EQ(sure->addressLabel()->text(), "收货地址：上海市 上海市 徐汇区 漕溪北路398号 6楼");

  const std::size_t proposals = server().requests("/found/sureOrder").size();
  app.tap(*sure->rightBtn());
  auto myOrders = waitForTop<MyOrderViewController>("My Orders");
  ASSERT_TRUE(myOrders);
  // My Orders opens on the kind just exchanged: goods here, coupons in the next test.
  EXPECT_EQ(kit::stringForKey(*myOrders->pageQueryData(), "typeButton"), "商品");
  EXPECT_EQ(server().requests("/found/sureOrder").size(), proposals);  // the picked address stays
  EXPECT_EQ(balance("10001"), before - 150);
  ASSERT_EQ(orders("10001"), ordersBefore + 1);
  // The newest order comes first, so index 0 is the one just placed even if the member had others.
  const auto order = server().mall("10001").value()["orders"][0];
  EXPECT_EQ(order["name"], "电影原声黑胶唱片");
  EXPECT_EQ(order["personname"], "林大光");
}

TEST_F(ExchangeRoadTest, ACouponIsDoneAtTheCodeAndADoubleTapSendsOnce) {
  logInAndVisitMall("13900139000", "film2015");
  const long long before = balance("10002");
  auto confirm = exchange(0, 1);  // g101, two coupons of 100 points
  ASSERT_TRUE(confirm);
  // The one delayed reply keeps the request under way while the extra taps land. With a quick
  // reply the screen could have moved on before them, and the test would prove nothing.
  server().setFault("/found/sureOrder", filmframe::server::Fault{.delay = std::chrono::milliseconds(600), .times = 1});
  confirmCode(*confirm, "246810");
  // confirmCode() has already tapped once, so these are the second and third taps on the same
  // button.
  app.tap(*confirm->rightBtn());
  app.tap(*confirm->rightBtn());
  auto myOrders = waitForTop<MyOrderViewController>("My Orders");
  ASSERT_TRUE(myOrders);
  EXPECT_EQ(kit::stringForKey(*myOrders->pageQueryData(), "typeButton"), "卡劵");
  EXPECT_EQ(server().requests("/found/sureOrder").size(), 1u);
  // Two coupons at 100 points each, paid once.
  EXPECT_EQ(balance("10002"), before - 200);
  // Leaves time for a late second push, which would make the stack five screens deep.
  app.advance(3);
  EXPECT_EQ(app.navigationStack().size(), std::size_t(4));  // grid, detail, code, My Orders once

  // The order keeps the coupon's five cities, and its detail shows them.
  waitFor([&] { return myOrders->dataArr() && !myOrders->dataArr()->empty(); }, "the coupon in My Orders");
  app.advance(0.5);
  auto row = std::dynamic_pointer_cast<MyOrderCell>(
      myOrders->tableView()->cellForRowAtIndexPath(kit::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(row);
  ASSERT_TRUE(app.tap(*row->goodsName()));
  auto detail = waitForTop<MyOrderDetailViewController>("the coupon's detail");
  ASSERT_TRUE(detail);
  EXPECT_TRUE(showsText(*detail->view(), "限北京、上海、广州、深圳、成都"));
  EXPECT_FALSE(showsText(*detail->view(), "全国通用"));
}

// Phone A opens an exchange and types its code later; meanwhile phone B of the same member opens
// the same exchange, which gives A's up. The success is B's alone, whose exchange made the order;
// A is told to exchange again instead of "兑换商品成功".
TEST_F(ExchangeRoadTest, OfTwoPhonesOfOneMemberOnlyTheOneWhoseExchangeMadeTheOrderSucceeds) {
  logInAndVisitMall("13900139000", "film2015");
  const long long before = balance("10002");
  const std::size_t ordersBefore = orders("10002");
  auto confirm = exchange(0);  // phone A: one 100-point coupon
  ASSERT_TRUE(confirm);
  ASSERT_FALSE(confirm->exchangeId().empty());

  // Phone B, a session of its own on the same server, opens the same exchange as the app does.
  app.advance(1.5);
  // A plain HTTP client stands for phone B, so the app's own session and screens stay as phone A
  // left them.
  httplib::Client phoneB("127.0.0.1", server().port());
  httplib::Params params{{"id", "10002"}, {"uuid", "g101"}, {"count", "1"}};
  const auto opened = phoneB.Get("/found/clickExchange", params, httplib::Headers{});
  ASSERT_TRUE(opened);
  const auto exchangeB = nlohmann::json::parse(opened->body, nullptr, false);
  ASSERT_EQ(exchangeB.value("code", ""), "0") << opened->body;
  // The same parameters serve both calls; confirming also needs the id that opening returned,
  // which ties the code to B's exchange.
  params.emplace("exchangeid", exchangeB.value("exchangeid", ""));

  app.advance(2);
  // A types the code its own screen holds, so the refusal can only come from the exchange that was
  // given up, not from a wrong code.
  confirmCode(*confirm, confirm->code());
  waitFor([&] { return app.statusOverlayText() == std::optional<std::string>("请重新兑换"); }, "A is refused");
  app.advance(3);
  EXPECT_EQ(top<ConfirmOrderViewController>(), confirm) << "no My Orders for phone A";
  EXPECT_EQ(orders("10002"), ordersBefore);

  // B confirms its code; asked again (a reply lost on the way), it hears the same and pays once.
  for (int i = 0; i < 2; ++i) {
    const auto done = phoneB.Get("/found/sureOrder", params, httplib::Headers{});
    ASSERT_TRUE(done);
    EXPECT_EQ(nlohmann::json::parse(done->body, nullptr, false).value("result", ""), "1") << done->body;
  }
  EXPECT_EQ(orders("10002"), ordersBefore + 1);
  EXPECT_EQ(balance("10002"), before - 100);
}

TEST_F(ExchangeRoadTest, ARefusalIsShownAndTheCodeCanBeConfirmedAgain) {
  logInAndVisitMall("13800138000", "123456");
  const long long before = balance("10001");
  auto confirm = exchange(1);
  ASSERT_TRUE(confirm);
  // Someone else takes the rest of the stock before the code is confirmed.
  server().setReply("/found/sureOrder", {{"code", "1"}, {"comment", "库存不足"}});
  confirmCode(*confirm, "246810");
  waitFor([&] { return app.statusOverlayText() == std::optional<std::string>("库存不足"); }, "refusal shown");
  app.advance(3);
  EXPECT_EQ(top<ConfirmOrderViewController>(), confirm);
  // A button left disabled after the refusal would keep the member from trying again.
  EXPECT_TRUE(confirm->rightBtn()->isEnabled());
  EXPECT_EQ(balance("10001"), before);
}

TEST_F(ExchangeRoadTest, ALostOrderReplyIsAnErrorAndTheRetryFindsOneOrder) {
  logInAndVisitMall("13800138000", "123456");
  const long long before = balance("10001");
  const std::size_t ordersBefore = orders("10001");
  // The order's reply gets lost after the server placed it.
  server().setFault("/found/payForOrder", filmframe::server::Fault{.action = filmframe::server::Fault::Action::CloseAfter, .times = 1});
  auto confirm = exchange(1);
  ASSERT_TRUE(confirm);
  confirmCode(*confirm, "246810");
  auto sure = waitForTop<SureOrderViewController>("delivery confirmation");
  ASSERT_TRUE(sure);
  waitFor([&] { return sure->addressModel() != nullptr; }, "proposed address");
  app.tap(*sure->rightBtn());
  // Any message will do, as its wording isn't the point; the enabled button shows that the failed
  // request is over and a retry can be sent.
  waitFor([&] { return app.statusOverlayText().has_value() && sure->rightBtn()->isEnabled(); }, "transport error");
  EXPECT_EQ(top<SureOrderViewController>(), sure);
  // A single request so far: the app doesn't repeat the order by itself, the member's next tap
  // does.
  EXPECT_EQ(server().requests("/found/payForOrder").size(), 1u);
  app.tap(*sure->rightBtn());
  ASSERT_TRUE(waitForTop<MyOrderViewController>("My Orders"));
  // The server has now been asked twice but keeps one order and takes the 150 points once.
  EXPECT_EQ(orders("10001"), ordersBefore + 1);
  EXPECT_EQ(balance("10001"), before - 150);
}

TEST_F(ExchangeRoadTest, ReceiverAndAddressShowTheirTextsInGrey) {
  logInAndVisitMall("13800138000", "123456");
  // The empty mobile makes the screen fall back to the landline, and the empty city must drop out
  // without leaving a double space.
  server().setReply("/found/sureOrder", {{"code", "0"}, {"result", "0"},
                                         {"address", {{"id", "7"}, {"name", "李雷"}, {"mobile", ""}, {"tel", "010-1234567"},
                                                      {"province", "北京市"}, {"city", ""}, {"address", "长安街1号"}}}});
  // Pushes the screen by name with the values it needs, skipping the grid and the code; its first
  // request then gets the canned reply.
  WJUtility::sharedInstance()->pushControllerWithIdentifier(
      "SureOrderViewController",
      kit::Value{{"model", {{"uuid", "g102"}, {"name", "电影原声黑胶唱片"}, {"point", "150"}, {"price", "199"}}}, {"count", "1"}, {"pic", ""}});
  auto sure = waitForTop<SureOrderViewController>("delivery confirmation");
  ASSERT_TRUE(sure);
  waitFor([&] { return sure->addressModel() != nullptr; }, "address");
  app.advance(0.5);
  EXPECT_EQ(sure->receiverLabel()->text(), "收 货 人：李雷");
  EXPECT_EQ(sure->phoneLabel()->text(), "010-1234567");
  EXPECT_EQ(sure->addressLabel()->text(), "收货地址：北京市 长安街1号");
  // Exactly the name's two characters are grey; the prefix keeps the label's own colour.
  const auto runs = sure->receiverLabel()->attributedText().runs();
  ASSERT_EQ(runs.size(), 1u);
  // Runs count UTF-8 bytes, not characters. The prefix has four 3-byte characters and two spaces,
  // so the run starts at 14; the two characters of the name make its length 6.
  EXPECT_EQ(runs[0].start, std::string("收 货 人：").size());
  EXPECT_EQ(runs[0].length, std::string("李雷").size());
  const auto shot = app.screenshot();
  const kit::Rect label = sure->receiverLabel()->convertRect(sure->receiverLabel()->bounds(), nullptr);
  const double prefixWidth = kit::TextLayout::measure("收 货 人：", sure->receiverLabel()->font()).width;
  // Counts pixels in a vertical strip of the label, given in points from its left edge, whose
  // three channels all lie within 12 of r. The screenshot has two pixels per point. The bands
  // around 0x33 (51) and 0x66 (102) don't overlap, so no pixel counts for both.
  auto count = [&](double from, double to, int r) {
    int n = 0;
    const double scale = 2;
    for (int y = int(label.y() * scale); y < int(label.maxY() * scale); ++y) {
      for (int x = int((label.x() + from) * scale); x < int((label.x() + to) * scale); ++x) {
        const kit::Color p = shot->getPixel(x, y);
        if (std::abs(p.r * 255 - r) < 12 && std::abs(p.g * 255 - r) < 12 && std::abs(p.b * 255 - r) < 12) ++n;
      }
    }
    return n;
  };
  EXPECT_GT(count(0, prefixWidth, 0x33), 5);    // the prefix in #333333
  EXPECT_GT(count(prefixWidth, label.width(), 0x66), 5);  // the name in #666666
  // Smoothed edges blend towards the lighter background, so text in #666666 never gets as dark as
  // 0x33. The reverse check on the prefix would fail, since the edges of #333333 text can pass
  // through 0x66.
  EXPECT_EQ(count(prefixWidth, label.width(), 0x33), 0);
}

// A long address wraps short of the panel's ">" instead of running under it.
TEST_F(ExchangeRoadTest, ALongAddressWrapsShortOfTheArrow) {
  logInAndVisitMall("13800138000", "123456");
  server().setReply("/found/sureOrder",
                    {{"code", "0"},
                     {"result", "0"},
                     {"address", {{"id", "7"}, {"name", "李雷"}, {"mobile", "13700137000"}, {"tel", ""},
                                  {"province", "广东省 广州市 天河区"}, {"city", ""},
                                  {"address", "体育西路1号天河城购物中心北门对面的小区三栋二单元"}}}});
  WJUtility::sharedInstance()->pushControllerWithIdentifier(
      "SureOrderViewController",
      kit::Value{{"model", {{"uuid", "g102"}, {"name", "电影原声黑胶唱片"}, {"point", "150"}, {"price", "199"}}},
                 {"count", "1"},
                 {"pic", ""}});
  auto sure = waitForTop<SureOrderViewController>("delivery confirmation");
  ASSERT_TRUE(sure);
  waitFor([&] { return sure->addressModel() != nullptr; }, "address");
  app.advance(0.5);
  std::shared_ptr<kit::View> arrow;
  for (const auto& view : sure->addressPanel()->subviews()) {
    if (std::dynamic_pointer_cast<kit::Button>(view)) arrow = view;
  }
  ASSERT_TRUE(arrow);
  // Label and arrow are compared in window coordinates, which holds whatever views they sit in.
  const auto inWindow = [](const kit::View& view) { return view.convertRect(view.bounds(), nullptr); };
  const auto drawn = sure->addressLabel()->drawnText();
  ASSERT_TRUE(drawn);
  // Two lines or more without truncation show that the narrower label wraps the address and loses
  // none of it.
  EXPECT_GE(drawn->layout.lineCount(), 2);
  EXPECT_FALSE(drawn->layout.isTruncated());
  EXPECT_LT(inWindow(*sure->addressLabel()).maxX(), inWindow(*arrow).x());
}

TEST_F(ExchangeRoadTest, WithoutAnAddressTheOrderWaitsAndTheBookAsksAgainOnReturn) {
  logInAndVisitMall("13800138000", "123456");
  server().setReply("/found/sureOrder", {{"code", "0"}, {"result", "0"}});
  WJUtility::sharedInstance()->pushControllerWithIdentifier(
      "SureOrderViewController", kit::Value{{"model", {{"uuid", "g102"}, {"name", "电影原声黑胶唱片"}}}, {"count", "1"}, {"pic", ""}});
  auto sure = waitForTop<SureOrderViewController>("delivery confirmation");
  ASSERT_TRUE(sure);
  // No address ever arrives here, so the message coming into view is the sign that the reply has
  // been handled.
  waitFor([&] { return !sure->messageLabel()->isHidden(); }, "no address");
  app.tap(*sure->rightBtn());
  EXPECT_EQ(app.statusOverlayText(), "请选择收货地址");
  // The screen refuses on its own; nothing reaches the server.
  EXPECT_TRUE(server().requests("/found/payForOrder").empty());
  // Into the book and back without picking: the proposal is asked for again.
  const std::size_t asked = server().requests("/found/sureOrder").size();
  app.tap(*sure->addressPanel());
  ASSERT_TRUE(waitForTop<MyRecAddViewCtroller>("address book"));
  app.topViewController()->navigationController()->popViewControllerAnimated(false);
  waitFor([&] { return server().requests("/found/sureOrder").size() == asked + 1; }, "asked again");
  EXPECT_FALSE(sure->noFrash());
}

// Back on the goods after an exchange, the detail reads the member's points again: it offers no
// exchange that the points just spent no longer pay for.
TEST_F(ExchangeRoadTest, BackFromAnExchangeTheDetailJudgesByThePointsLeft) {
  logInAndVisitMall("13900139000", "film2015");
  // The figures below depend on this start: two pieces at 500 leave 1280 - 1000 = 280.
  ASSERT_EQ(balance("10002"), 1280);
  auto grid = top<IntegralShopViewController>();
  ASSERT_TRUE(grid);
  auto detail = std::make_shared<IntegralShopDetailViewController>();
  detail->setUuid("g106");  // a coupon of 500 points
  grid->navigationController()->pushViewController(detail, true);
  waitFor([&] { return detail->shopDetailModel() != nullptr; }, "record");
  app.advance(0.5);
  app.tap(*detail->increaseButton());
  ASSERT_EQ(detail->exchangeButton()->currentTitle(), "兑换");
  ASSERT_TRUE(app.tap(*detail->exchangeButton()));
  auto alert = alertView::sharedAlert();
  ASSERT_TRUE(alert && alertView::isShowingAlert());
  ASSERT_TRUE(app.tap(*alert->confirmBtn()));
  auto confirm = waitForTop<ConfirmOrderViewController>("code confirmation");
  ASSERT_TRUE(confirm);
  confirmCode(*confirm, "246810");
  ASSERT_TRUE(waitForTop<MyOrderViewController>("My Orders"));
  ASSERT_EQ(balance("10002"), 280);

  // Back, screen by screen, as the swipe from the edge goes.
  while (app.topViewController() != detail && app.navigationStack().size() > 2) {
    app.topViewController()->navigationController()->popViewControllerAnimated(true);
    app.advance(0.5);
  }
  ASSERT_EQ(app.topViewController(), detail);
  // The old verdict stays until the new balance has been read, hence the wait. 280 points don't
  // pay for even one piece at 500.
  waitFor([&] { return detail->exchangeButton()->currentTitle() == "积分不足"; }, "the verdict on 280 points");
  EXPECT_FALSE(detail->exchangeButton()->isEnabled());
}

}  // namespace
}  // namespace shoptest
