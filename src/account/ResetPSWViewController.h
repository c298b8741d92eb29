#pragma once

#include <memory>

#include "ui/base/BaseViewController.h"

namespace kit {
class Button;
class TextField;
class View;
}  // namespace kit

// Changing the password of a logged-in user: the old one is checked against the password of the
// last phone login on this phone, the new one is typed twice and sent for the stored number.
class ResetPSWViewController : public BaseViewController {
 public:
  static constexpr const char* kIdentifier = "ResetPSWViewController";
  static constexpr const char* kSubmitTitle = "确认修改";

  const std::shared_ptr<kit::TextField>& text1() const { return text1_; }
  const std::shared_ptr<kit::TextField>& text2() const { return text2_; }
  const std::shared_ptr<kit::TextField>& text3() const { return text3_; }
  // The mismatch panel, made on first use.
  const std::shared_ptr<kit::View>& view_msg();

  void viewDidLoad() override;
  void upBtnClick();
  void removeKey();

 private:
  std::shared_ptr<kit::TextField> text1_;
  std::shared_ptr<kit::TextField> text2_;
  std::shared_ptr<kit::TextField> text3_;
  std::shared_ptr<kit::Button> upBtn_;
  std::shared_ptr<kit::View> viewMsg_;
};
