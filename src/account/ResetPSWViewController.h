#pragma once

#include <memory>
#include <string>

#include "ui/base/BaseViewController.h"

namespace kit {
class Button;
class TextField;
class View;
}  // namespace kit

// Changing the password of a logged-in member, by the number bound to their profile: the server
// checks the old password (a login with it) before the new one, typed twice, is sent. A member
// without a number is asked to bind one first.
class ResetPSWViewController : public BaseViewController {
 public:
  static constexpr const char* kIdentifier = "ResetPSWViewController";
  static constexpr const char* kSubmitTitle = "确认修改";
  static constexpr const char* kWrongOldText = "原密码输入错误！";
  // The login's refusal of a wrong password.
  static constexpr const char* kServerWrongPasswordText = "密码错误";
  static constexpr const char* kBindFirstText = "请先绑定手机号";

  const std::shared_ptr<kit::TextField>& text1() const { return text1_; }
  const std::shared_ptr<kit::TextField>& text2() const { return text2_; }
  const std::shared_ptr<kit::TextField>& text3() const { return text3_; }
  // The mismatch panel, made on first use.
  const std::shared_ptr<kit::View>& view_msg();

  void viewDidLoad() override;
  void upBtnClick();
  // A touch on the form's background closes the keyboard, as on a phone.
  void removeKey();
  void touchesBegan(const kit::TouchList& touches, const kit::Event& event) override;

 private:
  void sendNewPassword(const std::string& mobile);
  void placeMismatchPanel();

  std::shared_ptr<kit::TextField> text1_;
  std::shared_ptr<kit::TextField> text2_;
  std::shared_ptr<kit::TextField> text3_;
  std::shared_ptr<kit::Button> upBtn_;
  std::shared_ptr<kit::View> viewMsg_;
};
