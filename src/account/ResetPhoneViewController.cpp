/*
 * Builds the form for a new phone number and runs its two steps. A tap on the code button sends
 * the number to the server and keeps the code from the reply together with that number. A tap on
 * the submit button compares both with what the fields hold now, then sends the number with the
 * stored user id. The page query's "key" serves as the title and as the kind of code asked for.
 * Replies reach the screen through weak pointers, so it may be closed while a request is under
 * way.
 */
#include "account/ResetPhoneViewController.h"

#include <chrono>

#include "account/AccountFlow.h"
#include "account/AccountReply.h"
#include "account/AccountViews.h"
#include "account/VerificationCountdown.h"
#include "core/LSUserModel.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Font.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TextField.h"
#include "ui/categories/NSString+MTDLib.h"

ResetPhoneViewController::~ResetPhoneViewController() {
  // The countdown exists only once the view has loaded, so a screen dropped before that has
  // nothing to stop.
  if (countdown_) countdown_->stop();
}

void ResetPhoneViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // A missing query and a query without "key" both end as an empty string, which leaves the title
  // blank.
  const std::string key =
      pageQueryData() ? kit::optionalStringForKey(*pageQueryData(), "key").value_or("") : std::string();
  navTitleLabel()->setText(key);
  auto content = view();
  content->setBackgroundColor(kit::Color::fromRGBA8(245, 245, 245));
  const double width = content->bounds().width();
  phoneText_ = AccountViews::addField(*content, kit::Rect(20, 30, width - 40, 44), "请输入新手机号码", false);
  phoneText_->setKeyboardType(kit::KeyboardType::PhonePad);
  codeText_ = AccountViews::addField(*content, kit::Rect(20, 84, width - 150, 44), "请输入验证码", false);
  codeText_->setKeyboardType(kit::KeyboardType::NumberPad);
  getCheckCodeBtn_ = AccountViews::addMainButton(*content, kit::Rect(width - 120, 88, 100, 36),
                                                 VerificationCountdown::kIdleTitle);
  getCheckCodeBtn_->titleLabel()->setFont(kit::Font::systemFont(13));
  upBtn_ = AccountViews::addMainButton(*content, kit::Rect(20, 160, width - 40, 44), kSubmitTitle);
  upBtn_->setCornerRadius(5);
  phoneText_->setTag(401);
  codeText_->setTag(402);
  // The countdown is handed the code button, so it can only be made after the button.
  countdown_ = VerificationCountdown::make(getCheckCodeBtn_);
  AccountViews::onTap(*getCheckCodeBtn_, *this, [this] { getCheckCodeClick(); });
  AccountViews::onTap(*upBtn_, *this, [this] { up(); });
}

void ResetPhoneViewController::removeKey() {
  phoneText_->resignFirstResponder();
  codeText_->resignFirstResponder();
}

void ResetPhoneViewController::touchesBegan(const kit::TouchList&, const kit::Event&) { removeKey(); }

void ResetPhoneViewController::getCheckCodeClick() {
  const std::string mobile = phoneText_->text();
  // The number is checked before the countdown starts, so a mistyped one costs neither a wait nor
  // a request.
  if (!MTDLib::isValidPhoneNumber(mobile)) {
    kit::StatusOverlay::showErrorWithStatus("请输入正确的手机号码");
    return;
  }
  const std::string key =
      pageQueryData() ? kit::optionalStringForKey(*pageQueryData(), "key").value_or("") : std::string();
  countdown_->start();
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  // The "type" is the same text as the title; only an empty key is replaced, by "手机号注册".
  LSUserModel::sharedUserModel()->userCheckCodeParams(
      kit::Value{{"mobile", mobile}, {"type", key.empty() ? "手机号注册" : key}},
      [weak, mobile](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
                     const std::shared_ptr<kit::HttpRequest>&) {
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        kit::StatusOverlay::dismiss();
        auto self = std::static_pointer_cast<ResetPhoneViewController>(weak.lock());
        const auto code = kit::optionalStringForKey(kit::valueForKey(reply, "allRecord"), "yzm");
        // Without a code in the reply nothing is stored, and an earlier code stays paired with its
        // own number.
        if (!self || !code) return;
        // Both are set together, and the number is the one captured at the tap: if the field is
        // edited while the reply is on its way, the code still belongs to the number it was asked
        // for.
        self->verificationCode_ = code;
        self->codeMobile_ = mobile;
        kit::Log::line("yanzhengma = " + *code);
      });
}

void ResetPhoneViewController::up() {
  // The conditions are all worked out before the call, even with empty fields, so the last one has
  // to test verificationCode_ itself before reading it.
  if (AccountViews::showFirstFailure({
          {phoneText_->text().empty(), "请输入手机号码"},
          {codeText_->text().empty(), "请输入手机验证码"},
          // The code proves the number it went to, not whatever the field holds now.
          {!verificationCode_ || *verificationCode_ != codeText_->text() || codeMobile_ != phoneText_->text(),
           "请输入正确的手机验证码"},
      }))
    return;
  // This copy is both sent and remembered, so editing the field during the request cannot make the
  // two differ.
  const std::string mobile = phoneText_->text();
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  AccountReply::request(
      "/user/updateMobile",
      kit::Value{{"id", kit::UserDefaults::standard().stringForKey("userid").value_or("")}, {"mobile", mobile}},
      [weak, mobile](const kit::Value&) {
        kit::StatusOverlay::showSuccessWithStatus("修改手机号成功");
        AccountFlow::rememberMobile(mobile);
        // The pop waits a second after the success message. The weak pointer lets the screen go in
        // the meantime, and then nothing is popped.
        kit::DispatchQueue::main()->after(std::chrono::seconds(1), [weak] {
          auto self = weak.lock();
          if (!self) return;
          if (auto navigation = self->navigationController()) navigation->popViewControllerAnimated(true);
        });
      });
}
