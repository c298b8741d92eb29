// The login flow against the sample server: phone login, registration with an SMS code, password
// reset, social login with the phone binding that follows a first one, and the resend countdown.
#include <httplib.h>

#include <string>

#include "AccountTestSupport.h"
#include "InSight.h"
#include "account/LoginViewController.h"
#include "account/RegisterViewController.h"
#include "account/ResetUserInfoViewController.h"
#include "account/VerificationCountdown.h"
#include "core/UserInfoUtil.h"
#include "filmframe/server/Fault.h"
#include "kit/foundation/Log.h"
#include "kit/ui/Button.h"

namespace accounttest {
namespace {

// The account these two constants log in to is the one a successful phone login stores as userid
// 10001.
constexpr const char* kKnownMobile = "13800138000";
constexpr const char* kKnownPassword = "123456";

class LoginFlowTest : public AccountTest {
 protected:
  // The result is whatever screen is on top once presentLogin has moved the clock one second. It
  // is null when that is not a login screen, so callers assert it before use.
  std::shared_ptr<LoginViewController> login() {
    presentLogin();
    return top<LoginViewController>();
  }

  // From the login screen to the registration screen in the given mode.
  std::shared_ptr<RegisterViewController> openRegister(const std::string& buttonTitle) {
    auto screen = login();
    if (!screen) return nullptr;
    // The tap's own result is not checked here. If the button is missing, the login screen stays
    // on top and the typed lookup below returns null, which the callers' ASSERT_TRUE(screen)
    // reports.
    app.tapButton(buttonTitle);
    app.advance(1);
    return top<RegisterViewController>();
  }

  // Asks for a code for `mobile` and waits for the countdown to show. The clock stands still
  // meanwhile, so the count starts where the reply lands.
  void askForCode(RegisterViewController& screen, const std::string& mobile) {
    fill(screen.phoneText(), mobile);
    // A failed ASSERT in this helper leaves only the helper, and the calling test goes on. The
    // failure is still recorded against that test.
    ASSERT_TRUE(app.tapButton(VerificationCountdown::kIdleTitle));
    // Waiting for the exact title 60秒后重发 fixes the start of the count. Had the clock run on during
    // the wait, the title could already read 59, and tests that advance by counted seconds would
    // be off.
    ASSERT_TRUE(app.runUntil([&] { return screen.checkCodeBtn()->currentTitle() == "60秒后重发"; }))
        << screen.checkCodeBtn()->currentTitle() << " " << app.statusOverlayText().value_or("");
  }

  // Lets the ticks already due, which run on a global queue, reach the button.
  void landTicks() {
    // The order matters: the background ticks have to finish first, because what they hand on to
    // the button is run by the drain. Draining first would leave the title a tick behind.
    kit::DispatchQueue::waitForBackgroundWork();
    app.drain();
  }

