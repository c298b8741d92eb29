#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/ui/TextField.h"
#include "ui/base/BaseViewController.h"

namespace kit {
class AlertView;
class Button;
class Responder;
}  // namespace kit

class VerificationCountdown;

// One screen for three tasks, chosen by the query's "key": registering a new account (no key),
// binding a phone number and password to an account without one ("绑定手机号"; "type" "1" adds
// the skip button after a first social login) and resetting a forgotten password ("重置密码").
// Each asks for an SMS code, compares the typed code on the phone with the code that went to the
// number in the field, and then sends its request without the code.
class RegisterViewController : public BaseViewController, public kit::TextFieldDelegate {
 public:
  static constexpr const char* kIdentifier = "RegisterViewController";
  static constexpr const char* kRegisterMode = "手机号注册";
  static constexpr const char* kBindMode = "绑定手机号";
  static constexpr const char* kResetMode = "重置密码";
  static constexpr const char* kSkipTitle = "跳过";
  static constexpr const char* kRegisterButtonTitle = "立即注册";
  // The server's refusal of a number that has an account.
  static constexpr const char* kRegisteredText = "该手机号已注册";
  static constexpr const char* kLoginTitle = "登录";
  // Posted after a skip; nothing in the app needs it yet.
  static constexpr const char* kUserLoginNotification = "userLogin";

  RegisterViewController();
  ~RegisterViewController() override;

  const std::shared_ptr<kit::TextField>& phoneText() const { return phoneText_; }
  const std::shared_ptr<kit::TextField>& checkCodetext() const { return checkCodetext_; }
  const std::shared_ptr<kit::TextField>& pswText() const { return pswText_; }
  const std::shared_ptr<kit::TextField>& rePswText() const { return rePswText_; }
  const std::shared_ptr<kit::Button>& checkCodeBtn() const { return checkCodeBtn_; }
  const std::shared_ptr<kit::Button>& registerBtn() const { return registerBtn_; }
  const std::optional<std::string>& verificationCode() const { return verificationCode_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void rightAction(kit::Responder* sender) override;
  void backAction(kit::Responder* sender) override;

  void getCheckCode();
  void up();
  // A touch on the form's background closes the keyboard, as on a phone.
  void removeKey();
  void touchesBegan(const kit::TouchList& touches, const kit::Event& event) override;

  void textFieldDidBeginEditing(kit::TextField& field) override;
  void textFieldDidEndEditing(kit::TextField& field) override;

 private:
  std::string mode() const;
  void resetPsw();
  void goRegister();
  void goBindMobile();
  void login();
  // The number has an account: the person is told so and may log in with the password typed.
  void offerLogin(const std::string& mobile, const std::string& password);

  std::shared_ptr<kit::TextField> phoneText_;
  std::shared_ptr<kit::TextField> checkCodetext_;
  std::shared_ptr<kit::TextField> pswText_;
  std::shared_ptr<kit::TextField> rePswText_;
  std::shared_ptr<kit::Button> checkCodeBtn_;
  std::shared_ptr<kit::Button> registerBtn_;
  std::optional<std::string> verificationCode_;
  // The number the code went to: a code proves only that number.
  std::string codeMobile_;
  std::shared_ptr<VerificationCountdown> countdown_;
  // The number of a registration whose reply never came: the account may well have been made.
  std::string unansweredRegistration_;
  std::shared_ptr<kit::AlertView> registeredAlert_;
};
