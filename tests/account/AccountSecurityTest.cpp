// Account security, binding and unbinding, password and phone changes and the profile fill-in,
// against the sample server.
#include <httplib.h>

#include <string>

#include "AccountTestSupport.h"
#include "InSight.h"
#include "account/AccountViewController.h"
#include "account/LoginViewController.h"
#include "account/RegisterViewController.h"
#include "account/ResetPSWViewController.h"
#include "account/ResetPhoneViewController.h"
#include "account/ResetUserInfoViewController.h"
#include "account/VerificationCountdown.h"
#include "core/UserInfoUtil.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/KeyboardView.h"
#include "kit/ui/Label.h"
#include "ui/alert/UIViewController+alertView.h"

namespace accounttest {
namespace {

class AccountSecurityTest : public AccountTest {
 protected:
  // The id the app itself stored at login, used to find the same member in the server's records.
  // It is empty when nothing is stored.
  std::string userId() { return defaults().stringForKey("userid").value_or(""); }
};

TEST(UnbindGuard, TheOnlyWayToSignInStays) {
  struct Case {
    const char* type;
    const char* mobile;
    const char* weixin;
    const char* qq;
    const char* sina;
    bool allowed;
  };
  // The flags stand in the order WeChat, QQ, Weibo. Without a number, a guarded platform may go
  // when one of the other two is bound: type 1 with QQ at "1" is allowed, type 1 alone is not. The
  // sixth row shows that an empty flag counts as not bound, just like "0".
  const Case cases[] = {
      {"1", "13800138000", "1", "0", "0", true},  // a number is always a way in
      {"1", "", "1", "0", "0", false},
      {"1", "", "1", "1", "0", true},
      {"2", "", "0", "1", "1", true},
      {"3", "", "0", "0", "1", false},
      {"3", "", "", "", "1", false},
      {"2", "", "2", "1", "0", true},   // any flag but 0 counts here
      {"4", "", "0", "0", "0", true},   // Douban has no guard
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AccountViewController::mayUnbind(c.type, c.mobile, c.weixin, c.qq, c.sina), c.allowed)
        << c.type << " " << c.mobile << " " << c.weixin << c.qq << c.sina;
  }
  // The mask keeps the first three and the last four digits. A text of four characters has no
  // middle to hide and comes back unchanged.
  EXPECT_EQ(AccountViewController::maskedMobile("13800138000"), "138****8000");
  EXPECT_EQ(AccountViewController::maskedMobile("1380"), "1380");
}

TEST_F(AccountSecurityTest, BindingAndUnbindingPlatformsFollowTheServer) {
  registerAndLogIn("13655550001");
  auto screen = open<AccountViewController>(AccountViewController::kIdentifier);
  ASSERT_TRUE(screen);
  ASSERT_TRUE(until([&] { return screen->phoneLabel()->text() == "已绑定 136****0001"; }));
  EXPECT_EQ(screen->btn1()->currentTitle(), "修改");

  // Binds QQ (1001) and then WeChat (1000). The tag is part of the scripted name, 安全测试1001 and
  // then 安全测试1000, so each platform signs in with an account of its own.
  for (int tag : {1001, 1000}) {
    social->scriptLogin("安全测试" + std::to_string(tag));
    app.tap(*screen->platformButton(tag));
    // The title turns once the binding is through. Waiting for it here keeps the second scripted
    // login from overlapping the first.
    ASSERT_TRUE(until([&] { return screen->platformButton(tag)->currentTitle() == "解绑"; })) << tag;
  }
  // One platform is read from the device's stored profile and the other from the server's record;
  // after the unbinding both are read from both sides.
  EXPECT_EQ(UserInfoUtil::getUserInfo().isBindQQ(), "1");
  EXPECT_EQ((*server().accountWithId(userId()))["isBindWeiXin"], "1");

  // Cancelling the alert for QQ, then confirming the one for WeChat, unbinds WeChat only.
  app.tap(*screen->platformButton(1001));
  ASSERT_TRUE(app.visibleAlert());
  EXPECT_EQ(app.visibleAlert()->message(), "确定要解除绑定么？");
  // Button 0 cancels and button 1, used below, confirms. The second that follows gives this alert
  // time to go, so that the next visible one belongs to WeChat.
  app.visibleAlert()->dismissWithClickedButtonIndex(0, false);
  app.advance(1);
  app.tap(*screen->platformButton(1000));
  ASSERT_TRUE(app.visibleAlert());
  app.visibleAlert()->dismissWithClickedButtonIndex(1, false);
  ASSERT_TRUE(until([&] { return screen->platformButton(1000)->currentTitle() == "绑定"; }));
  EXPECT_EQ(UserInfoUtil::getUserInfo().isBindWeiXin(), "0");
  EXPECT_EQ(UserInfoUtil::getUserInfo().isBindQQ(), "1");
  EXPECT_EQ((*server().accountWithId(userId()))["isBindWeiXin"], "0");
  EXPECT_EQ((*server().accountWithId(userId()))["isBindQQ"], "1");
  // A single request shows that the cancelled alert for QQ sent nothing.
  ASSERT_EQ(server().requests("/user/unbundlingThird").size(), 1u);
}

TEST_F(AccountSecurityTest, APlatformAccountOfAnotherUserAndRefusalsBindNothing) {
  // Someone else logs in with this Weibo account first.
  httplib::Client client("127.0.0.1", server().port());
  // The scripted login further down names the same platform and the same account, and must give
  // the same openId for the server to find it taken.
  const auto other = kit::SocialAccount::make(kit::SocialPlatform::Sina, "别人的微博");
  ASSERT_TRUE(client.Get(("/user/thirdLogin?type=3&open_id=" + other.openId).c_str()));
  registerAndLogIn("13655550002");
  // The direct call above also went to /user/thirdLogin. Dropping it lets the count of 1 below
  // stand for the screen's own attempt.
  server().clearRequests();
  auto screen = open<AccountViewController>(AccountViewController::kIdentifier);
  ASSERT_TRUE(screen);
  // A notice still showing from before would satisfy the wait below at once, so it is taken away
  // before the tap.
  alertView::hideAlert(*screen);
  social->scriptLogin("别人的微博");
  app.tap(*screen->platformButton(1002));
  ASSERT_TRUE(until([&] { return alertView::isShowingAlert(); })) << "the already-bound notice";
  EXPECT_EQ(server().requests("/user/thirdLogin").size(), 1u);
  EXPECT_EQ(UserInfoUtil::getUserInfo().isBindXinLang(), "0");

  // An answer that cannot be read as JSON must end in the general failure text, with the stored
  // Douban flag still at "0".
  filmframe::server::Fault broken;
  broken.action = filmframe::server::Fault::Action::NotJson;
  server().setFault("/user/thirdLogin", broken);
  social->scriptLogin("我的豆瓣");
  app.tap(*screen->platformButton(1003));
  EXPECT_TRUE(overlayShows("操作失败，请稍后再试"));
  EXPECT_EQ(UserInfoUtil::getUserInfo().isBindDouBan(), "0");
}

TEST_F(AccountSecurityTest, ChangingThePasswordChecksTheOldOneAndKeepsItOnARefusal) {
  registerAndLogIn("13655550003", "old-pw");
  auto screen = open<ResetPSWViewController>("ResetPSWViewController");
  ASSERT_TRUE(screen);
  struct Case {
    const char* old;
    const char* fresh;
    const char* again;
    const char* shown;
  };
  // The first row is wrong twice, in the old password and in a repeat that differs ("n" and "m").
  // Seeing the old password's message shows that this check comes before the comparison. The
  // second row has the right old password, so the empty new one is what stops it.
  const Case cases[] = {
      {"wrong", "n", "m", "原密码输入错误！"},
      {"old-pw", "", "", "新密码不能为空！"},
  };
  for (const auto& c : cases) {
    screen->text1()->setText(c.old);
    screen->text2()->setText(c.fresh);
    screen->text3()->setText(c.again);
    ASSERT_TRUE(app.tapButton(ResetPSWViewController::kSubmitTitle));
    EXPECT_TRUE(overlayShows(c.shown));
  }
  // Two filled but different passwords pass the checks above and end in the screen's own panel,
  // view_msg, instead of the overlay.
  screen->text2()->setText("n1");
  screen->text3()->setText("n2");
  ASSERT_TRUE(app.tapButton(ResetPSWViewController::kSubmitTitle));
  ASSERT_TRUE(until([&] { return !screen->view_msg()->isHidden(); })) << "after the old password was checked";
  // The panel takes itself away again without a tap; 1.6 s is long enough for that.
  app.advance(1.6);
  EXPECT_TRUE(screen->view_msg()->isHidden());
  EXPECT_TRUE(server().requests("/user/forgetPw").empty());

  // The old password and "n1" are still in their fields from the steps above, so correcting the
  // repeat makes the form valid.
  screen->text3()->setText("n1");
  // The old password is right here and the refusal comes from the change itself. The stored
  // password must then stay "old-pw" and the form must stay open, so that the member can try
  // again.
  server().setReply("/user/forgetPw", {{"code", "1"}, {"comment", "密码修改失败"}});
  ASSERT_TRUE(app.tapButton(ResetPSWViewController::kSubmitTitle));
  EXPECT_TRUE(overlayShows("密码修改失败"));
  EXPECT_EQ(defaults().stringForKey("userPSW"), "old-pw");
  EXPECT_EQ(app.topViewController(), screen);

  // With the scripted reply gone the server handles the call itself, and the unchanged form is
  // simply submitted once more.
  server().clearReplies();
  ASSERT_TRUE(app.tapButton(ResetPSWViewController::kSubmitTitle));
  ASSERT_TRUE(until([&] { return app.topViewController() == home; }));
  EXPECT_TRUE(overlayShows("修改成功!")) << "still there once the form has gone";
  EXPECT_EQ(defaults().stringForKey("userPSW"), "n1");
  EXPECT_TRUE(server().passwordIs("13655550003", "n1"));
}

// After a login through a platform the device still holds the password of the last phone login,
// someone else's: the change must check and change the member's own account only.
TEST_F(AccountSecurityTest, ChangingThePasswordAfterAPlatformLoginChangesTheMembersOwnAccount) {
  const std::string earlier = "13655550010", own = "13655550011";
  registerAndLogIn(earlier, "earlier-pw");
  // The second member is made by direct requests, not through the app. That way the app does not
  // log in as this member by phone, and the password it stored for the earlier number stays in
  // place.
  httplib::Client client("127.0.0.1", server().port());
  const auto weibo = kit::SocialAccount::make(kit::SocialPlatform::Sina, "改密码的微博");
  const auto made = client.Get(("/user/thirdLogin?type=3&open_id=" + weibo.openId).c_str());
  ASSERT_TRUE(made);
  // An answer without an id gives an empty text here, which the next assertion stops on before it
  // can be used in a request.
  const std::string memberId = nlohmann::json::parse(made->body).value("id", "");
  ASSERT_FALSE(memberId.empty());
  ASSERT_TRUE(client.Get(("/user/sendYzm?mobile=" + own).c_str()));
  ASSERT_TRUE(client.Get(("/user/updateBindMobilePwd?id=" + memberId + "&bingmobile=" + own + "&password=own-pw").c_str()));

  presentLogin();
  auto login = top<LoginViewController>();
  ASSERT_TRUE(login);
  social->scriptLogin("改密码的微博");
  app.tap(*login->thirdLoginButton(3));
  ASSERT_TRUE(until([&] { return app.topViewController() == home; }));
  ASSERT_EQ(userId(), memberId);
  // The first refused row below depends on this leftover: it shows that a password matching the
  // stored one is still refused when it is not this member's.
  ASSERT_EQ(defaults().stringForKey("userPSW"), "earlier-pw") << "the device keeps the earlier phone login's password";

  auto screen = open<ResetPSWViewController>("ResetPSWViewController");
  ASSERT_TRUE(screen);
  struct Case {
    const char* old;
    const char* shown;
  };
  const Case refused[] = {
      {"earlier-pw", ResetPSWViewController::kWrongOldText},  // the other person's password
      {"", ResetPSWViewController::kWrongOldText},
  };
  // The new password and its repeat are valid and equal in both rows, so the old password alone
  // decides. An empty one is refused with the same text as a wrong one.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.old);
    fill(screen->text1(), c.old);
    fill(screen->text2(), "new-pw");
    fill(screen->text3(), "new-pw");
    ASSERT_TRUE(app.tapButton(ResetPSWViewController::kSubmitTitle));
    EXPECT_TRUE(overlayShows(c.shown));
    EXPECT_TRUE(server().requests("/user/forgetPw").empty());
  }