  // The phone number is left as it is, so a test can change the number and the other three fields
  // independently of each other.
  void fillForm(RegisterViewController& screen, const std::string& code, const std::string& password,
                const std::string& again) {
    fill(screen.checkCodetext(), code);
    fill(screen.pswText(), password);
    fill(screen.rePswText(), again);
  }
};

TEST_F(LoginFlowTest, PhoneLoginRefusesEmptyFieldsAndWrongPasswordsThenClosesTheFlow) {
  auto screen = login();
  ASSERT_TRUE(screen);
  struct Case {
    const char* mobile;
    const char* password;
    const char* shown;
  };
  // In each row one thing stops the login. The first two rows each leave one field empty, the
  // third has a known number with a wrong password, and the fourth has a number without an
  // account.
  const Case cases[] = {
      {"", "x", "请输入手机号码"},
      {kKnownMobile, "", "请输入密码"},
      {kKnownMobile, "wrong", "密码错误"},
      {"13000000001", "x", "用户不存在"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    fill(screen->nameText(), c.mobile);
    fill(screen->pswText(), c.password);
    ASSERT_TRUE(app.tapButton(LoginViewController::kLoginTitle));
    EXPECT_TRUE(overlayShows(c.shown));
    // The flow must stay on the same screen object, since the next row refills its fields and the
    // successful login after the loop uses it too.
    EXPECT_EQ(app.topViewController(), screen);
    EXPECT_FALSE(defaults().boolForKey("isLogin"));
  }
  fill(screen->nameText(), kKnownMobile);
  fill(screen->pswText(), kKnownPassword);
  ASSERT_TRUE(app.tapButton(LoginViewController::kLoginTitle));
  ASSERT_TRUE(until([&] { return app.topViewController() == home; }));
  EXPECT_TRUE(defaults().boolForKey("isLogin"));
  EXPECT_EQ(defaults().stringForKey("userid"), "10001");
}

TEST_F(LoginFlowTest, ALoginReplyWhoseIdIsNoUserIdIsRefusedLikeOneWithout) {
  auto screen = login();
  ASSERT_TRUE(screen);
  fill(screen->nameText(), kKnownMobile);
  fill(screen->pswText(), kKnownPassword);
  // Everything about this reply says success except that it has no id, so a refusal can only come
  // from the missing id. The cases below add an id to copies of it.
  const kit::Value accepted{{"code", "0"}, {"comment", "登录成功"}, {"nickName", "光影旅人"}};
  server().setReply("/user/login", accepted);
  ASSERT_TRUE(app.tapButton(LoginViewController::kLoginTitle));
  // The notice that ends the login, not the one shown while its reply is awaited.
  ASSERT_TRUE(until([&] {
    const auto text = app.statusOverlayText();
    return text && *text != "正在登录";
  }));
  // The text is taken from the screen instead of being written out. The cases below then check
  // that a malformed id is refused in the same words as a missing one, whatever those words are.
  const std::string refusal = *app.statusOverlayText();
  EXPECT_FALSE(defaults().boolForKey("isLogin"));
  struct Case {
    const char* name;
    kit::Value id;
  };
  // These are ids of the wrong JSON type (array, object, boolean) and whole numbers below 1. The
  // number 10001 is accepted further down, so being numeric is not what gets 0 and -1 refused.
  const Case cases[] = {
      {"[]", kit::Value::array()}, {"{}", kit::Value::object()}, {"true", true}, {"0", 0}, {"-1", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All the refusals read the same. Without this wait, the notice left from the previous round
    // would satisfy overlayShows before the new reply had been judged.
    ASSERT_TRUE(until([&] { return !app.statusOverlayText(); })) << "the last notice goes";
    auto reply = accepted;
    reply["id"] = c.id;
    server().setReply("/user/login", reply);
    ASSERT_TRUE(app.tapButton(LoginViewController::kLoginTitle));
    EXPECT_TRUE(overlayShows(refusal));
    EXPECT_EQ(app.topViewController(), screen);
    EXPECT_FALSE(defaults().boolForKey("isLogin"));
    // Checking the key itself is stricter than reading a value: a refused reply may not leave even
    // an empty userid behind.
    EXPECT_FALSE(defaults().hasKey("userid"));
  }
  // A whole number is an id as good as its text.
  ASSERT_TRUE(until([&] { return !app.statusOverlayText(); }));
  auto numbered = accepted;
  numbered["id"] = 10001;
  server().setReply("/user/login", numbered);
  ASSERT_TRUE(app.tapButton(LoginViewController::kLoginTitle));
  ASSERT_TRUE(until([&] { return app.topViewController() == home; })) << app.statusOverlayText().value_or("");
  // The reply carried the number 10001, and what is stored is the text "10001", the same as after
  // a login whose id came as a string.
  EXPECT_EQ(defaults().stringForKey("userid"), "10001");
}

TEST_F(LoginFlowTest, RegisteringWithTheTextedCodeLogsInAndOpensTheProfileFillIn) {
  const std::string mobile = "13688880001";
  auto screen = openRegister(LoginViewController::kRegisterTitle);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->navTitleLabel()->text(), "手机号注册");
  askForCode(*screen, mobile);
  // The code is read from the server's side, as the person would read it from the text message,
  // and not from the screen that is going to compare it.
  const auto code = server().smsCode(mobile);
  ASSERT_TRUE(code);
  fillForm(*screen, *code, "pass-1", "pass-1");
  ASSERT_TRUE(app.tapButton(RegisterViewController::kRegisterButtonTitle));
  ASSERT_TRUE(until([&] { return app.topViewController()->storyboardIdentifier() == "ResetUserInfoViewController"; }))
      << app.statusOverlayText().value_or("");
  EXPECT_TRUE(defaults().boolForKey("isLogin"));
  EXPECT_EQ(defaults().stringForKey("userMobile"), mobile);
  EXPECT_EQ(defaults().stringForKey("userPSW"), "pass-1");
  EXPECT_EQ(defaults().stringForKey("userid"), (*server().account(mobile))["id"]);
  // The typed code is compared in the app, so no recorded request, the registration included, may
  // carry it as yzm.
  for (const auto& request : server().requests()) {
    EXPECT_FALSE(request.param("yzm")) << request.target << ": the code stays on the phone";
  }
}

// The server made the account but its reply never came: the next "立即注册" is refused for a
// number that is taken, and the person learns that it is theirs and logs in with the password
// just typed, going on to the profile as after a registration.
TEST_F(LoginFlowTest, ARegistrationWhoseReplyWasLostOffersTheLoginToTheAccountItMade) {
  const std::string mobile = "13688880009";
  auto screen = openRegister(LoginViewController::kRegisterTitle);
  ASSERT_TRUE(screen);
  askForCode(*screen, mobile);
  const auto code = server().smsCode(mobile);
  ASSERT_TRUE(code);
  fillForm(*screen, *code, "lost-pw", "lost-pw");
  // With times = 1 the fault is spent on the first registration. The request is carried out before
  // the connection closes, so the account exists, and the second tap gets a real answer.
  server().setFault("/user/regist",
                    filmframe::server::Fault{.action = filmframe::server::Fault::Action::CloseAfter, .times = 1});
  ASSERT_TRUE(app.tapButton(RegisterViewController::kRegisterButtonTitle));
  // Both conditions are needed: the account appears on the server while the app may still be
  // showing 正在注册. An overlay that is already gone also passes, because an empty optional is
  // unequal to any text.
  ASSERT_TRUE(until([&] { return server().account(mobile).has_value() && app.statusOverlayText() != "正在注册"; }));
  EXPECT_EQ(app.topViewController(), screen);
  EXPECT_FALSE(defaults().boolForKey("isLogin"));

  // The first attempt's notice has to go before the second tap, so that whatever shows afterwards
  // belongs to the second attempt.
  ASSERT_TRUE(until([&] { return !app.statusOverlayText(); }));
  ASSERT_TRUE(app.tapButton(RegisterViewController::kRegisterButtonTitle));
  ASSERT_TRUE(until([&] { return testsupport::inSight(app, "该手机号已注册，用刚输入的密码登录？"); }))
      << app.statusOverlayText().value_or("(no message)");
  ASSERT_TRUE(app.tapButton(RegisterViewController::kLoginTitle));
  ASSERT_TRUE(until([&] { return top<ResetUserInfoViewController>() != nullptr; }))
      << app.statusOverlayText().value_or("(no message)");
  EXPECT_TRUE(defaults().boolForKey("isLogin"));
  EXPECT_EQ(defaults().stringForKey("userid"), (*server().account(mobile))["id"]);
}

TEST_F(LoginFlowTest, SubmittingIsRefusedUntilEveryFieldAndTheCodeOfThatNumberAgree) {
  auto screen = openRegister(LoginViewController::kRegisterTitle);
  ASSERT_TRUE(screen);
  struct Case {
    const char* name;
    const char* mobile;
    const char* code;
    const char* password;
    const char* again;
    const char* shown;
  };
  // Before any code arrives, every code is wrong.
  fill(screen->phoneText(), "13688880002");
  // 246810 is the code the sample server texts, as the binding test shows by succeeding with it.
  // It is refused here because no code has been asked for yet, so the form has nothing to compare
  // it with.
  fillForm(*screen, "246810", "p", "p");
  ASSERT_TRUE(app.tapButton(RegisterViewController::kRegisterButtonTitle));
  EXPECT_TRUE(overlayShows("验证码输入错误"));

  askForCode(*screen, "13688880002");
  // The rows also fix which complaint wins. With no number, 246810 cannot match the number it was
  // sent to either, yet the message is about the number. Empty fields and differing passwords are
  // therefore reported ahead of the code.
  const Case cases[] = {
      {"no number", "", "246810", "p", "p", "请输入手机号码"},
      {"no code", "13688880002", "", "p", "p", "请输入验证码"},
      {"no password", "13688880002", "246810", "", "", "请输入密码"},
      {"passwords differ", "13688880002", "246810", "p", "q", "两次密码输入不一致"},
      {"wrong code", "13688880002", "135790", "p", "p", "验证码输入错误"},
      // A code proves only the number it went to.
      {"number changed after the code", "13688880003", "246810", "p", "p", "验证码输入错误"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fill(screen->phoneText(), c.mobile);
    fillForm(*screen, c.code, c.password, c.again);
    ASSERT_TRUE(app.tapButton(RegisterViewController::kRegisterButtonTitle));
    EXPECT_TRUE(overlayShows(c.shown));
  }
  // All these refusals are made in the app: not one of the taps reached the server's registration,
  // and the changed number got no account.
  EXPECT_TRUE(server().requests("/user/regist").empty());
  EXPECT_FALSE(server().account("13688880003"));
}

TEST_F(LoginFlowTest, TheResendCountdownRunsSixtySecondsFromTheFirstTick) {
  auto screen = openRegister(LoginViewController::kRegisterTitle);
  ASSERT_TRUE(screen);
  askForCode(*screen, "13688880004");
  EXPECT_FALSE(screen->checkCodeBtn()->isUserInteractionEnabled());
  struct Step {
    double advance;
    const char* title;
  };
  // The advances add up from a title of 60: after 1 second it reads 59, after 58 it reads 02,
  // after 59 it reads 01, and at 60 the idle title returns. The count is padded to two digits and
  // 00 is not shown.
  const Step steps[] = {{1, "59秒后重发"}, {57, "02秒后重发"}, {1, "01秒后重发"}, {1, VerificationCountdown::kIdleTitle}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.title);
    app.advance(step.advance);
    landTicks();
    EXPECT_EQ(screen->checkCodeBtn()->currentTitle(), step.title);
    // Counting on light grey and resting on blue, the title reads either way.
    EXPECT_EQ(faintTextBelowTheBar(), std::vector<std::string>{});
  }
  EXPECT_TRUE(screen->checkCodeBtn()->isUserInteractionEnabled());
  // Reaching the end only makes the button tappable again. It does not ask for another code by
  // itself.
  EXPECT_EQ(server().requests("/user/sendYzm").size(), 1u);
}

TEST_F(LoginFlowTest, LeavingMidCountStopsTheTimerWithoutHarm) {
  auto screen = openRegister(LoginViewController::kRegisterTitle);
  ASSERT_TRUE(screen);
  askForCode(*screen, "13688880005");
  // Weak pointers let the test watch the button and the screen without keeping them alive. The
  // strong one is dropped below after going back, so anything still holding the screen then would
  // be the app.
  std::weak_ptr<kit::Button> button = screen->checkCodeBtn();
  std::weak_ptr<RegisterViewController> weak = screen;
  screen->backAction(nullptr);
  screen.reset();
  app.advance(1);
  // Seventy seconds is longer than the whole sixty-second count, so a timer that was still running
  // would have ticked and finished by now.
  app.advance(70);
  kit::DispatchQueue::waitForBackgroundWork();
  app.drain();
  EXPECT_TRUE(weak.expired()) << "the countdown does not keep the screen";
  EXPECT_TRUE(button.expired());
}

TEST_F(LoginFlowTest, ResetReplacesThePasswordAndReturnsToTheLoginScreen) {
  auto screen = openRegister(LoginViewController::kForgotTitle);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->navTitleLabel()->text(), "重置密码");
  const std::string mobile = "13900139000";
  fill(screen->phoneText(), mobile);
  ASSERT_TRUE(app.tapButton(VerificationCountdown::kIdleTitle));
  // The reset form is ready once it holds the code from the reply, so this waits for the code
  // itself and not for a countdown title.
  ASSERT_TRUE(until([&] { return screen->verificationCode().has_value(); }));
  fillForm(*screen, *screen->verificationCode(), "reset-2", "reset-2");
  ASSERT_TRUE(app.tapButton("完成"));
  ASSERT_TRUE(until([&] { return top<LoginViewController>() != nullptr; }));
  EXPECT_TRUE(server().passwordIs(mobile, "reset-2"));
  EXPECT_FALSE(defaults().stringForKey("userPSW")) << "a reset stores no password";
  // A reset asks for its code at an address of its own, separate from the /user/sendYzm that
  // registration uses, and one tap makes one request.
  ASSERT_EQ(server().requests("/user/wjmmSendYzm").size(), 1u);
}

TEST_F(LoginFlowTest, AFirstSocialLoginOffersBindingWithSkipAndTheNextOneClosesTheFlow) {
  auto screen = login();
  ASSERT_TRUE(screen);
  social->scriptLogin("影迷小周");
  app.tap(*screen->thirdLoginButton(2));
  ASSERT_TRUE(until([&] { return top<RegisterViewController>() != nullptr; }));
  auto binding = top<RegisterViewController>();
  EXPECT_EQ(binding->navTitleLabel()->text(), "绑定手机号");
  EXPECT_FALSE(binding->rightBtn()->isHidden());
  EXPECT_EQ(binding->rightBtn()->currentTitle(), RegisterViewController::kSkipTitle);
  // The id is kept so that the second login can be compared with it. The non-empty check stops two
  // missing ids from passing as the same person.
  const std::string id = defaults().stringForKey("userid").value_or("");
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(UserInfoUtil::getUserInfo().isBindQQ(), "1");
  const auto sent = server().requests("/user/thirdLogin");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].param("type"), "2");
  EXPECT_EQ(sent[0].param("oauth_name"), "影迷小周");

