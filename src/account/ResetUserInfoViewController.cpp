/*
 * Collects a nickname, sex and birthday and saves them first on the server, then on the phone.
 * Taps on the form fill sex_ and birthday_, while the nickname stays in its field until up() reads
 * it. When the request succeeds, the same values go into the user defaults, the stored profile and
 * the shared user model, and the login flow is closed. Skip and back close the flow without
 * sending anything.
 */
#include "account/ResetUserInfoViewController.h"

#include "account/AccountFlow.h"
#include "account/AccountPhotoSheet.h"
#include "account/AccountReply.h"
#include "account/AccountViews.h"
#include "core/LSUserModel.h"
#include "core/UserInfoUtil.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "ui/sheets/ChooseBirtherdayView.h"

void ResetUserInfoViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText("个人信息");
  rightBtn()->setTitle("跳过");
  rightBtn()->setHidden(false);
  auto content = view();
  content->setBackgroundColor(kit::Color::fromRGBA8(245, 245, 245));
  const double width = content->bounds().width();

  avatarImgView_ = std::make_shared<kit::ImageView>(kit::Rect(width / 2 - 45, 30, 90, 90));
  avatarImgView_->setImage(kit::NamedImage::named("填写个人信息-默认头像"));
  // Half of the 90-point side, which with the clipping makes the picture a circle.
  avatarImgView_->setCornerRadius(45);
  avatarImgView_->setClipsToBounds(true);
  avatarImgView_->setUserInteractionEnabled(true);
  content->addSubview(avatarImgView_);
  nickText_ = AccountViews::addField(*content, kit::Rect(30, 140, width - 60, 44), "请输入昵称", false);
  nickText_->setTag(201);

  // The two pictures stand evenly about the middle: at a width of 320 they span 70 to 130 and 190
  // to 250.
  nanImage_ = std::make_shared<kit::ImageView>(kit::Rect(width / 2 - 90, 205, 60, 60));
  nvImage_ = std::make_shared<kit::ImageView>(kit::Rect(width / 2 + 30, 205, 60, 60));
  content->addSubview(nanImage_);
  content->addSubview(nvImage_);
  // Each button lies exactly over its picture and takes the tap, while choosesex() swaps the image
  // below. Tag 0 is "男" and tag 1 is "女".
  for (int tag : {0, 1}) {
    auto button = std::make_shared<kit::Button>(tag == 0 ? nanImage_->frame() : nvImage_->frame(), kit::ButtonType::Custom);
    button->setTag(tag);
    content->addSubview(button);
    AccountViews::onTap(*button, *this, [this, tag] { choosesex(tag); });
  }
  // This sets the first pictures to match sex_, and it uses the nickname field and both image
  // views, so it must come after them.
  choosesex(0);
  ageBtn_ = AccountViews::addTextButton(*content, kit::Rect(30, 285, width - 60, 44), "选择生日");
  ageBtn_->setBackgroundColor(kit::Color::white());
  upBtn_ = AccountViews::addMainButton(*content, kit::Rect(30, 350, width - 60, 44), kSubmitTitle);
  upBtn_->setCornerRadius(5);

  auto self = std::static_pointer_cast<ResetUserInfoViewController>(sharedViewController());
  nickText_->setDelegate(std::weak_ptr<kit::TextFieldDelegate>(self));
  auto tap = std::make_shared<kit::TapGestureRecognizer>();
  // The handler holds the screen weakly: the screen owns the picture the recognizer is added to,
  // and a strong pointer could keep the screen alive through its own view.
  std::weak_ptr<ResetUserInfoViewController> weak = self;
  tap->addTarget(self, [weak](kit::GestureRecognizer&) {
    if (auto screen = weak.lock()) screen->avatarTap();
  });
  avatarImgView_->addGestureRecognizer(tap);
  AccountViews::onTap(*ageBtn_, *this, [this] { chooseAge(); });
  AccountViews::onTap(*upBtn_, *this, [this] { up(); });
}

void ResetUserInfoViewController::backAction(kit::Responder*) { AccountFlow::closeFlow(*this); }

void ResetUserInfoViewController::rightAction(kit::Responder*) { AccountFlow::closeFlow(*this); }

void ResetUserInfoViewController::touchesBegan(const kit::TouchList&, const kit::Event&) { nickText_->resignFirstResponder(); }

