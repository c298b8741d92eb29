#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kit/ui/AlertView.h"
#include "ui/base/BaseViewController.h"

namespace kit {
class Button;
class Switch;
}  // namespace kit

// Settings: download every template on Wi-Fi ("isLoadFormBoard"), upload saved compositions
// ("isConnectOpen", "YES"/"NO"), the camera sound ("currentSound", 1200 or 0), each written the
// moment it changes; the way to the feedback form and the about page; and the logout, after a
// confirmation.
class SetViewController : public BaseViewController, public kit::AlertViewDelegate {
 public:
  static constexpr const char* kIdentifier = "SetViewController";
  static constexpr const char* kLogoutTitle = "退出登录";
  static constexpr const char* kFeedbackTitle = "反馈意见";
  static constexpr const char* kAboutTitle = "关于我们";
  static constexpr unsigned kCameraSound = 1200;

  static std::shared_ptr<SetViewController> sharedManager();
  static bool isAutoDownloadFormBoard();

  const std::shared_ptr<kit::Switch>& WIFISwitch() const { return wifiSwitch_; }
  const std::shared_ptr<kit::Switch>& ConnectSwitch() const { return connectSwitch_; }
  const std::shared_ptr<kit::Switch>& CaramaSoundSwitch() const { return soundSwitch_; }
  const std::shared_ptr<kit::Button>& logoutBtn() const { return logoutBtn_; }
  const std::shared_ptr<kit::Button>& feedbackRow() const { return feedbackRow_; }
  const std::shared_ptr<kit::Button>& aboutRow() const { return aboutRow_; }
  std::uint32_t sound() const { return sound_; }
  bool isLoadFormBoard() const { return isLoadFormBoard_; }

  void viewDidLoad() override;

  void WIFISwitchAction(kit::Switch& sender);
  void ConnectOpenAction(kit::Switch& sender);
  void CaramaSoundOpenOrClose(kit::Switch& sender);
  void logout();
  void clickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;

 private:
  std::shared_ptr<kit::Switch> wifiSwitch_;
  std::shared_ptr<kit::Switch> connectSwitch_;
  std::shared_ptr<kit::Switch> soundSwitch_;
  std::shared_ptr<kit::Button> logoutBtn_;
  std::shared_ptr<kit::Button> feedbackRow_;
  std::shared_ptr<kit::Button> aboutRow_;
  std::shared_ptr<kit::AlertView> alert_;
  std::uint32_t sound_ = 0;
  bool isLoadFormBoard_ = false;
  std::string isOpenConnect_;
};