  // Skipping the binding does not undo the login: the flow closes to the home screen with isLogin
  // still set.
  binding->rightAction(nullptr);
  ASSERT_TRUE(until([&] { return app.topViewController() == home; }));
  EXPECT_TRUE(defaults().boolForKey("isLogin"));

  // The first login screen belongs to a flow that has closed, so a new one is opened and its
  // button is the one tapped.
  screen = login();
  social->scriptLogin("影迷小周");
  app.tap(*screen->thirdLoginButton(2));
  ASSERT_TRUE(until([&] { return app.topViewController() == home; }));
  EXPECT_EQ(defaults().stringForKey("userid"), id) << "the same person again";
}

TEST_F(LoginFlowTest, SocialLoginsThatGoWrongStoreNothing) {
  auto screen = login();
  ASSERT_TRUE(screen);
  // Cancelled on the platform: nothing goes out.
  social->scriptLogin(std::nullopt);
  app.tap(*screen->thirdLoginButton(1));
  app.advance(1);
  EXPECT_TRUE(server().requests("/user/thirdLogin").empty());

  // Douban only logs its account; a tag outside 1 to 4 does nothing.
  social->scriptLogin("豆友");
  // The handler is called directly with the tag, so a value such as 9 can be tried without a
  // button for it.
  screen->thirdLogin(4);
  screen->thirdLogin(9);
  app.advance(1);
  EXPECT_TRUE(server().requests("/user/thirdLogin").empty());

  struct Case {
    const char* name;
    filmframe::server::Fault fault;
    std::optional<nlohmann::json> reply;
    const char* shown;
  };
  filmframe::server::Fault broken;
  broken.action = filmframe::server::Fault::Action::NotJson;
  // A row uses either its reply or its fault. When a reply is given, the fault stays unused, which
  // is why those rows leave it at its default.
  const Case cases[] = {
      {"not JSON", broken, std::nullopt, "登录失败，请稍后再试"},
      {"refused", {}, nlohmann::json{{"code", "1"}, {"comment", "账号已冻结"}}, "账号已冻结"},
      {"no user", {}, nlohmann::json{{"code", "0"}, {"comment", "登录成功"}}, "登录失败，请稍后再试"},
  };
  // Capturing starts here, so the log checks at the end see the lines of the three failing logins
  // and not those of the cancelled or Douban ones above.
  kit::LogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both kinds of setup are cleared for each row. Otherwise the broken reply of the first row
    // would still be in force when the second sets its own.
    server().clearFaults();
    server().clearReplies();
    if (c.reply) {
      server().setReply("/user/thirdLogin", *c.reply);
    } else {
      server().setFault("/user/thirdLogin", c.fault);
    }
    social->scriptLogin("微信用户");
    app.tap(*screen->thirdLoginButton(1));
    EXPECT_TRUE(overlayShows(c.shown));
    EXPECT_FALSE(defaults().boolForKey("isLogin"));
    EXPECT_FALSE(defaults().stringForKey("userid").has_value());
    EXPECT_EQ(app.topViewController(), screen);
  }
  // This has to hold for the loop below to mean anything: it shows that a token line was logged,
  // with the token masked. The loop then looks for the real token, rebuilt from the same platform
  // and name.
  EXPECT_TRUE(log.contains("token is ***"));
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find(kit::SocialAccount::make(kit::SocialPlatform::WechatSession, "微信用户").accessToken),
              std::string::npos)
        << line;
  }
}

