// Logging in and registering from inside the mall: the login screen the goods detail and the
// grid's header present, the screens that follow it, and the mall page the member comes back to.
#include "InSight.h"
#include "ShopTestSupport.h"
#include "filmframe/server/Fault.h"
#include "account/LoginViewController.h"
#include "account/RegisterViewController.h"
#include "account/ResetUserInfoViewController.h"
#include "account/VerificationCountdown.h"
#include "kit/services/ScriptedSocialService.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"
#include "mall/IntegralShopDetailViewController.h"
#include "mall/IntegralShopHeaderView.h"
#include "mall/IntegralShopViewController.h"

namespace shoptest {
namespace {

class MallLoginTest : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    kit::SocialService::setShared(social);
    UserInfoUtil::clearUserInfo();
  }
  void TearDown() override {
    ShopTest::TearDown();
    kit::SocialService::setShared(nullptr);
  }

  std::shared_ptr<IntegralShopDetailViewController> openDetail(const std::string& uuid) {
    auto detail = std::make_shared<IntegralShopDetailViewController>();
    detail->setUuid(uuid);
    showPushed(detail);
    waitFor([&] { return detail->shopDetailModel() != nullptr; }, "detail");
    return detail;
  }
  std::shared_ptr<IntegralShopViewController> openGrid() {
    auto grid = std::dynamic_pointer_cast<IntegralShopViewController>(
        kit::Storyboard::storyboardWithName(MainStoryboard::kName)
            ->instantiateViewControllerWithIdentifier(IntegralShopViewController::kIdentifier));
    showPushed(grid);
    waitFor([&] { return grid->integralShopHeaderView() != nullptr; }, "the grid's header");
    return grid;
  }
  // Taps the mall's way to the login screen (the detail's bar or the header's button).
  std::shared_ptr<LoginViewController> askForLogin(const std::string& title) {
    EXPECT_TRUE(app.tapButton(title)) << title;
    return waitForTop<LoginViewController>("the login screen");
  }
  void logInOn(LoginViewController& login, const std::string& mobile, const std::string& password) {
    fill(login.nameText(), mobile);
    fill(login.pswText(), password);
    EXPECT_TRUE(app.tapButton(LoginViewController::kLoginTitle));
  }
  // "注册", a texted code, the form sent: ends on the profile fill-in.
  void registerFrom(const std::string& mobile) {
    ASSERT_TRUE(app.tapButton(LoginViewController::kRegisterTitle));
    auto form = waitForTop<RegisterViewController>("the registration form");
    ASSERT_TRUE(form);
    fill(form->phoneText(), mobile);
    ASSERT_TRUE(app.tapButton(VerificationCountdown::kIdleTitle));
    waitFor([&] { return server().smsCode(mobile).has_value() && form->verificationCode().has_value(); }, "code");
    fill(form->checkCodetext(), *server().smsCode(mobile));
    fill(form->pswText(), "mall-pw");
    fill(form->rePswText(), "mall-pw");
    ASSERT_TRUE(app.tapButton(RegisterViewController::kRegisterButtonTitle));
    ASSERT_TRUE(waitForTop<ResetUserInfoViewController>("the profile fill-in"));
  }

  std::shared_ptr<kit::ScriptedSocialService> social = std::make_shared<kit::ScriptedSocialService>();
};

// The balance the detail checks against is the member's who logged in from it, not the visitor's
// nothing read when the detail opened.
TEST_F(MallLoginTest, AMemberLoggedInFromTheGoodsDetailIsCheckedAgainstTheirOwnBalance) {
  struct Case {
    const char* mobile;
    const char* password;
    const char* goods;
    const char* title;
    bool enabled;
  };
  const Case cases[] = {
      {"13900139000", "film2015", "g101", "兑换", true},      // 1280 points, a 100-point coupon
      {"13800138000", "123456", "g106", "积分不足", false},  // 320 points, a 500-point coupon
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mobile);
    UserInfoUtil::clearUserInfo();
    auto detail = openDetail(c.goods);
    auto login = askForLogin("登录后兑换");
    ASSERT_TRUE(login);
    logInOn(*login, c.mobile, c.password);
    waitFor([&] { return app.topViewController() == detail; }, "back on the goods detail");
    waitFor([&] { return detail->exchangeButton()->currentTitle() == c.title; }, "the member's verdict");
    app.advance(0.5);
    EXPECT_EQ(detail->exchangeButton()->isEnabled(), c.enabled);
    EXPECT_EQ(detail->exchangeButton()->currentTitle(), c.title);
    EXPECT_TRUE(detail->loginBar()->isHidden());
  }
}

