/*
 * Runs the login screen: it builds and lays out the form, then logs in by password or through a
 * social platform. The password path hands over to AccountFlow, while the platform path goes from
 * the social service to the server request and on to the reply handler, which checks the reply,
 * stores the user and picks the next screen. Callbacks hold the screen weakly, because it may be
 * gone when an answer arrives. The spacings chosen at load feed the layout, and the same pixel
 * size class later decides how far the form lifts for the keyboard.
 */
#include "account/LoginViewController.h"

#include <algorithm>
#include <cstdlib>

#include "account/AccountFlow.h"
#include "account/AccountViews.h"
#include "core/LSUserModel.h"
#include "core/UserInfoUtil.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/NamedImage.h"
#include "kit/services/SocialService.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"

namespace {

// One row ties a button's tag to the platform to ask, the type sent to the server and the icon's
// name stem.
struct LoginPlatform {
  int tag;
  kit::SocialPlatform platform;
  const char* type;  // the server's platform type; nullptr: login only logged
  const char* icon;
};
// Tags must stay 1 to 4 without gaps: tag - 1 is the button's slot in thirdButtons_, and the
// layout walks all four slots.
constexpr LoginPlatform kLoginPlatforms[] = {
    {1, kit::SocialPlatform::WechatSession, "1", "微信"},
    {2, kit::SocialPlatform::QQ, "2", "qq"},
    {3, kit::SocialPlatform::Sina, "3", "新浪微博"},
    {4, kit::SocialPlatform::Douban, nullptr, "豆瓣"},
};

enum class PixelSize { Small, Tall, Large, Other };

// Only exact portrait sizes match, so the same screen measured as 1136 by 640 falls under Other.
PixelSize pixelSize() {
  const auto [w, h] = AccountViews::screenPixels();
  if (w == 640 && h == 960) return PixelSize::Small;
  if (w == 640 && h == 1136) return PixelSize::Tall;
  if ((w == 750 && h == 1334) || (w == 1242 && h == 2208)) return PixelSize::Large;
  return PixelSize::Other;
}

std::optional<std::string> text(const kit::Value& reply, const char* key) { return kit::optionalStringForKey(reply, key); }

}  // namespace

// The range check keeps tag - 1 inside the array. Before viewDidLoad has run, a valid tag gives
// nullptr too, as the slots are still empty.
std::shared_ptr<kit::Button> LoginViewController::thirdLoginButton(int tag) const {
  if (tag < 1 || tag > 4) return nullptr;
  return thirdButtons_[tag - 1];
}

