/*
 * Runs one form for three tasks, chosen by the "key" in the page's query data: registering,
 * binding a mobile number and resetting a password. getCheckCode has to succeed first, because it
 * stores the code and the number it was sent to, and up() compares both with the fields before it
 * starts the task. A finished registration logs in and goes on to the profile page, a reset
 * returns to the login screen, and a binding closes the flow. Replies hold the screen weakly,
 * since it may be closed while a request is under way.
 */
#include "account/RegisterViewController.h"

#include "account/AccountFlow.h"
#include "account/AccountReply.h"
#include "account/AccountViews.h"
#include "account/VerificationCountdown.h"
#include "core/LSUserModel.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"
#include "ui/categories/NSString+MTDLib.h"

namespace {

// Missing query data and a missing key both come back as an empty string, which the callers treat
// as registration.
std::string keyOf(const std::optional<kit::Value>& query) {
  if (!query) return "";
  return kit::optionalStringForKey(*query, "key").value_or("");
}

// The number and password sent by `call` under `progress`: a failure shows its text, a success
// `done` and then goes on with `next`.
using AccountCall = std::shared_ptr<kit::HttpRequest> (LSUserModel::*)(const kit::Value&, ApiCompletion);
// `done` is kept as a bare pointer until the reply, so it must be a string literal. `next` runs on
// success even if the screen has closed, so it has to check that for itself.
void sendNumberAndPassword(AccountCall call, const std::string& mobile, const std::string& password, const char* progress,
                           const char* done, std::function<void()> next) {
  kit::StatusOverlay::showWithStatus(progress);
  (*LSUserModel::sharedUserModel().*call)(
      kit::Value{{"mobile", mobile}, {"password", password}},
      [done, next = std::move(next)](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value,
                                     const std::shared_ptr<kit::HttpRequest>&) {
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        kit::StatusOverlay::showSuccessWithStatus(done);
        next();
      });
}

// Gives the height only for screens 640 pixels wide: 640 by 1136 gives 1136, while 750 by 1334
// gives 0. The zero matches none of the heights the keyboard handling tests for, so the form is
// not raised there.
long pixelHeight() {
  const AccountViews::Pixels pixels = AccountViews::screenPixels();
  return pixels.width == 640 ? pixels.height : 0;
}

}  // namespace

RegisterViewController::RegisterViewController() = default;

RegisterViewController::~RegisterViewController() {
  // countdown_ is created in viewDidLoad, so it is still null if the view was never loaded.
  if (countdown_) countdown_->stop();
}

// An empty or unknown key falls back to registration, so the result is one of three values and
// up() can treat its last branch as registration.
std::string RegisterViewController::mode() const {
  const std::string key = keyOf(pageQueryData());
  if (key == kBindMode || key == kResetMode) return key;
  return kRegisterMode;
}

void RegisterViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto content = view();
  content->setBackgroundColor(kit::Color::fromRGBA8(245, 245, 245));
  const double width = content->bounds().width();
  const double side = 20;
  phoneText_ = AccountViews::addField(*content, kit::Rect(side, 84, width - 2 * side, 44), "请输入手机号码", false);
  phoneText_->setKeyboardType(kit::KeyboardType::PhonePad);
  // The 110 points taken off leave room for the button: at a width of 375 the field runs from 20
  // to 245 and the 100-point button starts at 255.
  checkCodetext_ = AccountViews::addField(*content, kit::Rect(side, 138, width - 2 * side - 110, 44), "请输入验证码", false);
  checkCodetext_->setKeyboardType(kit::KeyboardType::NumberPad);
  checkCodeBtn_ = AccountViews::addMainButton(*content, kit::Rect(width - side - 100, 142, 100, 36),
                                              VerificationCountdown::kIdleTitle);
  checkCodeBtn_->titleLabel()->setFont(kit::Font::systemFont(13));
  pswText_ = AccountViews::addField(*content, kit::Rect(side, 192, width - 2 * side, 44), "请输入密码", true);
  rePswText_ = AccountViews::addField(*content, kit::Rect(side, 246, width - 2 * side, 44), "请再次输入密码", true);
  registerBtn_ = AccountViews::addMainButton(*content, kit::Rect(side, 320, width - 2 * side, 44), kRegisterButtonTitle);

  // The registration wording is set first, and the two other modes then replace what differs. The
  // mode strings double as page titles.
  navTitleLabel()->setText(kRegisterMode);
  rightBtn()->setHidden(true);
  const std::string key = keyOf(pageQueryData());
  if (key == kBindMode) {
    navTitleLabel()->setText(key);
    registerBtn_->setTitle("提交");
    rightBtn()->setTitle(kSkipTitle);
    const kit::Value* type = pageQueryData() ? kit::findValue(*pageQueryData(), "type") : nullptr;
    // Skipping is offered only when the query data has a "type" that reads as 1. A missing type
    // keeps the button hidden, and rightAction checks that state again.
    rightBtn()->setHidden(!(type && kit::intValue(*type) == 1));
  } else if (key == kResetMode) {
    navTitleLabel()->setText(key);
    registerBtn_->setTitle("完成");
  }

  auto self = std::static_pointer_cast<RegisterViewController>(sharedViewController());
  for (const auto& field : {phoneText_, checkCodetext_, pswText_, rePswText_}) {
    field->setDelegate(std::weak_ptr<kit::TextFieldDelegate>(self));
  }
  // Tags let scripted runs reach the fields wherever the keyboard has moved the view.
  phoneText_->setTag(101);
  checkCodetext_->setTag(102);
  pswText_->setTag(103);
  rePswText_->setTag(104);
  checkCodeBtn_->setCornerRadius(4);
  registerBtn_->setCornerRadius(4);
  // Has to exist before the button can be tapped, because getCheckCode starts it without a null
  // check.
  countdown_ = VerificationCountdown::make(checkCodeBtn_);
  AccountViews::onTap(*checkCodeBtn_, *this, [this] { getCheckCode(); });
  AccountViews::onTap(*registerBtn_, *this, [this] { up(); });
}

void RegisterViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Shows the bar on each appearance, whatever state the page before left it in.
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void RegisterViewController::removeKey() {
  for (const auto& field : {phoneText_, checkCodetext_, pswText_, rePswText_}) field->resignFirstResponder();
}

void RegisterViewController::touchesBegan(const kit::TouchList&, const kit::Event&) { removeKey(); }

// The number is copied before the request, so the stored pair names the number that was asked for
// even if the field is edited while waiting.
void RegisterViewController::getCheckCode() {
  const std::string mobile = phoneText_->text();
  if (!MTDLib::isValidPhoneNumber(mobile)) {
    kit::StatusOverlay::showErrorWithStatus("请输入正确的手机号码");
    return;
  }
  view()->endEditing(true);
  const std::string key = keyOf(pageQueryData());
  kit::StatusOverlay::show();
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  // An empty key is sent as kRegisterMode, so the server gets a type in plain registration too.
  LSUserModel::sharedUserModel()->userCheckCodeParams(
      kit::Value{{"mobile", mobile}, {"type", key.empty() ? std::string(kRegisterMode) : key}},
      [weak, mobile](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
                     const std::shared_ptr<kit::HttpRequest>&) {
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        kit::StatusOverlay::dismiss();
        auto self = std::static_pointer_cast<RegisterViewController>(weak.lock());
        if (!self) return;
        const auto code = kit::optionalStringForKey(kit::valueForKey(reply, "allRecord"), "yzm");
        // A reply without a usable code stores nothing and does not start the countdown, so an
        // earlier code stays in place and the button can be tapped again.
        if (!code || code->empty()) {
          kit::StatusOverlay::showErrorWithStatus("验证码获取失败，请稍后再试");
          return;
        }
        // The code and its number are replaced together, since up() accepts one only with the
        // other. A code fetched for one number fails with "验证码输入错误" once the field holds a
        // different one.
        self->verificationCode_ = code;
        self->codeMobile_ = mobile;
        self->countdown_->start();
      });
}

