#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Value.h"
#include "kit/ui/TextField.h"
#include "ui/base/BaseViewController.h"

namespace kit {
class Button;
class ImageView;
class Responder;
struct SocialAccount;
}  // namespace kit

// The login screen: phone number and password, or a social platform (buttons tagged 1 WeChat,
// 2 QQ, 3 Weibo, 4 Douban), with the ways to register and to reset a forgotten password. It is
// the first screen of the login flow; a successful login closes the whole flow with one
// dismissal, and so does the back button.
class LoginViewController : public BaseViewController, public kit::TextFieldDelegate {
 public:
  static constexpr const char* kIdentifier = "LoginViewController";
  static constexpr const char* kLoginTitle = "登录";
  static constexpr const char* kForgotTitle = "忘记密码？";
  static constexpr const char* kRegisterTitle = "注册";

  const std::shared_ptr<kit::TextField>& nameText() const { return nameText_; }
  const std::shared_ptr<kit::TextField>& pswText() const { return pswText_; }
  const std::shared_ptr<kit::Button>& loginBtn() const { return loginBtn_; }
  // The platform button of that tag (1 to 4), or nullptr.
  std::shared_ptr<kit::Button> thirdLoginButton(int tag) const;
  // The vertical spacings, as set for the screen's pixel size at load.
  double logoTop() const { return logoTop_; }
  double nameTop() const { return nameTop_; }
  double pswTop() const { return pswTop_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void backAction(kit::Responder* sender) override;

  void login();
  void resetPSW();
  void goRegister();
  // A touch on the form's background closes the keyboard, as on a phone.
  void removeKey();
  void touchesBegan(const kit::TouchList& touches, const kit::Event& event) override;
  void thirdLogin(int tag);
  void requestThirdLoginWithParam(const kit::Value& param);

  void textFieldDidBeginEditing(kit::TextField& field) override;
  void textFieldDidEndEditing(kit::TextField& field) override;

 private:
  void handleThirdLoginReply(const kit::Value& reply);
  void layout();
  // Moves the view up by `distance` for the keyboard, or less where the screen's top would leave.
  void liftForm(double distance);

  std::shared_ptr<kit::ImageView> logo_;
  std::shared_ptr<kit::TextField> nameText_;
  std::shared_ptr<kit::TextField> pswText_;
  std::shared_ptr<kit::Button> loginBtn_;
  std::shared_ptr<kit::Button> backBtn_;
  std::shared_ptr<kit::Button> forgotBtn_;
  std::shared_ptr<kit::Button> registerBtn_;
  std::shared_ptr<kit::Label> titleLabel_;
  std::shared_ptr<kit::Label> shareLabel_;
  std::shared_ptr<kit::Button> thirdButtons_[4];
  double logoTop_ = 30;
  double nameTop_ = 20;
  double pswTop_ = 10;
  double loginBtnTop_ = 20;
  double shareBottom_ = 30;
};