// The order matters: the spacings are set first, then every control is created, and only then does
// layout() run, since it uses both and dereferences each control. Most controls start with an
// empty frame that layout() fills in.
void LoginViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText(kLoginTitle);
  auto content = view();
  content->setBackgroundColor(kit::Color::fromRGBA8(245, 245, 245));

  // The scene's spacings, changed for the screen's pixel size.
  switch (pixelSize()) {
    // Keeps the defaults declared with the members: logo 30, name 20, password 10, login button
    // 20, bottom 30.
    case PixelSize::Small:
      break;
    case PixelSize::Tall:
      pswTop_ = 15, loginBtnTop_ = 15, shareBottom_ = 42.5;
      logoTop_ = 45, nameTop_ = 30;
      break;
    case PixelSize::Large:
      pswTop_ = 15, loginBtnTop_ = 15, shareBottom_ = 42.5;
      logoTop_ = 65, nameTop_ = 50;
      break;
    // The logo and name spacings stay at their defaults of 30 and 20 here; just the lower three
    // change.
    case PixelSize::Other:
      pswTop_ = 15, loginBtnTop_ = 15, shareBottom_ = 42.5;
      break;
  }

  const double width = content->bounds().width();
  backBtn_ = AccountViews::addTextButton(*content, kit::Rect(5, 25, 50, 34), "返回");
  AccountViews::onTap(*backBtn_, *this, [this] { backAction(nullptr); });
  titleLabel_ = AccountViews::addLabel(*content, kit::Rect(width / 2 - 60, 25, 120, 34), kLoginTitle, 18);
  titleLabel_->setTextAlignment(kit::TextAlignment::Center);

  logo_ = std::make_shared<kit::ImageView>(kit::NamedImage::named("填写个人信息-默认头像"));
  content->addSubview(logo_);
  nameText_ = AccountViews::addField(*content, {}, "请输入手机号码", false);
  nameText_->setKeyboardType(kit::KeyboardType::PhonePad);
  pswText_ = AccountViews::addField(*content, {}, "请输入密码", true);
  loginBtn_ = AccountViews::addMainButton(*content, {}, kLoginTitle);
  loginBtn_->setCornerRadius(4);
  forgotBtn_ = AccountViews::addTextButton(*content, {}, kForgotTitle);
  registerBtn_ = AccountViews::addTextButton(*content, {}, kRegisterTitle);
  shareLabel_ = AccountViews::addLabel(*content, {}, "使用第三方账号登录", 13);
  shareLabel_->setTextAlignment(kit::TextAlignment::Center);
  for (const auto& platform : kLoginPlatforms) {
    auto button = std::make_shared<kit::Button>(kit::Rect(), kit::ButtonType::Custom);
    button->setTag(platform.tag);
    button->setImage(kit::NamedImage::named(std::string(platform.icon) + "-pre"));
    content->addSubview(button);
    const int tag = platform.tag;
    AccountViews::onTap(*button, *this, [this, tag] { thirdLogin(tag); });
    // The move empties `button`, so it has to come after the last use of it in the loop.
    thirdButtons_[platform.tag - 1] = std::move(button);
  }
  nameText_->setTag(11);
  pswText_->setTag(12);
  loginBtn_->setTag(13);
  layout();

  auto self = std::static_pointer_cast<LoginViewController>(sharedViewController());
  nameText_->setDelegate(std::weak_ptr<kit::TextFieldDelegate>(self));
  pswText_->setDelegate(std::weak_ptr<kit::TextFieldDelegate>(self));
  AccountViews::onTap(*loginBtn_, *this, [this] { login(); });
  AccountViews::onTap(*forgotBtn_, *this, [this] { resetPSW(); });
  AccountViews::onTap(*registerBtn_, *this, [this] { goRegister(); });
}

// Stacks the form downwards from y 64 and places the platform row upwards from the bottom edge.
// With the Tall spacings in a 320 by 568 view, the logo starts at 64 + 45 = 109, the name field at
// 219, the password at 275, the login button at 331 and the text buttons at 383. The icons start
// at 568 - 42.5 - 44 = 481.5, with their caption 30 above.
void LoginViewController::layout() {
  const double width = view()->bounds().width();
  const double height = view()->bounds().height();
  const double side = 30;
  double y = 64 + logoTop_;
  logo_->setFrame(kit::Rect(width / 2 - 40, y, 80, 80));
  y += 80 + nameTop_;
  nameText_->setFrame(kit::Rect(side, y, width - 2 * side, 40));
  y += 41 + pswTop_;
  pswText_->setFrame(kit::Rect(side, y, width - 2 * side, 40));
  y += 41 + loginBtnTop_;
  loginBtn_->setFrame(kit::Rect(side, y, width - 2 * side, 44));
  y += 44 + 8;
  forgotBtn_->setFrame(kit::Rect(side, y, 100, 30));
  registerBtn_->setFrame(kit::Rect(width - side - 60, y, 60, 30));
  const double iconsTop = height - shareBottom_ - 44;
  shareLabel_->setFrame(kit::Rect(side, iconsTop - 30, width - 2 * side, 20));
  // Each icon is centred in a quarter of the width between the margins. At width 320 a quarter is
  // 65, so the 44 wide icons start at x 40.5, 105.5, 170.5 and 235.5.
  const double step = (width - 2 * side) / 4;
  for (int i = 0; i < 4; ++i) {
    thirdButtons_[i]->setFrame(kit::Rect(side + step * i + (step - 44) / 2, iconsTop, 44, 44));
  }
}