  // The new password and its repeat are still filled in from the last refused row.
  fill(screen->text1(), "own-pw");
  ASSERT_TRUE(app.tapButton(ResetPSWViewController::kSubmitTitle));
  ASSERT_TRUE(until([&] { return app.topViewController() == home; }));
  // Both accounts are looked at, and the request's number too: a change sent for the earlier phone
  // login's number would show up in one of these checks.
  EXPECT_TRUE(server().passwordIs(own, "new-pw"));
  EXPECT_TRUE(server().passwordIs(earlier, "earlier-pw"));
  ASSERT_EQ(server().requests("/user/forgetPw").size(), 1u);
  EXPECT_EQ(server().requests("/user/forgetPw")[0].param("mobile"), own);
}

// Ten wrong guesses hold the number for a minute. The member who then types the right old
// password is told so in the server's words, not that the password is wrong.
TEST_F(AccountSecurityTest, AHeldNumberIsToldInTheServersWordsNotCalledAWrongPassword) {
  const std::string mobile = "13655550020";
  registerAndLogIn(mobile, "right-pw");
  httplib::Client client("127.0.0.1", server().port());
  // The guesses go straight to the server, so the app stays logged in and keeps its stored
  // password. The form's check of the right old password is then the attempt that meets the hold.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(client.Get(("/user/login?password=guess&mobile=" + mobile).c_str()));
  auto screen = open<ResetPSWViewController>("ResetPSWViewController");
  ASSERT_TRUE(screen);
  fill(screen->text1(), "right-pw");
  fill(screen->text2(), "new-pw");
  fill(screen->text3(), "new-pw");
  ASSERT_TRUE(app.tapButton(ResetPSWViewController::kSubmitTitle));
  EXPECT_TRUE(overlayShows("密码错误次数过多，请1分钟后再试"));
  EXPECT_EQ(app.topViewController(), screen);
  // The old password could not be confirmed, so no change may have been sent, although the one
  // typed was right.
  EXPECT_TRUE(server().requests("/user/forgetPw").empty());
  EXPECT_TRUE(server().passwordIs(mobile, "right-pw"));
}