TEST_F(LoginFlowTest, BindingANumberNeedsItsOwnCodeAndMakesItTheLoginNumber) {
  auto screen = login();
  social->scriptLogin("绑定测试");
  app.tap(*screen->thirdLoginButton(3));
  ASSERT_TRUE(until([&] { return top<RegisterViewController>() != nullptr; }));
  auto binding = top<RegisterViewController>();
  const std::string mobile = "13688880006";
  askForCode(*binding, mobile);
  // Only the number differs from the one the code went to. Putting it back below, with code and
  // passwords untouched, is enough for the same form to go through.
  fill(binding->phoneText(), "13688880007");
  fillForm(*binding, "246810", "bound", "bound");
  ASSERT_TRUE(app.tapButton("提交"));
  EXPECT_TRUE(overlayShows("验证码输入错误"));

  fill(binding->phoneText(), mobile);
  ASSERT_TRUE(app.tapButton("提交"));
  EXPECT_TRUE(overlayShows("绑定手机号成功"));
  EXPECT_EQ(UserInfoUtil::getUserInfo().mobile(), mobile);
  EXPECT_EQ(defaults().stringForKey("userMobile"), mobile);
  // The clock stood still while the message was awaited, so the time the screen needs before it
  // closes is given here.
  app.advance(1.5);
  ASSERT_TRUE(until([&] { return app.topViewController() == home; }));
  EXPECT_TRUE(server().passwordIs(mobile, "bound"));
}