// The screen draws its own back button and title, so the navigation bar is hidden. Doing it on
// each appearance also covers the return from a pushed screen that showed the bar.
void LoginViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
}

void LoginViewController::backAction(kit::Responder*) { AccountFlow::closeFlow(*this); }

void LoginViewController::removeKey() {
  nameText_->resignFirstResponder();
  pswText_->resignFirstResponder();
}

void LoginViewController::touchesBegan(const kit::TouchList&, const kit::Event&) { removeKey(); }

// Both fields are checked for being empty and nothing more; the first empty one stops the login
// with its message. The callback closes the flow only if this screen still exists.
void LoginViewController::login() {
  if (AccountViews::showFirstFailure({{nameText_->text().empty(), "请输入手机号码"}, {pswText_->text().empty(), "请输入密码"}}))
    return;
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  AccountFlow::logIn(nameText_->text(), pswText_->text(), [weak] {
    if (auto self = weak.lock()) AccountFlow::closeFlow(*self);
  });
}

// Opens the same screen as goRegister(); the "key" entry is what tells a password reset from a
// plain registration, which passes no parameters.
void LoginViewController::resetPSW() {
  AccountFlow::showNext(*this, "RegisterViewController", kit::Value{{"key", "重置密码"}});
}

void LoginViewController::goRegister() { AccountFlow::showNext(*this, "RegisterViewController", std::nullopt); }

// An unknown tag does nothing. A failed answer, or one without an account, ends quietly, leaving
// the form as it was.
void LoginViewController::thirdLogin(int tag) {
  const LoginPlatform* chosen = nullptr;
  for (const auto& platform : kLoginPlatforms) {
    if (platform.tag == tag) chosen = &platform;
  }
  if (!chosen) return;
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  // The callback may run after this method has returned. Copying the pointer is enough, because it
  // points to a string literal, which lives as long as the program.
  const char* type = chosen->type;
  kit::SocialService::shared()->login(
      chosen->platform, [weak, type](const kit::SocialResponse& response, const std::optional<kit::SocialAccount>& account) {
        if (!response.succeeded() || !account) return;
        // The token is a credential: it never reaches a log line.
        kit::Log::line("username is " + account->userName + ", uid is " + account->openId + ", token is *** url is " +
                       account->iconURL);
        // Tag 4 has no server type, so its login ends here, after the log line and without a
        // request.
        if (!type) return;
        auto self = std::static_pointer_cast<LoginViewController>(weak.lock());
        if (!self) return;
        self->requestThirdLoginWithParam(kit::Value{{"open_id", account->openId},
                                                    {"access_token", account->accessToken},
                                                    {"oauth_name", account->userName},
                                                    {"oauth_iconurl", account->iconURL},
                                                    {"type", type}});
      });
}

// The overlay shown here has to be replaced or dismissed on each way out of the callback: an error
// shows its text, and a reply is judged by handleThirdLoginReply().
void LoginViewController::requestThirdLoginWithParam(const kit::Value& param) {
  kit::StatusOverlay::showWithStatus("正在登录");
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      "/user/thirdLogin", param,
      [weak](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
             const std::shared_ptr<kit::HttpRequest>&) {
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        auto self = std::static_pointer_cast<LoginViewController>(weak.lock());
        if (self) {
          self->handleThirdLoginReply(reply);
        } else {
          // With the screen gone the reply is dropped: no user is stored, and the progress overlay
          // is taken down.
          kit::StatusOverlay::dismiss();
        }
      });
}

