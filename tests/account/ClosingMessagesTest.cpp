// The account flows that end by closing with a message: the message is the person's news of what
// happened, so it is still on the screen the flow came back to once that screen is in place.
#include <functional>
#include <string>

#include "AccountTestSupport.h"
#include "InSight.h"
#include "account/LoginViewController.h"
#include "account/RegisterViewController.h"
#include "account/ResetUserInfoViewController.h"
#include "account/VerificationCountdown.h"
#include "core/UserInfoUtil.h"
#include "kit/ui/Button.h"

namespace accounttest {
namespace {

class ClosingMessagesTest : public AccountTest {
 protected:
  ClosingMessagesTest() : AccountTest(options({320, 568})) {}

  // The login screen's way to the registration form in one of its modes.
  std::shared_ptr<RegisterViewController> openForm(const char* buttonTitle) {
    presentLogin();
    EXPECT_TRUE(app.tapButton(buttonTitle)) << buttonTitle;
    app.advance(1);
    return top<RegisterViewController>();
  }

  // The form filled for `mobile` with the code texted to it and the password twice.
  void fillWithTextedCode(RegisterViewController& form, const std::string& mobile, const std::string& password) {
    fill(form.phoneText(), mobile);
    ASSERT_TRUE(app.tapButton(VerificationCountdown::kIdleTitle));
    ASSERT_TRUE(until([&] { return form.verificationCode().has_value(); })) << app.statusOverlayText().value_or("");
    fill(form.checkCodetext(), *form.verificationCode());
    fill(form.pswText(), password);
    fill(form.rePswText(), password);
  }
};

TEST_F(ClosingMessagesTest, EachFlowsMessageIsStillOnTheScreenItClosesTo) {
  struct Case {
    const char* name;
    // Up to the tap that sends the flow's last request.
    std::function<void()> drive;
    const char* message;
    // The screen the flow closes to is on top.
    std::function<bool()> closed;
  };
  const auto atHome = [&] { return app.topViewController() == home; };
  const Case cases[] = {
      {"a platform login",
       [&] {
         presentLogin();
         server().setReply("/user/thirdLogin", {{"code", "0"},
                                                {"comment", "登录成功"},
                                                {"id", "10001"},
                                                {"nickName", "光影旅人"},
                                                {"mobile", "13800138000"},
                                                {"isFirst", "0"}});
         social->scriptLogin("老朋友的QQ");
         ASSERT_TRUE(app.tap(*top<LoginViewController>()->thirdLoginButton(2)));
       },
       "登录成功", atHome},
      {"a forgotten password reset",
       [&] {
         auto form = openForm(LoginViewController::kForgotTitle);
         ASSERT_TRUE(form);
         fillWithTextedCode(*form, "13900139000", "reset-3");
         ASSERT_TRUE(app.tapButton("完成"));
       },
       "修改密码成功，请登录", [&] { return top<LoginViewController>() != nullptr; }},
      {"the profile after a registration",
       [&] {
         auto form = openForm(LoginViewController::kRegisterTitle);
         ASSERT_TRUE(form);
         fillWithTextedCode(*form, "13688880101", "new-pw");
         ASSERT_TRUE(app.tapButton(RegisterViewController::kRegisterButtonTitle));
         ASSERT_TRUE(until([&] { return top<ResetUserInfoViewController>() != nullptr; }))
             << app.statusOverlayText().value_or("");
         app.advance(0.5);
         ASSERT_TRUE(app.tapButton(ResetUserInfoViewController::kSubmitTitle));
       },
       "填写个人信息成功", atHome},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.drive();
    ASSERT_TRUE(until(c.closed)) << app.statusOverlayText().value_or("(no message)");
    // Past the overlay's fade: a message taken away as the screen came back is gone by now.
    app.advance(kit::StatusOverlay::kFadeDuration + 0.05);
    EXPECT_TRUE(testsupport::inSight(app, c.message)) << app.statusOverlayText().value_or("(no message)");

    // Back to the start for the next flow: no login flow open, nobody logged in, no message.
    server().clearReplies();
    if (auto login = top<LoginViewController>()) login->backAction(nullptr);
    ASSERT_TRUE(until(atHome));
    ASSERT_TRUE(until([&] { return !app.statusOverlayText(); }));
    UserInfoUtil::clearUserInfo();
  }
}

}  // namespace
}  // namespace accounttest