// A screen presented bare (as the mall presents the login screen) shows the next screen in front
// of it, and the way back from that screen, or a reset done there, leads to the login screen again.
TEST_F(LoginFlowTest, ALoginScreenPresentedBareShowsTheNextScreenInFrontOfIt) {
  // The screen is created and presented directly, not through AccountFlow, so it has no login flow
  // around it to push the next screen onto.
  auto login = WJUtility::sharedInstance()->instantiateViewControllerWithIdentifier(LoginViewController::kIdentifier);
  ASSERT_TRUE(login);
  home->presentViewController(login, true, {});
  app.advance(1);
  // A member of the case's own, whose first code is a minute old when the reset asks for one.
  const std::string mobile = "13688880009";
  // The account is made by talking to the server directly, which leaves the app with no login, no
  // stored number and no running countdown.
  httplib::Client client("127.0.0.1", server().port());
  ASSERT_TRUE(client.Get(("/user/sendYzm?mobile=" + mobile).c_str()));
  ASSERT_TRUE(client.Get(("/user/regist?password=first&mobile=" + mobile).c_str()));
  app.advance(61);
  // Going back comes first because it changes nothing on the server. It returns to the same login
  // screen, from which the second round starts its reset.
  for (const bool resetDone : {false, true}) {
    SCOPED_TRACE(resetDone ? "a reset" : "back");
    ASSERT_TRUE(app.tapButton(LoginViewController::kForgotTitle));
    app.advance(1);
    auto reset = top<RegisterViewController>();
    ASSERT_TRUE(reset) << "the reset screen is what the person sees";
    EXPECT_EQ(reset->navTitleLabel()->text(), "重置密码");
    EXPECT_EQ(home->navigationController()->viewControllers().size(), 1u) << "nothing pushed under the modal screen";
    if (resetDone) {
      fill(reset->phoneText(), mobile);
      ASSERT_TRUE(app.tapButton(VerificationCountdown::kIdleTitle));
      ASSERT_TRUE(until([&] { return reset->verificationCode().has_value(); }));
      fillForm(*reset, *reset->verificationCode(), "reset-3", "reset-3");
      ASSERT_TRUE(app.tapButton("完成"));
    } else {
      reset->backAction(nullptr);
    }
    // The comparison is with the very object presented at the start, so a newly made login screen
    // would not pass.
    ASSERT_TRUE(until([&] { return app.topViewController() == login; }));
    app.advance(1);
  }
  EXPECT_TRUE(server().passwordIs(mobile, "reset-3"));
}


// The small phone: the form makes room for the keyboard without losing its way back.
class SmallLoginTest : public AccountTest {
 protected:
  SmallLoginTest() : AccountTest(options({320, 568})) {}
};

TEST_F(SmallLoginTest, ThePasswordFieldFocusedKeepsTheWayBackAndTheFormAboveTheKeyboard) {
  AccountFlow::presentLoginScreen();
  app.advance(1);
  auto screen = top<LoginViewController>();
  ASSERT_TRUE(screen);
  // The field is focused by a tap, as a person would do it, and half a second is given for the
  // keyboard to come up before the layout is checked.
  ASSERT_TRUE(app.tap(*screen->pswText()));
  app.advance(0.5);
  ASSERT_TRUE(screen->pswText()->isFirstResponder());
  // An empty report means the screen check found nothing to complain about while the keyboard is
  // up on the 320 by 568 screen.
  EXPECT_EQ(app.checkReport(), "");
  // A person leaves with the keyboard up: "返回" is there to tap.
  ASSERT_TRUE(app.tapButton("返回"));
  app.advance(1);
  EXPECT_EQ(app.topViewController(), home);
}

}  // namespace
}  // namespace accounttest
