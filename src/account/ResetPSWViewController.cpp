#include "account/ResetPSWViewController.h"

#include <algorithm>
#include <chrono>

#include "account/AccountReply.h"
#include "account/AccountViews.h"
#include "core/LSUserModel.h"
#include "core/UserInfoUtil.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TextField.h"
#include "ui/categories/UIColor+Help.h"

const std::shared_ptr<kit::View>& ResetPSWViewController::view_msg() {
  if (viewMsg_) return viewMsg_;
  const auto utility = WJUtility::sharedInstance();
  const double sx = utility->autoSizeScaleX();
  const double sy = utility->autoSizeScaleY();
  viewMsg_ = std::make_shared<kit::View>(kit::Rect(56, 315, 266 * sx, 101 * sy));
  viewMsg_->setBackgroundColor(Help::colorWithHexString("cccccc"));
  viewMsg_->setCornerRadius(5);
  viewMsg_->setClipsToBounds(true);
  auto icon = std::make_shared<kit::ImageView>(kit::Rect((266 * sx - 24 * sx) / 2, 12.5, 24 * sx, 24 * sx));
  icon->setImage(kit::NamedImage::named("注意提示"));
  viewMsg_->addSubview(icon);
  auto label = std::make_shared<kit::Label>(kit::Rect(27, 24 * sx + 12.5 + 15, 266 * sx - 54, 30));
  label->setText("再次输入密码同上次输入密码不一致\n请重新输入");
  label->setTextAlignment(kit::TextAlignment::Center);
  label->setNumberOfLines(0);
  label->setFont(kit::Font::systemFont(12));
  label->setTextColor(Help::colorWithHexString("ffffff"));
  viewMsg_->addSubview(label);
  return viewMsg_;
}

void ResetPSWViewController::placeMismatchPanel() {
  // The panel's place is one on the whole window, not below the bar where this screen's view
  // begins; with the keyboard up (the member has just typed the repeat) it rises above the keys,
  // or the only answer to "确认修改" would be out of sight.
  constexpr double kWindowX = 56, kWindowY = 315, kAboveKeys = 10;
  auto panel = view_msg();
  kit::Rect frame(kWindowX, kWindowY, panel->frame().width(), panel->frame().height());
  const kit::Keyboard& keyboard = kit::Keyboard::shared();
  if (keyboard.isVisible()) {
    frame.origin.y = std::min(frame.y(), keyboard.frame().y() - frame.height() - kAboveKeys);
  }
  panel->setFrame(view()->convertRectFrom(frame, nullptr));
}

void ResetPSWViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText("更改密码");
  auto content = view();
  content->setBackgroundColor(kit::Color::fromRGBA8(245, 245, 245));
  const double width = content->bounds().width();
  text1_ = AccountViews::addField(*content, kit::Rect(20, 30, width - 40, 44), "请输入原密码", true);
  text2_ = AccountViews::addField(*content, kit::Rect(20, 84, width - 40, 44), "请输入新密码", true);
  text3_ = AccountViews::addField(*content, kit::Rect(20, 138, width - 40, 44), "请再次输入新密码", true);
  text1_->setTag(301);
  text2_->setTag(302);
  text3_->setTag(303);
  upBtn_ = AccountViews::addMainButton(*content, kit::Rect(20, 210, width - 40, 44), kSubmitTitle);
  upBtn_->setCornerRadius(5);
  view_msg()->setHidden(true);
  content->addSubview(view_msg());
  AccountViews::onTap(*upBtn_, *this, [this] { upBtnClick(); });
}

void ResetPSWViewController::removeKey() {
  for (const auto& field : {text1_, text2_, text3_}) field->resignFirstResponder();
}

void ResetPSWViewController::touchesBegan(const kit::TouchList&, const kit::Event&) { removeKey(); }

void ResetPSWViewController::upBtnClick() {
  // The change is for the member on screen, by the number bound to their profile: the device's
  // last phone login may be someone else's account, after a login through a platform.
  const std::string mobile = UserInfoUtil::getUserInfo().mobile().value_or("");
  if (mobile.empty()) {
    kit::StatusOverlay::showErrorWithStatus(kBindFirstText);
    return;
  }
  if (text1_->text().empty()) {
    kit::StatusOverlay::showErrorWithStatus(kWrongOldText);
    return;
  }
  // Only the server knows the member's password: a login with the old one proves it before
  // anything is changed.
  std::weak_ptr<ResetPSWViewController> weak = std::static_pointer_cast<ResetPSWViewController>(sharedViewController());
  LSUserModel::sharedModel()->GetOrvelDataMethod(
      "/user/login", kit::Value{{"mobile", mobile}, {"password", text1_->text()}},
      [weak, mobile](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
                     const std::shared_ptr<kit::HttpRequest>&) {
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        if (!AccountReply::accepted(reply)) {
          // Only a wrong password is the member's mistake; a number held after too many tries
          // (or any other refusal) is told in the server's words, or the member would doubt the
          // right password.
          const std::string refusal = AccountReply::refusal(reply);
          kit::StatusOverlay::showErrorWithStatus(refusal == kServerWrongPasswordText ? kWrongOldText : refusal);
          return;
        }
        if (auto self = weak.lock()) self->sendNewPassword(mobile);
      });
}

void ResetPSWViewController::sendNewPassword(const std::string& mobile) {
  if (text2_->text().empty()) {
    kit::StatusOverlay::showErrorWithStatus("新密码不能为空！");
    return;
  }
  if (text2_->text() != text3_->text()) {
    placeMismatchPanel();
    view_msg()->setHidden(false);
    std::weak_ptr<kit::View> panel = view_msg();
    kit::DispatchQueue::main()->after(std::chrono::milliseconds(1500), [panel] {
      if (auto view = panel.lock()) view->setHidden(true);
    });
    return;
  }
  const std::string password = text2_->text();
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  LSUserModel::sharedModel()->GetOrvelDataMethod(
      "/user/forgetPw", kit::Value{{"mobile", mobile}, {"password", password}},
      [weak, mobile, password](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&,
                               kit::Value reply, const std::shared_ptr<kit::HttpRequest>&) {
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        if (!AccountReply::accepted(reply)) {
          kit::StatusOverlay::showErrorWithStatus(AccountReply::refusal(reply));
          return;
        }
        // The stored phone login keeps working only when it is this number's.
        auto& defaults = kit::UserDefaults::standard();
        if (defaults.stringForKey("userMobile").value_or("") == mobile) {
          defaults.setString("userPSW", password);
          defaults.synchronize();
        }
        // The screen underneath clears the overlay as it appears: the news comes after the pop.
        if (auto self = weak.lock()) {
          if (auto navigation = self->navigationController()) navigation->popViewControllerAnimated(true);
        }
        kit::StatusOverlay::showSuccessWithStatus("修改成功!");
      });
}