// Every road through the login flow that the mall can start ends with the whole flow gone and the
// new member on the mall page that asked for the login.
TEST_F(MallLoginTest, RegisteringFromTheMallClosesTheWholeFlow) {
  enum class Entry { Detail, Grid };
  enum class Road { RegisterAndSubmit, RegisterAndSkip, FirstPlatformLoginAndSkip };
  struct Case {
    const char* name;
    Entry entry;
    Road road;
    const char* mobile;
  };
  const Case cases[] = {
      {"detail, register, submit the profile", Entry::Detail, Road::RegisterAndSubmit, "13633330001"},
      {"detail, register, skip the profile", Entry::Detail, Road::RegisterAndSkip, "13633330002"},
      {"grid, register, submit the profile", Entry::Grid, Road::RegisterAndSubmit, "13633330003"},
      {"detail, first platform login, skip the binding", Entry::Detail, Road::FirstPlatformLoginAndSkip, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UserInfoUtil::clearUserInfo();
    std::shared_ptr<kit::ViewController> page;
    std::shared_ptr<IntegralShopDetailViewController> detail;
    if (c.entry == Entry::Detail) {
      page = detail = openDetail("g101");
    } else {
      page = openGrid();
    }
    auto login = askForLogin(c.entry == Entry::Detail ? "登录后兑换" : "立即登录");
    ASSERT_TRUE(login);
    if (c.road == Road::FirstPlatformLoginAndSkip) {
      social->scriptLogin("商城里的新影迷");
      ASSERT_TRUE(app.tap(*login->thirdLoginButton(2)));
      auto binding = waitForTop<RegisterViewController>("the phone binding");
      ASSERT_TRUE(binding);
      ASSERT_TRUE(app.tapButton(RegisterViewController::kSkipTitle));
    } else {
      registerFrom(c.mobile);
      const char* close = c.road == Road::RegisterAndSubmit ? ResetUserInfoViewController::kSubmitTitle : "跳过";
      ASSERT_TRUE(app.tapButton(close));
    }
    waitFor([&] { return app.topViewController() == page && !page->presentedViewController(); }, "the flow closed");
    app.advance(1);
    EXPECT_EQ(app.topViewController(), page) << "no login screen left on top";
    EXPECT_TRUE(defaults().boolForKey("isLogin"));
    if (detail) {
      // A new member has no points yet: the detail says so for them, not for a visitor.
      waitFor([&] { return detail->exchangeButton()->currentTitle() == "积分不足"; }, "the new member's verdict");
      EXPECT_TRUE(detail->loginBar()->isHidden());
      // The flow's news is read over the detail first; the page is judged once it has gone.
      waitFor([&] { return !app.statusOverlayText(); }, "the flow's message has gone");
      // The points, the struck price and the place tags are in the colours the goods page is
      // designed with; the verdict on its button reads.
      const std::string screen = "IntegralShopDetailViewController";
      app.allow("low contrast", detail->shopDetailModel()->point(), screen, "the points are #f19614 on white as designed");
      app.allow("low contrast", detail->priceLabel()->text(), screen, "the market price is #999999, struck, as designed");
      for (const char* place : {"北京", "上海", "广州", "深圳", "成都"}) {
        app.allow("low contrast", place, screen, "the place tags are #84ccc9 on their outlined picture as designed");
      }
      EXPECT_EQ(app.checkReport(), "");
    } else {
      auto header = std::static_pointer_cast<IntegralShopViewController>(page)->integralShopHeaderView();
      ASSERT_TRUE(header);
      waitFor([&] { return header->btn_login()->isHidden(); }, "the header for a member");
    }
  }
}

// The member's balance could not be read after the login: "兑换" still answers, with its
// question, and the server's reply to the exchange says whether the points suffice.
TEST_F(MallLoginTest, WhenTheBalanceCannotBeReadTheServerJudgesTheExchange) {
  auto detail = openDetail("g106");  // 500 points a piece; the member has 320
  auto login = askForLogin("登录后兑换");
  ASSERT_TRUE(login);
  server().setFault("/user/getTMuser", filmframe::server::Fault{.status = 500});
  logInOn(*login, "13800138000", "123456");
  waitFor([&] { return app.topViewController() == detail; }, "back on the goods detail");
  ASSERT_TRUE(server().waitForRequest("/user/getTMuser", std::chrono::seconds(5)));
  waitFor([&] { return detail->exchangeButton()->isEnabled(); }, "an exchange button that answers");
  EXPECT_EQ(detail->exchangeButton()->currentTitle(), "兑换");
  ASSERT_TRUE(app.tap(*detail->exchangeButton()));
  app.advance(0.5);
  EXPECT_TRUE(testsupport::inSight(app, "确认兑换？"));
  auto alert = alertView::sharedAlert();
  ASSERT_TRUE(alert && alertView::isShowingAlert());
  ASSERT_TRUE(app.tap(*alert->confirmBtn()));
  EXPECT_TRUE(overlayShows("积分不足"));
  EXPECT_EQ(app.topViewController(), detail);
}

}  // namespace
}  // namespace shoptest
