#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/ui/TextField.h"
#include "ui/base/BaseViewController.h"

namespace kit {
class Button;
class ImageView;
class Responder;
}  // namespace kit

// The profile fill-in right after registration: avatar, nickname, sex and birthday, or skip.
// Submitting, skipping and going back all close the login flow; the user stays logged in.
class ResetUserInfoViewController : public BaseViewController, public kit::TextFieldDelegate {
 public:
  static constexpr const char* kIdentifier = "ResetUserInfoViewController";
  static constexpr const char* kSubmitTitle = "提交";

  const std::shared_ptr<kit::TextField>& nickText() const { return nickText_; }
  const std::shared_ptr<kit::Button>& ageBtn() const { return ageBtn_; }
  const std::shared_ptr<kit::ImageView>& avatarImgView() const { return avatarImgView_; }
  const std::shared_ptr<kit::ImageView>& nvImage() const { return nvImage_; }
  const std::shared_ptr<kit::ImageView>& nanImage() const { return nanImage_; }
  const std::string& sex() const { return sex_; }
  const std::optional<std::string>& birthday() const { return birthday_; }

  void viewDidLoad() override;
  void backAction(kit::Responder* sender) override;
  void rightAction(kit::Responder* sender) override;
  // A touch outside the nickname closes the keyboard, as on a phone.
  void touchesBegan(const kit::TouchList& touches, const kit::Event& event) override;

  void choosesex(int tag);
  void chooseAge();
  // What the date sheet hands back.
  void dateChosen(const std::string& age, const std::string& date);
  void avatarTap();
  void up();

 private:
  std::shared_ptr<kit::ImageView> avatarImgView_;
  std::shared_ptr<kit::ImageView> nvImage_;
  std::shared_ptr<kit::ImageView> nanImage_;
  std::shared_ptr<kit::Button> ageBtn_;
  std::shared_ptr<kit::TextField> nickText_;
  std::shared_ptr<kit::Button> upBtn_;
  std::string sex_ = "男";
  std::optional<std::string> birthday_;
};
