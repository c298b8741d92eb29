// The goods detail: what it shows of a record, the exchange button's rules and the stepper.
#include <httplib.h>

#include "ShopTestSupport.h"
#include "account/LoginViewController.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/Carousel.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "mall/GoodsModel.h"
#include "mall/IntegralShopDetailViewController.h"
#include "mall/ShopDetailModel.h"
#include "ui/categories/UIColor+Help.h"

namespace shoptest {
namespace {

// Opens the goods detail on records from the sample server and checks what it lets a member or a
// visitor do. Most tests push the page through openDetail, which returns once the record has been
// read, and then look at the exchange button, stepper, login bar, pictures or place tags. The
// balance is compared from the stored user info, so it has to be written before the page opens.
// Canned replies likewise have to be set on the server before the page asks for them.
class GoodsDetailTest : public ShopTest {
 protected:
  // A member whose grid stored `points` last: the balance the detail checks against.
  void logInWithStoredBalance(const std::string& points) {
    // The login comes first because the record read on the next line has to be the member's; only
    // its points are then replaced.
    logIn("13800138000", "123456");
    UserInfoModel info = UserInfoUtil::getUserInfo();
    info.setIntegral(points);
    UserInfoUtil::updateUserInfo(info);
  }
  // Returns only after the record has arrived, so it suits replies that carry one. The uuid is set
  // before the page is pushed because the request depends on it.
  std::shared_ptr<IntegralShopDetailViewController> openDetail(const std::string& uuid) {
    auto detail = std::make_shared<IntegralShopDetailViewController>();
    detail->setUuid(uuid);
    showPushed(detail);
    waitFor([&] { return detail->shopDetailModel() != nullptr; }, "detail");
    app.advance(0.2);
    return detail;
  }
  static std::string title(const kit::Button& button) { return button.currentTitle(); }
};

// Stock is judged before points: g105 shows the sold-out title and hides the stepper, while g106
// keeps the stepper although 100 points do not buy one 500-point piece. g104 costs 60, so 100
// points suffice.
TEST_F(GoodsDetailTest, ExchangeButtonFollowsStockAndBalance) {
  logInWithStoredBalance("100");
  struct Case {
    const char* uuid;
    const char* title;
    bool enabled;
    bool stepper;
  };
  const Case cases[] = {
      {"g105", "已售罄", false, false},  // sold out
      {"g106", "积分不足", false, true},  // 500 points per piece
      {"g104", "兑换", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uuid);
    auto detail = openDetail(c.uuid);
    EXPECT_EQ(title(*detail->exchangeButton()), c.title);
    EXPECT_EQ(detail->exchangeButton()->isEnabled(), c.enabled);
    EXPECT_EQ(detail->increaseButton()->isHidden(), !c.stepper);
    // Both refusals share one picture, so only the title tells sold out from too few points.
    EXPECT_EQ(detail->exchangeButton()->currentBackgroundImage(),
              kit::NamedImage::named(c.enabled ? "兑换按钮" : "售罄-积分不足"));
    EXPECT_TRUE(detail->loginBar()->isHidden());
    if (c.enabled) {
      // Its white title reads on the button's picture.
      for (const auto& finding : app.check()) {
        // Other low-contrast findings on the page are let through; only one that names the
        // button's title fails.
        EXPECT_FALSE(finding.kind == kit::ScreenFinding::Kind::LowContrast && finding.name == c.title) << finding.line();
      }
    }
  }
}

TEST_F(GoodsDetailTest, StepperCountsWithinStockAndPointsPerQuantity) {
  logInWithStoredBalance("130");
  // 60 points a piece: two pieces are affordable, three are not.
  auto detail = openDetail("g104");
  const long long affordable = 2;
  EXPECT_FALSE(detail->decreaseButton()->isEnabled());
  // The count starts at 1, so reaching 2 takes a single tap.
  for (long long n = 1; n < affordable; ++n) app.tap(*detail->increaseButton());
  EXPECT_EQ(detail->countText(), std::to_string(affordable));
  EXPECT_EQ(title(*detail->exchangeButton()), "兑换");
  // The stepper may go past what the member can pay: three pieces cost 180 against 130, and it is
  // the exchange button that refuses. Stepping back to two, 120 points, allows the exchange again.
  app.tap(*detail->increaseButton());
  EXPECT_EQ(title(*detail->exchangeButton()), "积分不足");
  EXPECT_FALSE(detail->exchangeButton()->isEnabled());
  app.tap(*detail->decreaseButton());
  EXPECT_EQ(title(*detail->exchangeButton()), "兑换");
  EXPECT_TRUE(detail->exchangeButton()->isEnabled());
}

// The bar is drawn across the bottom of the screen, where a visitor sees it, and its tap asks for
// a login.
TEST_F(GoodsDetailTest, ALoggedOutVisitorSeesAndTapsTheLoginBar) {
  UserInfoUtil::clearUserInfo();
  auto detail = openDetail("g106");
  const auto shot = app.screenshot();
  ASSERT_TRUE(shot);
  const auto at = [&](double x, double y) {
    // The screenshot has two pixels to a point, so the point (12, 620) is read at pixel (24,
    // 1240).
    return kit::Color::fromPremultipliedARGB(shot->pixel(int(x * 2), int(y * 2)));
  };
  const kit::Color bar = Help::colorWithHexString("84ccc9");
  // Two heights inside the bar, near its top and its bottom, show that it is filled throughout.
  // Each channel may be off by 3 of 255.
  for (const double y : {620.0, 660.0}) {
    SCOPED_TRACE(y);
    const kit::Color seen = at(12, y);
    EXPECT_NEAR(seen.red8(), bar.red8(), 3);
    EXPECT_NEAR(seen.green8(), bar.green8(), 3);
    EXPECT_NEAR(seen.blue8(), bar.blue8(), 3);
  }
  EXPECT_NE(at(12, 612).green8(), bar.green8()) << "the goods end above the bar";
  // The scroll view gives up the bar's 50 points, so the end of the goods is not hidden behind it.
  EXPECT_EQ(detail->scrollView()->frame().height(), detail->view()->bounds().height() - 50);
  ASSERT_TRUE(app.tapButton("登录后兑换"));
  ASSERT_TRUE(until([&] { return top<LoginViewController>() != nullptr; }));
  // Leaves the login screen without logging in, so the checks below still concern a visitor.
  top<LoginViewController>()->backAction(nullptr);
  ASSERT_TRUE(until([&] { return app.topViewController() == detail; }));
  // No points check without a member.
  EXPECT_EQ(title(*detail->exchangeButton()), "兑换");
  app.tap(*detail->exchangeButton());
  EXPECT_TRUE(alertView::isShowingAlert());
  EXPECT_FALSE(detail->exchangeButton()->isEnabled());
  // The tap raises an alert and switches the button off for a while; within 2.5 seconds it answers
  // again.
  app.advance(2.5);
  EXPECT_TRUE(detail->exchangeButton()->isEnabled());
  EXPECT_TRUE(server().requests("/found/clickExchange").empty());
}

TEST_F(GoodsDetailTest, PicturesTagsAndValidity) {
  auto three = openDetail("g101");
  EXPECT_TRUE(three->carousel());
  EXPECT_FALSE(three->singlePicture());
  EXPECT_EQ(three->validityLabel()->text(), "兑换之日起至2027年12月31日");
  // Five places in one row of a 375-point screen.
  ASSERT_EQ(three->areaContainer()->subviews().size(), 5u);
  // Each tag takes 72.5 points after a 12.5-point margin, so the second starts at 85 and five fill
  // 12.5 + 5 × 72.5 = 375.
  EXPECT_DOUBLE_EQ(three->areaContainer()->subviews()[1]->frame().x(), 12.5 + 72.5);
  auto one = openDetail("g102");
  EXPECT_FALSE(one->carousel());
  EXPECT_TRUE(one->singlePicture());
  auto none = openDetail("g107");
  // A record without pictures still gets a carousel, with an empty list, and not the single
  // picture.
  ASSERT_TRUE(none->carousel());
  EXPECT_TRUE(none->carousel()->imageURLs().empty());

  struct Case {
    const char* period;
    const char* text;
  };
  // A dash-separated date loses its time and is written out as year, month and day. Other input
  // falls back to the year alone, and since an empty period also gives 2016, that year is fixed
  // text.
  for (const auto& c : {Case{"2016-12-31 23:59:59", "兑换之日起至2016年12月31日"},
                        Case{"2016/12/31 10:00", "兑换之日起至2016年"}, Case{"2016-1-2", "兑换之日起至2016年1月2日"},
                        Case{"", "兑换之日起至2016年"}}) {
    EXPECT_EQ(IntegralShopDetailViewController::validityText(c.period), c.text) << c.period;
  }
}

// A place name too long for its tag at 12 points is set at 10 and takes a second line; the
// person reads it whole, not "香港特…政区".
TEST_F(GoodsDetailTest, ALongPlaceTagWrapsAtTheSmallerSizeInsteadOfBeingCut) {
  httplib::Client client("127.0.0.1", server().port());
  auto got = client.Get("/found/goodDetail?uuid=g101");
  ASSERT_TRUE(got);
  auto reply = nlohmann::json::parse(got->body);
  // Places are joined by "#", so this makes three tags with the long name in the middle. The rest
  // of the server's own reply is kept.
  reply["detail"]["effectivearea"] = "北京#香港特别行政区#上海";
  server().setReply("/found/goodDetail", reply);
  auto detail = openDetail("g101");
  ASSERT_EQ(detail->areaContainer()->subviews().size(), 3u);
  const auto tag = std::dynamic_pointer_cast<kit::Button>(detail->areaContainer()->subviews()[1]);
  ASSERT_TRUE(tag);
  // Layout has to run before the font, frame and drawn lines are read.
  tag->layoutIfNeeded();
  const auto drawn = tag->titleLabel()->drawnText();
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->layout.text(), "香港特别行政区");
  EXPECT_FALSE(drawn->layout.isTruncated());
  EXPECT_EQ(drawn->layout.lineCount(), 2);
  EXPECT_EQ(tag->titleLabel()->font().pointSize(), 10);
  const kit::Rect label = tag->titleLabel()->frame();
  EXPECT_GE(label.y(), 0);
  EXPECT_LE(label.maxY(), tag->bounds().height()) << "both lines inside the tag's outline";
}

TEST_F(GoodsDetailTest, ExchangeIsOffUntilARecordArrives) {
  server().setReply("/found/goodDetail", {{"code", "1"}, {"comment", "商品不存在"}});
  auto detail = std::make_shared<IntegralShopDetailViewController>();
  detail->setUuid("g101");
  showPushed(detail);
  ASSERT_TRUE(server().waitForRequest("/found/goodDetail", std::chrono::seconds(5)));
  // The condition is never true, so this simply runs the app for 300 ms. Nothing on the page is
  // expected to change, which leaves no event to wait for; openDetail would wait for a record that
  // does not come.
  app.runUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(detail->shopDetailModel());
  EXPECT_FALSE(detail->exchangeButton()->isEnabled());
}

}  // namespace
}  // namespace shoptest