TEST_F(AccountSecurityTest, AMemberWithoutANumberIsAskedToBindOne) {
  presentLogin();
  auto login = top<LoginViewController>();
  ASSERT_TRUE(login);
  social->scriptLogin("没有手机号的QQ");
  app.tap(*login->thirdLoginButton(2));
  ASSERT_TRUE(until([&] { return top<RegisterViewController>() != nullptr; }));
  top<RegisterViewController>()->rightAction(nullptr);  // skips the binding
  ASSERT_TRUE(until([&] { return app.topViewController() == home; }));
  // Forgets the requests of the login itself, so that the empty lists below speak for the form
  // alone.
  server().clearRequests();

  auto screen = open<ResetPSWViewController>("ResetPSWViewController");
  ASSERT_TRUE(screen);
  // All three fields are filled and the new passwords agree, which leaves the missing number as
  // the reason for the refusal.
  fill(screen->text1(), "anything");
  fill(screen->text2(), "new-pw");
  fill(screen->text3(), "new-pw");
  ASSERT_TRUE(app.tapButton(ResetPSWViewController::kSubmitTitle));
  EXPECT_TRUE(overlayShows(ResetPSWViewController::kBindFirstText));
  // Nothing on screen marks a request that was never sent, so a stray one gets a second to arrive
  // before the lists are read.
  app.advance(1);
  EXPECT_TRUE(server().requests("/user/login").empty());
  EXPECT_TRUE(server().requests("/user/forgetPw").empty());
  EXPECT_EQ(app.topViewController(), screen);
}