void RegisterViewController::up() {
  // All the conditions are worked out while the list is built, before any message is chosen. Each
  // must therefore stand on its own, which is why verificationCode_ is tested before it is
  // dereferenced. Empty fields come first in the list, then the mismatches.
  if (AccountViews::showFirstFailure({
          {phoneText_->text().empty(), "请输入手机号码"},
          {checkCodetext_->text().empty(), "请输入验证码"},
          {pswText_->text().empty(), "请输入密码"},
          {pswText_->text() != rePswText_->text(), "两次密码输入不一致"},
          // The code proves the number it went to, not whatever the field holds now.
          {!verificationCode_ || *verificationCode_ != checkCodetext_->text() || codeMobile_ != phoneText_->text(),
           "验证码输入错误"},
      }))
    return;
  // The local name hides the method of the same name, so the call needs this->.
  const std::string mode = this->mode();
  if (mode == kResetMode) {
    resetPsw();
  } else if (mode == kBindMode) {
    goBindMobile();
  } else {
    goRegister();
  }
}

void RegisterViewController::resetPsw() {
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  // The new password is not used to log in here: after the success text the user is sent back to
  // the login screen to enter it.
  sendNumberAndPassword(&LSUserModel::PutForgetpwdServiceWithParams, phoneText_->text(), pswText_->text(), "正在修改密码", "修改密码成功，请登录", [weak] {
    auto self = weak.lock();
    if (!self) return;
    AccountFlow::backToLogin(*self);
  });
}

void RegisterViewController::goRegister() {
  // Number and password are copied so that offerLogin works with what was sent, even if the fields
  // have changed by the time of the reply.
  const std::string mobile = phoneText_->text();
  const std::string password = pswText_->text();
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  kit::StatusOverlay::showWithStatus("正在注册");
  LSUserModel::sharedUserModel()->RegisterServiceWithParams(
      kit::Value{{"mobile", mobile}, {"password", password}},
      [weak, mobile, password](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value,
                               const std::shared_ptr<kit::HttpRequest>&) {
        auto self = std::static_pointer_cast<RegisterViewController>(weak.lock());
        if (!error) {
          kit::StatusOverlay::showSuccessWithStatus("注册成功，请登录");
          // Registering does not log anyone in by itself; a second request does that, and the
          // profile page opens when it succeeds.
          if (self) self->login();
          return;
        }
        // A server's refusal carries code 0; anything else lost the reply on its way, and the
        // server may have made the account all the same.
        if (self && error->code != 0) self->unansweredRegistration_ = mobile;
        // Only the server's own "already registered" answer leads to the login offer. Other
        // refusals and lost replies fall through to the error text below.
        if (self && error->code == 0 && error->domain == kRegisteredText) {
          self->offerLogin(mobile, password);
          return;
        }
        kit::StatusOverlay::showErrorWithStatus(error->domain);
      });
}

// Say the first attempt loses its reply, so unansweredRegistration_ holds the number, and a second
// attempt is told the number is registered. The two numbers match, and a login then leads to the
// profile page. Without a match the account counts as an older one and the flow closes.
void RegisterViewController::offerLogin(const std::string& mobile, const std::string& password) {
  kit::StatusOverlay::dismiss();
  // A registration of this number whose reply was lost most likely made this very account: once
  // logged in, the person goes on as after a registration, to the profile.
  const bool ownNewAccount = unansweredRegistration_ == mobile;
  // Held in a member so the alert outlives this call. It has no delegate, as the choice arrives
  // through the callback given to show.
  registeredAlert_ = std::make_shared<kit::AlertView>("", std::string(kRegisteredText) + "，用刚输入的密码登录？",
                                                      std::weak_ptr<kit::AlertViewDelegate>(), "取消",
                                                      std::vector<std::string>{kLoginTitle});
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  registeredAlert_->show([weak, mobile, password, ownNewAccount](int buttonIndex) {
    auto self = std::static_pointer_cast<RegisterViewController>(weak.lock());
    // Index 1 is the login button; any other choice leaves the form as it is.
    if (!self || buttonIndex != 1) return;
    AccountFlow::logIn(mobile, password, [weak, ownNewAccount] {
      auto screen = weak.lock();
      if (!screen) return;
      if (ownNewAccount) {
        AccountFlow::showNext(*screen, "ResetUserInfoViewController", std::nullopt);
      } else {
        AccountFlow::closeFlow(*screen);
      }
    });
  });
}