// All checks come before the first write, so a refused reply leaves the stored user untouched. The
// steps then run in order: profile, defaults, shared model, next screen.
void LoginViewController::handleThirdLoginReply(const kit::Value& reply) {
  kit::Log::line("resultData = " + kit::describe(reply));
  // A reply that did not parse, or a success that names no user, is a failure like any other:
  // storing it would leave a "logged-in" user without an id.
  if (!reply.is_object()) {
    kit::StatusOverlay::showErrorWithStatus("登录失败，请稍后再试");
    return;
  }
  const std::string comment = text(reply, "comment").value_or("");
  // A missing code may read as 0, which would pass for success, so its presence is tested
  // separately. The server's comment is shown when it has one, else the general text.
  if (kit::intValue(kit::valueForKey(reply, "code")) != 0 || !reply.contains("code")) {
    kit::StatusOverlay::showErrorWithStatus(comment.empty() ? "登录失败，请稍后再试" : comment);
    return;
  }
  const std::string id = text(reply, "id").value_or("");
  if (id.empty()) {
    kit::StatusOverlay::showErrorWithStatus("登录失败，请稍后再试");
    return;
  }
  kit::StatusOverlay::showSuccessWithStatus(comment);
  // Fields go into the profile as optionals, so one that the reply lacks is passed on as absent
  // and not as an empty string.
  UserInfoModel info;
  info.setUserId(text(reply, "id"));
  info.setNickName(text(reply, "nickName"));
  info.setAvatar(text(reply, "avatar"));
  info.setBirthday(text(reply, "birthday"));
  info.setCreatetime(text(reply, "createtime"));
  info.setIsBindDouBan(text(reply, "isBindDouBan"));
  info.setIsBindXinLang(text(reply, "isBindXinLang"));
  info.setIsBindQQ(text(reply, "isBindQQ"));
  info.setIsBindWeiXin(text(reply, "isBindWeiXin"));
  info.setMobile(text(reply, "mobile"));
  info.setSex(text(reply, "sex"));
  UserInfoUtil::updateUserInfo(info);
  auto& defaults = kit::UserDefaults::standard();
  defaults.setString("userid", id);
  defaults.setString("userMobile", text(reply, "mobile").value_or(""));
  // The model is filled from the values just written to the defaults, so the two agree. The login
  // flag is set after the number and id, so the model already names its user when it turns true.
  auto model = LSUserModel::sharedUserModel();
  model->setUserMobile(defaults.stringForKey("userMobile").value_or(""));
  model->setUserId(defaults.stringForKey("userid").value_or(""));
  model->setHasLogin(true);
  defaults.synchronize();

  // The user is already stored and logged in at this point. A first login goes on to the screen
  // for binding a phone number and keeps the flow open; any other closes it.
  if (kit::intValue(kit::valueForKey(reply, "isFirst")) == 1) {
    AccountFlow::showNext(*this, "RegisterViewController", kit::Value{{"key", "绑定手机号"}, {"type", "1"}});
  } else {
    AccountFlow::closeFlow(*this);
  }
}

// The password field sits lower than the name field, so it asks for a larger lift: 100 against 60
// on Small. On Tall only the password field lifts the form, and on Large and Other neither does.
void LoginViewController::textFieldDidBeginEditing(kit::TextField& field) {
  const auto size = pixelSize();
  if (&field == nameText_.get()) {
    if (size == PixelSize::Small) liftForm(60);
  } else if (&field == pswText_.get()) {
    if (size == PixelSize::Small) liftForm(100);
    if (size == PixelSize::Tall) liftForm(80);
  } else {
    animatedown();
  }
}

void LoginViewController::textFieldDidEndEditing(kit::TextField&) { animatedown(); }

void LoginViewController::liftForm(double distance) {
  // The form moves up to make room for the keyboard, but no further than the top of the screen's
  // own bar: "返回" and the title would leave the window, and the way back with them.
  const double top = std::min(backBtn_->frame().y(), titleLabel_->frame().y());
  // Both bar items sit at y 25, so requests of 60, 80 or 100 all end as a move of -25. The inner
  // max keeps the upper bound from dropping below 0, since std::clamp is undefined when its bounds
  // are reversed.
  animateup(static_cast<float>(-std::clamp(distance, 0.0, std::max(0.0, top))));
}