TEST_F(AccountSecurityTest, ChangingThePhoneNeedsTheCodeOfTheNewNumberAndMovesTheLoginNumber) {
  registerAndLogIn("13655550004");
  auto screen = open<ResetPhoneViewController>("ResetPhoneViewController", kit::Value{{"key", "修改手机号"}});
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->navTitleLabel()->text(), "修改手机号");
  fill(screen->phoneText(), "13655550005");
  // The button is found by its idle title, which it carries before a countdown starts.
  ASSERT_TRUE(app.tapButton(VerificationCountdown::kIdleTitle));
  // The cases below are judged against this code, so they must not begin before the screen has it.
  ASSERT_TRUE(until([&] { return screen->verificationCode().has_value(); }));
  EXPECT_FALSE(screen->getCheckCodeBtn()->isUserInteractionEnabled()) << "the resend wait runs";

  struct Case {
    const char* mobile;
    const char* code;
    const char* shown;
  };
  // The rows follow the order of the checks: number missing, code missing, then code against
  // number. The last row pairs the right code with a number ending in 6, while the code was asked
  // for the one ending in 5, so matching the code alone is not enough.
  const Case cases[] = {
      {"", "246810", "请输入手机号码"},
      {"13655550005", "", "请输入手机验证码"},
      {"13655550005", "111111", "请输入正确的手机验证码"},
      {"13655550006", "246810", "请输入正确的手机验证码"},  // the code went to another number
  };
  for (const auto& c : cases) {
    screen->phoneText()->setText(c.mobile);
    screen->codeText()->setText(c.code);
    ASSERT_TRUE(app.tapButton(ResetPhoneViewController::kSubmitTitle));
    EXPECT_TRUE(overlayShows(c.shown));
  }
  // All four rows were stopped on the device, before any change was asked for.
  EXPECT_TRUE(server().requests("/user/updateMobile").empty());

  screen->phoneText()->setText("13655550005");
  screen->codeText()->setText("246810");
  // A correct code does not settle it: the server can still refuse the number, and the stored one
  // must then stay as it was.
  server().setReply("/user/updateMobile", {{"code", "1"}, {"comment", "该手机号已注册"}});
  ASSERT_TRUE(app.tapButton(ResetPhoneViewController::kSubmitTitle));
  EXPECT_TRUE(overlayShows("该手机号已注册"));
  EXPECT_EQ(UserInfoUtil::getUserInfo().mobile(), "13655550004");

  server().clearReplies();
  ASSERT_TRUE(app.tapButton(ResetPhoneViewController::kSubmitTitle));
  EXPECT_TRUE(overlayShows("修改手机号成功"));
  EXPECT_EQ(UserInfoUtil::getUserInfo().mobile(), "13655550005");
  EXPECT_EQ(defaults().stringForKey("userMobile"), "13655550005") << "a password change now names this number";
  ASSERT_TRUE(until([&] { return app.topViewController() == home; }));
  // The new number leads to the same id, so the existing account was moved and no second one was
  // made.
  EXPECT_EQ((*server().account("13655550005"))["id"], userId());
}

