#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/AlertView.h"
#include "ui/base/BaseViewController.h"

namespace kit {
class Button;
class ImageView;
class Label;
}  // namespace kit

// Account security: the bound phone number (masked) with the way to bind or change it, the
// password change, and the four platforms (WeChat, QQ, Weibo, Douban) to bind or unbind. The
// stored profile says what is bound; unbinding never takes the account's only way to sign in.
class AccountViewController : public BaseViewController, public kit::AlertViewDelegate {
 public:
  static constexpr const char* kIdentifier = "AccountViewController";
  static constexpr const char* kPasswordTitle = "修改密码";
  static constexpr int kFirstPlatformTag = 1000;

  // "138****8000" for a number of at least seven characters.
  static std::string maskedMobile(const std::string& mobile);
  // Whether a platform ("1" WeChat, "2" QQ, "3" Weibo, "4" Douban) may be unbound: always with a
  // phone number, else only while another of WeChat, QQ and Weibo is bound (flags count as bound
  // when not 0). Douban never needs the guard and counts for no other.
  static bool mayUnbind(const std::string& type, const std::string& mobile, const std::string& weixin,
                        const std::string& qq, const std::string& sina);

  const std::shared_ptr<kit::Label>& phoneLabel() const { return phoneLabel_; }
  const std::shared_ptr<kit::Button>& btn1() const { return btn1_; }
  // The row button of a platform tag (1000 to 1003).
  std::shared_ptr<kit::Button> platformButton(int tag) const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void changePhone();
  void bindThirdAction(int tag);
  void requestUnBindThird(const std::string& type);
  void clickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;

 private:
  void loadUserInfo();
  void getUserInfo();
  void requestBindThird(const kit::Value& params, const std::string& type);
  void showAlertView();
  void showToast(const std::string& text);

  std::shared_ptr<kit::Label> phoneLabel_;
  std::shared_ptr<kit::Button> btn1_;
  std::shared_ptr<kit::Button> passwordBtn_;
  std::array<std::shared_ptr<kit::View>, 4> platformRows_;
  std::shared_ptr<kit::Button> buttons_[4];
  std::shared_ptr<kit::ImageView> icons_[4];
  std::optional<int> unbinding_;  // the platform index the open alert is about
  std::shared_ptr<kit::AlertView> alert_;
};