// Shows the chosen sex by its selected picture and the other by its plain one. A tag other than 0
// or 1 closes the keyboard and changes nothing else.
void ResetUserInfoViewController::choosesex(int tag) {
  nickText_->resignFirstResponder();
  if (tag == 0) {
    nvImage_->setImage(kit::NamedImage::named("填写个人信息-女"));
    nanImage_->setImage(kit::NamedImage::named("填写个人信息-男-选择"));
    sex_ = "男";
  } else if (tag == 1) {
    nvImage_->setImage(kit::NamedImage::named("填写个人信息-女-选中"));
    nanImage_->setImage(kit::NamedImage::named("填写个人信息-男"));
    sex_ = "女";
  }
}

void ResetUserInfoViewController::chooseAge() {
  nickText_->resignFirstResponder();
  auto sheet = ChooseBirtherdayView::viewFromNib();
  sheet->setFrame(kit::Screen::main().bounds());
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  sheet->setChangeDate([weak](const std::string& age, const std::string& date) {
    if (auto self = std::static_pointer_cast<ResetUserInfoViewController>(weak.lock())) self->dateChosen(age, date);
  });
  // The sheet has the size of the whole screen, so it goes into the navigation controller's view
  // rather than this screen's own. Without a navigation controller it is not shown.
  if (auto navigation = navigationController()) sheet->showInView(navigation->view());
}

void ResetUserInfoViewController::dateChosen(const std::string& age, const std::string& date) {
  // The date is what up() sends; the age is only for the button, so "25" reads "25岁".
  birthday_ = date;
  ageBtn_->setTitle(age + "岁");
}

void ResetUserInfoViewController::avatarTap() {
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  AccountPhotoSheet::show(*this, AccountPhotoSheet::kAvatarType, [weak](const std::string&, const kit::ImagePtr& image) {
    auto self = std::static_pointer_cast<ResetUserInfoViewController>(weak.lock());
    // Only the picture on screen changes here, and up() sends nothing about it. Without an image
    // the present one stays.
    if (self && image) self->avatarImgView_->setImage(image);
  });
}

void ResetUserInfoViewController::up() {
  kit::StatusOverlay::showWithStatus("正在提交个人信息");
  auto& defaults = kit::UserDefaults::standard();
  // The values are copied before the request, so what is saved on the phone afterwards is what the
  // server was sent, even if the form changes meanwhile.
  const std::string nick = nickText_->text();
  const std::string sex = sex_;
  // No date picked: the server keeps the birthday it has.
  const std::string birthday = birthday_.value_or("");
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  AccountReply::request(
      "/user/putTMuser",
      kit::Value{{"mobile", defaults.stringForKey("userMobile").value_or("")},
                 {"id", defaults.stringForKey("userid").value_or("")},
                 {"nick", nick},
                 {"sex", sex},
                 {"birthday", birthday}},
      [weak, nick, sex, birthday](const kit::Value&) {
        // The profile keeps the sex as "1" (female) or "0", as every screen reads it.
        const std::string sexCode = sex == "女" ? "1" : "0";
        auto& store = kit::UserDefaults::standard();
        store.setString("userNickName", nick);
        store.setString("userSEX", sexCode);
        // "userAge" holds the date of birth, not a number of years. With no date picked, the
        // stored one is left alone.
        if (!birthday.empty()) store.setString("userAge", birthday);
        // This is a copy of the stored profile, so fields not set here keep their values, and the
        // changes count only once updateUserInfo() is called.
        UserInfoModel info = UserInfoUtil::getUserInfo();
        info.setNickName(nick.empty() ? info.nickName() : nick);
        if (!birthday.empty()) info.setBirthday(birthday);
        info.setSex(sexCode);
        UserInfoUtil::updateUserInfo(info);
        auto model = LSUserModel::sharedUserModel();
        // The model is filled from the defaults, so this must follow the writes above; with no
        // date picked it gets the birthday stored earlier, if there is one.
        model->setUserNickName(store.stringForKey("userNickName"));
        model->setUserAge(store.stringForKey("userAge"));
        model->setUserSex(store.stringForKey("userSEX"));
        kit::StatusOverlay::showSuccessWithStatus("填写个人信息成功");
        // Everything is saved by now, so a screen that has gone loses only the closing of the
        // flow.
        if (auto self = weak.lock()) AccountFlow::closeFlow(*self);
      });
}
