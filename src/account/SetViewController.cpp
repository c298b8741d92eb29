/*
 * Shows the app's settings: three switches, two rows that open other pages, and a logout button.
 * The switches take their starting state from the user defaults as the view loads, and each
 * handler writes its change back under the same key, so the key and the form of the value must
 * agree in both places. Logging out goes through an alert, and the user's data is cleared only in
 * the alert's callback.
 */
#include "account/SetViewController.h"

#include <utility>

#include "account/AccountViews.h"
#include "core/UserInfoUtil.h"
#include "core/WJUtility.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/services/SystemSound.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Switch.h"

std::shared_ptr<SetViewController> SetViewController::sharedManager() {
  // Made on the first call and kept until the program ends; later calls return the same object.
  static const auto instance = std::make_shared<SetViewController>();
  return instance;
}

bool SetViewController::isAutoDownloadFormBoard() { return sharedManager()->isLoadFormBoard(); }

void SetViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText("设置");
  auto content = view();
  content->setBackgroundColor(kit::Color::fromRGBA8(245, 245, 245));
  const double width = content->bounds().width();
  const char* const titles[] = {"WIFI下自动下载全部模板", "保存后上传作品", "相机声音"};
  // The loop fills the members through these pointers, so their order must match the titles above:
  // the first title belongs to wifiSwitch_.
  std::shared_ptr<kit::Switch>* switches[] = {&wifiSwitch_, &connectSwitch_, &soundSwitch_};
  for (int i = 0; i < 3; ++i) {
    // A step of 51 for rows 50 high leaves a one-point line between them: they start at 20, 71 and
    // 122, and the last ends at 172.
    auto row = std::make_shared<kit::View>(kit::Rect(0, 20 + 51.0 * i, width, 50));
    row->setBackgroundColor(kit::Color::white());
    content->addSubview(row);
    AccountViews::addLabel(*row, kit::Rect(15, 0, width - 100, 50), titles[i], 15);
    *switches[i] = std::make_shared<kit::Switch>(kit::Rect(width - 66, 10, 51, 31));
    row->addSubview(*switches[i]);
  }
  // The two pages that need no login sit between the switches and the logout, each a whole row
  // to tap, as the personal centre's rows are.
  const std::pair<const char*, const char*> pages[] = {{kFeedbackTitle, "FeedBackViewController"},
                                                       {kAboutTitle, "AboutUSViewController"}};
  std::shared_ptr<kit::Button>* rows[] = {&feedbackRow_, &aboutRow_};
  for (int i = 0; i < 2; ++i) {
    // These rows start 20 points below the switches, at 192 and 243, and end at 293, which puts
    // the logout button at 313. A further row would have to move the button down by 51.
    auto row = AccountViews::addTextButton(*content, kit::Rect(0, 192 + 51.0 * i, width, 50), pages[i].first);
    row->setBackgroundColor(kit::Color::white());
    row->setTitleColor(kit::Color::fromRGBA8(51, 51, 51));
    row->titleLabel()->setFont(kit::Font::systemFont(15));
    row->setContentHorizontalAlignment(kit::ContentHorizontalAlignment::Left);
    row->setTitleEdgeInsets({0, 15, 0, 0});
    auto arrow = std::make_shared<kit::ImageView>(kit::Rect(width - 25, 15, 10, 20));
    arrow->setImage(kit::NamedImage::named("个人中心-进入"));
    // The arrow lies on top of the row and must let touches through, or a tap on it would not open
    // the page.
    arrow->setUserInteractionEnabled(false);
    row->addSubview(arrow);
    // The handler runs long after the loop and keeps its own copy of the page's name.
    const std::string scene = pages[i].second;
    AccountViews::onTap(*row, *this, [scene] { WJUtility::sharedInstance()->pushControllerWithIdentifier(scene, std::nullopt); });
    *rows[i] = std::move(row);
  }
  logoutBtn_ = AccountViews::addMainButton(*content, kit::Rect(20, 313, width - 40, 44), kLogoutTitle);
  logoutBtn_->setCornerRadius(4);

  auto& defaults = kit::UserDefaults::standard();
  // The login state is read once, as the view loads.
  logoutBtn_->setHidden(!defaults.boolForKey("isLogin"));
  wifiSwitch_->setOn(defaults.boolForKey("isLoadFormBoard"));
  // Only a stored "NO" turns this switch off; with nothing stored it shows as on.
  connectSwitch_->setOn(defaults.stringForKey("isConnectOpen").value_or("") != "NO");
  soundSwitch_->setOn(defaults.integerForKey("currentSound") != 0);

  // The handlers are attached after the starting states are set, so loading the screen can neither
  // write a setting back nor play the sound. The owner is weak, so the switches do not keep the
  // screen alive.
  std::weak_ptr<void> owner = sharedViewController();
  wifiSwitch_->addTarget(owner, [this](kit::Control& s) { WIFISwitchAction(static_cast<kit::Switch&>(s)); },
                         kit::ControlEvents::ValueChanged);
  connectSwitch_->addTarget(owner, [this](kit::Control& s) { ConnectOpenAction(static_cast<kit::Switch&>(s)); },
                            kit::ControlEvents::ValueChanged);
  soundSwitch_->addTarget(owner, [this](kit::Control& s) { CaramaSoundOpenOrClose(static_cast<kit::Switch&>(s)); },
                          kit::ControlEvents::ValueChanged);
  AccountViews::onTap(*logoutBtn_, *this, [this] { logout(); });
}

void SetViewController::WIFISwitchAction(kit::Switch& sender) {
  kit::Log::line("switch = " + std::to_string(wifiSwitch_->isOn()) + "," + std::to_string(sender.isOn()));
  // The choice is kept in the member as well as in the defaults, from which the switch is set at
  // the next load.
  isLoadFormBoard_ = sender.isOn();
  auto& defaults = kit::UserDefaults::standard();
  defaults.setBool("isLoadFormBoard", isLoadFormBoard_);
  defaults.synchronize();
}

void SetViewController::ConnectOpenAction(kit::Switch& sender) {
  // Stored as text, not as a flag: viewDidLoad() compares it with "NO", so the spelling must stay
  // the same.
  isOpenConnect_ = sender.isOn() ? "YES" : "NO";
  auto& defaults = kit::UserDefaults::standard();
  defaults.setString("isConnectOpen", isOpenConnect_);
  defaults.synchronize();
}

void SetViewController::CaramaSoundOpenOrClose(kit::Switch& sender) {
  // The setting is the sound's number, with 0 for silence. Switching on plays the sound once as a
  // sample; switching off plays nothing.
  sound_ = sender.isOn() ? kCameraSound : 0;
  if (sound_ != 0) kit::SystemSound::play(sound_);
  kit::UserDefaults::standard().setInteger("currentSound", sound_);
}

void SetViewController::logout() {
  // This only asks; the answer comes to clickedButtonAtIndex(). The cast gives the alert the
  // screen as its delegate, which the base class pointer cannot provide.
  alert_ = std::make_shared<kit::AlertView>("", "确定要退出当前账号么？",
                                            std::weak_ptr<kit::AlertViewDelegate>(
                                                std::static_pointer_cast<SetViewController>(sharedViewController())),
                                            "取消", std::vector<std::string>{"确定"});
  alert_->show();
}

void SetViewController::clickedButtonAtIndex(kit::AlertView&, int buttonIndex) {
  // Index 1 is "确定"; any other index leaves the user logged in.
  if (buttonIndex != 1) return;
  // The data is cleared before the pop, so the screen underneath comes back with the user already
  // logged out.
  UserInfoUtil::clearUserInfo();
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