TEST_F(AccountSecurityTest, TheProfileFillInStoresWhatTheServerAccepted) {
  registerAndLogIn("13655550007");
  auto screen = open<ResetUserInfoViewController>(ResetUserInfoViewController::kIdentifier);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->sex(), "男");
  screen->nickText()->setText("夜场观众");
  // 1 picks 女. 7 matches neither choice and must leave the earlier pick alone, as the next check
  // shows.
  screen->choosesex(1);
  screen->choosesex(7);
  EXPECT_EQ(screen->sex(), "女");
  // The age and the birthday arrive together as texts: the button shows the age, and the birthday
  // is what gets stored and sent.
  screen->dateChosen("30", "1996-03-08");
  EXPECT_EQ(screen->ageBtn()->currentTitle(), "30岁");

  // A copy of the whole profile, so that a single comparison after the refusal covers all its
  // fields at once.
  const UserInfoModel before = UserInfoUtil::getUserInfo();
  server().setReply("/user/putTMuser", {{"code", "1"}, {"comment", "昵称含有敏感词"}});
  ASSERT_TRUE(app.tapButton(ResetUserInfoViewController::kSubmitTitle));
  EXPECT_TRUE(overlayShows("昵称含有敏感词"));
  EXPECT_EQ(UserInfoUtil::getUserInfo(), before);

  server().clearReplies();
  ASSERT_TRUE(app.tapButton(ResetUserInfoViewController::kSubmitTitle));
  ASSERT_TRUE(until([&] { return UserInfoUtil::getUserInfo().nickName() == "夜场观众"; }));
  EXPECT_EQ(UserInfoUtil::getUserInfo().sex(), "1");
  EXPECT_EQ(UserInfoUtil::getUserInfo().birthday(), "1996-03-08");
  // The refused attempt is in this list as well, so the last entry is the accepted one. It carries
  // the sex as the word 女, while the stored profile and the server's record hold "1".
  const auto sent = server().requests("/user/putTMuser").back();
  EXPECT_EQ(sent.param("sex"), "女");
  const auto account = *server().account("13655550007");
  EXPECT_EQ(account["nickName"], "夜场观众");
  EXPECT_EQ(account["sex"], "1");
  EXPECT_EQ(account["birthday"], "1996-03-08");
}

}  // namespace
}  // namespace accounttest