// Takes the number and password from the fields as they are now, so it is called straight from the
// success of goRegister.
void RegisterViewController::login() {
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  AccountFlow::logIn(phoneText_->text(), pswText_->text(), [weak] {
    if (auto self = weak.lock()) AccountFlow::showNext(*self, "ResetUserInfoViewController", std::nullopt);
  });
}

void RegisterViewController::goBindMobile() {
  view()->endEditing(true);
  const std::string mobile = phoneText_->text();
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  AccountReply::request(
      "/user/updateBindMobilePwd",
      kit::Value{{"id", kit::UserDefaults::standard().stringForKey("userid").value_or("")},
                 {"bingmobile", mobile},
                 {"password", pswText_->text()}},
      [weak, mobile](const kit::Value&) {
        kit::StatusOverlay::showSuccessWithStatus("绑定手机号成功");
        // Needs no screen, so the bound number is remembered even if the user has already left.
        AccountFlow::rememberMobile(mobile);
        // Leaves the success text up for a second before the flow closes. The screen may go away
        // within that second, so it is checked again when the time comes.
        kit::DispatchQueue::main()->after(std::chrono::seconds(1), [weak] {
          if (auto self = weak.lock()) AccountFlow::closeFlow(*self);
        });
      });
}

void RegisterViewController::backAction(kit::Responder*) {
  // Comes before leaving, so that pending requests are cancelled while the screen still exists.
  cancelAllrequest();
  AccountFlow::goBack(*this);
}

void RegisterViewController::rightAction(kit::Responder*) {
  // Skipping logs the user in, so it is limited to binding with the button visible; in the other
  // modes the action does nothing.
  if (mode() != kBindMode || rightBtn()->isHidden()) return;
  auto& defaults = kit::UserDefaults::standard();
  defaults.setBool("isLogin", true);
  defaults.synchronize();
  auto model = LSUserModel::sharedUserModel();
  // Fills the model in memory from the stored id and password to match the stored flag set above.
  // Other pages read both, for example the profile page, which checks "isLogin" and hasLogin
  // separately.
  model->setUserId(defaults.stringForKey("userid").value_or(""));
  model->setUserPsw(defaults.stringForKey("userPSW").value_or(""));
  model->setHasLogin(true);
  AccountFlow::closeFlow(*this);
  // Posted last, so observers already find the stored flag and the model in the logged-in state.
  kit::NotificationCenter::defaultCenter().post(kUserLoginNotification);
}

// The lower the field and the shorter the screen, the larger the shift: at 960 pixels the repeated
// password passes -80 and the password -40, at 1136 only the repeated password moves, by -50. The
// phone and code fields sit high enough to bring the form back down.
void RegisterViewController::textFieldDidBeginEditing(kit::TextField& field) {
  const long height = pixelHeight();
  if (&field == rePswText_.get()) {
    if (height == 960) animateup(-80);
    if (height == 1136) animateup(-50);
  } else if (&field == pswText_.get()) {
    if (height == 960) animateup(-40);
  } else {
    animatedown();
  }
}

// Runs for whichever field loses the focus, so closing the keyboard through removeKey or
// endEditing also returns the form to its place.
void RegisterViewController::textFieldDidEndEditing(kit::TextField&) { animatedown(); }
