#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/UserInfoModel.h"
#include "kit/foundation/Value.h"
#include "kit/ui/TextField.h"
#include "ui/base/BaseViewController.h"

namespace kit {
class Button;
class ImageView;
class Label;
class Responder;
class View;
}  // namespace kit

// The personal centre. Logged in: avatar, nickname (edited in place), sex, age and points, the
// sign-in dot while today's sign-in is open, and the menu to account security, points, orders,
// addresses and daily sign-in; settings from the bar. Logged out: the default avatar, the new-user
// gift and two buttons that open the login screen, which every menu row opens as well.
class MineViewController : public BaseViewController, public kit::TextFieldDelegate {
 public:
  static constexpr const char* kIdentifier = "MineViewController";
  static constexpr const char* kLoginTitle = "点击登录";
  static constexpr const char* kLoginTitle2 = "注册领取新人礼";
  static constexpr int kSettingsTag = 501;
  // Scripts reach these by tag: the sex button lies over its label and takes its taps, and the
  // nickname field shows no fixed text.
  static constexpr int kSexTag = 502;
  static constexpr int kNickTag = 503;

  const std::shared_ptr<kit::ImageView>& userImage() const { return userImage_; }
  const std::shared_ptr<kit::Button>& cameraBtn() const { return cameraBtn_; }
  const std::shared_ptr<kit::TextField>& nickName() const { return nickName_; }
  const std::shared_ptr<kit::Label>& sexLabel() const { return sexLabel_; }
  const std::shared_ptr<kit::ImageView>& sexImage() const { return sexImage_; }
  const std::shared_ptr<kit::ImageView>& nickEditImg() const { return nickEditImg_; }
  const std::shared_ptr<kit::Label>& ageLabel() const { return ageLabel_; }
  const std::shared_ptr<kit::Label>& IntegralLabel() const { return integralLabel_; }
  const std::shared_ptr<kit::Label>& newUserGift() const { return newUserGift_; }
  const std::shared_ptr<kit::Label>& redTipLab() const { return redTipLab_; }
  const std::shared_ptr<kit::Button>& loginBtn() const { return loginBtn_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void rightAction(kit::Responder* sender) override;
  void backAction(kit::Responder* sender) override;
  // A touch outside the nickname closes the keyboard (and so saves the nickname).
  void touchesBegan(const kit::TouchList& touches, const kit::Event& event) override;

  void changePhoto();
  void chooseSex();
  void chooseAge();
  void login();
  // A menu row, told apart by its title.
  void fuctions(const std::string& title);
  // Sends the sex change for "男" or "女" as the sheet hands it back.
  void sexChosen(const std::string& sex);
  // Sends the birthday change for a date the date sheet hands back.
  void birthdayChosen(const std::string& age, const std::string& date);

  bool textFieldShouldReturn(kit::TextField& field) override;
  void textFieldDidEndEditing(kit::TextField& field) override;

 private:
  void getUserInfo();
  void sign();
  void signIn();
  void updateUserInfo();
  // Sends one profile change; an accepted one is kept in the stored profile by `keep`, and
  // `successText` (when given) is shown.
  void sendProfileEdit(const std::string& path, kit::Value params, const char* successText,
                       std::function<void(UserInfoModel&)> keep);
  void showLoggedIn(bool loggedIn);

  std::shared_ptr<kit::ImageView> userImage_;
  std::shared_ptr<kit::TextField> nickName_;
  std::shared_ptr<kit::ImageView> nickEditImg_;
  std::shared_ptr<kit::Label> sexLabel_;
  std::shared_ptr<kit::ImageView> sexImage_;
  std::shared_ptr<kit::Button> sexBtn_;
  std::shared_ptr<kit::Label> ageLabel_;
  std::shared_ptr<kit::Button> ageBtn_;
  std::shared_ptr<kit::Button> cameraBtn_;
  std::shared_ptr<kit::Label> integralLabel_;
  std::shared_ptr<kit::View> lineView_;
  std::shared_ptr<kit::Button> loginBtn_;
  std::shared_ptr<kit::Button> loginBtn2_;
  std::shared_ptr<kit::Label> newUserGift_;
  std::shared_ptr<kit::ImageView> redRect_;
  std::shared_ptr<kit::View> listSuperView_;
  std::shared_ptr<kit::Label> redTipLab_;
  std::optional<kit::Value> userInfoDic_;
  // Avatars picked here so far: a user record asked for before the last one names the old avatar.
  int avatarChanges_ = 0;
  std::string birthday_;
};