namespace accounttest {
namespace {

// The view's bounds in the window.
kit::Rect inWindow(const kit::View& view) { return view.convertRect(view.bounds(), nullptr); }

// The password change, with the repeat typed differently and the keyboard still up as the member
// taps "确认修改": the panel that says so is read whole above the keys, on a small phone too.
class MismatchPanelTest : public AccountTest, public ::testing::WithParamInterface<kit::Size> {
 protected:
  // The screen size has to reach the base class as it is built. GetParam() already works here
  // because GoogleTest sets the parameter before it constructs the fixture.
  MismatchPanelTest() : AccountTest(options(GetParam())) {}
};

TEST_P(MismatchPanelTest, ThePanelShowsWholeAboveTheKeyboard) {
  registerAndLogIn("13655550011", "old-pw");
  auto screen = open<ResetPSWViewController>("ResetPSWViewController");
  ASSERT_TRUE(screen);
  fill(screen->text1(), "old-pw");
  fill(screen->text2(), "new-pw");
  // The last field is focused and typed into through the keyboard, unlike the two before it, so
  // the keys are still up when the button is tapped. "new-pq" differs from "new-pw" in its last
  // letter only.
  screen->text3()->setText("");
  ASSERT_TRUE(screen->text3()->becomeFirstResponder());
  app.type("new-pq");
  app.advance(0.5);
  ASSERT_TRUE(app.tapButton(ResetPSWViewController::kSubmitTitle));
  const std::string said = "再次输入密码同上次输入密码不一致\n请重新输入";
  // The old password is checked before the repeat is compared, so the panel does not come at once
  // and has to be waited for.
  ASSERT_TRUE(until([&] { return testsupport::inSight(app, said); }))
      << "the panel is at " << inWindow(*screen->view_msg()).y() << ", the keys at "
      << kit::Keyboard::shared().frame().y();
  ASSERT_TRUE(kit::Keyboard::shared().isVisible());
  // y grows downwards, so the panel's bottom edge may at most touch the top of the keys.
  EXPECT_LE(inWindow(*screen->view_msg()).maxY(), kit::Keyboard::shared().frame().y()) << "its last line too";
  EXPECT_TRUE(server().requests("/user/forgetPw").empty());
}

INSTANTIATE_TEST_SUITE_P(Phones, MismatchPanelTest, ::testing::Values(kit::Size{320, 568}, kit::Size{375, 667}),
                         [](const auto& info) {
                           // Test names may hold letters, digits and underscores. The cast to int
                           // gives "320x568"; the plain double would bring a decimal point into
                           // the name.
                           return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                  std::to_string(static_cast<int>(info.param.height));
                         });

// A member who signs in only through a platform has no password to change: the platform rows
// follow the phone row at the gap between sections, as they follow the password row otherwise.
TEST_F(AccountSecurityTest, ThePlatformRowsFollowTheLastRowShownAboveThem) {
  struct Case {
    const char* name;
    bool number;
  };
  for (const auto& c : {Case{"a member with a number", true}, Case{"a member of a platform only", false}}) {
    SCOPED_TRACE(c.name);
    // Drops the stored profile of the turn before, so that the second member does not inherit the
    // first one's number.
    UserInfoUtil::clearUserInfo();
    if (c.number) {
      registerAndLogIn("13655550012");
    } else {
      presentLogin();
      auto login = top<LoginViewController>();
      ASSERT_TRUE(login);
      social->scriptLogin("只用QQ的影迷");
      app.tap(*login->thirdLoginButton(2));
      ASSERT_TRUE(until([&] { return top<RegisterViewController>() != nullptr; }));
      top<RegisterViewController>()->rightAction(nullptr);  // skips the binding
      ASSERT_TRUE(until([&] { return app.topViewController() == home; }));
    }
    auto screen = open<AccountViewController>(AccountViewController::kIdentifier);
    ASSERT_TRUE(screen);
    app.advance(0.5);
    // The password row is in sight exactly when the member has a number, and that decides which
    // row the gap below is measured from.
    EXPECT_EQ(testsupport::inSight(app, AccountViewController::kPasswordTitle), c.number);
    // The title and the label each sit directly in their row, so the superview gives the row's own
    // edges.
    const auto above = c.number ? app.findButton(AccountViewController::kPasswordTitle)->superview()
                                : screen->phoneLabel()->superview();
    const auto wechat = screen->platformButton(AccountViewController::kFirstPlatformTag)->superview();
    // Both edges are taken in window coordinates, which makes them comparable wherever the rows
    // sit. The same 15 points must hold in both turns, with or without the password row.
    EXPECT_EQ(inWindow(*wechat).y() - inWindow(*above).maxY(), 15);
    // Leaves the screen so that the next turn opens a new one and lays out its rows for the other
    // member.
    screen->backAction(nullptr);
    app.advance(1);
  }
}

// The texted code is digits: its field brings up the number pad, as the number's field does.
TEST_F(AccountSecurityTest, ThePhoneChangeFieldsBringUpTheNumberPad) {
  registerAndLogIn("13655550013");
  auto screen = open<ResetPhoneViewController>("ResetPhoneViewController", kit::Value{{"key", "修改手机号"}});
  ASSERT_TRUE(screen);
  for (const auto& field : {screen->phoneText(), screen->codeText()}) {
    SCOPED_TRACE(field->placeholder());
    ASSERT_TRUE(app.tap(*field));
    app.advance(0.5);
    const auto keys = kit::Keyboard::shared().view();
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->page(), kit::KeyboardView::Page::NumberPad);
    // The keyboard goes down between the two fields. Otherwise the pad brought up for the number
    // could still be there and pass for the code field's own.
    field->resignFirstResponder();
    app.advance(0.5);
  }
}

}  // namespace
}  // namespace accounttest
