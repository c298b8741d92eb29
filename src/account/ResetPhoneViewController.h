#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/base/BaseViewController.h"

namespace kit {
class Button;
class TextField;
}  // namespace kit

class VerificationCountdown;

// Replacing the account's phone number: an SMS code goes to the new number, is compared on the
// phone and the number is then sent, without the code.
class ResetPhoneViewController : public BaseViewController {
 public:
  static constexpr const char* kIdentifier = "ResetPhoneViewController";
  static constexpr const char* kSubmitTitle = "确认修改";

  ~ResetPhoneViewController() override;

  const std::shared_ptr<kit::TextField>& phoneText() const { return phoneText_; }
  const std::shared_ptr<kit::TextField>& codeText() const { return codeText_; }
  const std::shared_ptr<kit::Button>& getCheckCodeBtn() const { return getCheckCodeBtn_; }
  const std::optional<std::string>& verificationCode() const { return verificationCode_; }

  void viewDidLoad() override;
  void getCheckCodeClick();
  void up();
  // A touch on the form's background closes the keyboard, as on a phone.
  void removeKey();
  void touchesBegan(const kit::TouchList& touches, const kit::Event& event) override;

 private:
  std::shared_ptr<kit::TextField> phoneText_;
  std::shared_ptr<kit::TextField> codeText_;
  std::shared_ptr<kit::Button> upBtn_;
  std::shared_ptr<kit::Button> getCheckCodeBtn_;
  std::optional<std::string> verificationCode_;
  std::string codeMobile_;  // the number the code went to
  std::shared_ptr<VerificationCountdown> countdown_;
};
