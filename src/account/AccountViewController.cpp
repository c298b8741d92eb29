/*
 * Shows which phone number and which of four platforms an account is bound to, and lets the person
 * change them. The stored profile is what the rows are drawn from: viewDidLoad builds the views
 * once and asks the server for the number, and each appearance redraws from the profile. A tap on
 * a platform button leads either through the platform's own login to a bind request, or through a
 * confirmation to an unbind request. Once the server accepts, the completion updates the stored
 * profile and then redraws from it, if the screen still exists.
 */
#include "account/AccountViewController.h"

#include "account/AccountReply.h"
#include "account/AccountViews.h"
#include "core/LSUserModel.h"
#include "core/UserInfoUtil.h"
#include "core/WJUtility.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/services/SocialService.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "ui/alert/UIViewController+alertView.h"
#include "ui/categories/NSString+MTDLib.h"

namespace {

// A platform's position here is its index everywhere: the button tag is kFirstPlatformTag plus the
// index, flagOf and setFlag switch on it, and `type`, which goes to the server, is the index plus
// 1. The completions turn `type` back into an index, so a reordered or inserted entry must keep
// all of these in step.
const struct {
  const char* name;
  kit::SocialPlatform platform;
  const char* type;
  const char* icon;
} kBindablePlatforms[] = {
    {"微信", kit::SocialPlatform::WechatSession, "1", "微信"},
    {"QQ", kit::SocialPlatform::QQ, "2", "qq"},
    {"新浪微博", kit::SocialPlatform::Sina, "3", "新浪微博"},
    {"豆瓣", kit::SocialPlatform::Douban, "4", "豆瓣"},
};

// `index` is a position in kBindablePlatforms; callers keep it within 0 to 3, since the default
// case takes every other value as the last platform. An absent flag comes back as empty text.
std::string flagOf(const UserInfoModel& info, int index) {
  switch (index) {
    case 0:
      return info.isBindWeiXin().value_or("");
    case 1:
      return info.isBindQQ().value_or("");
    case 2:
      return info.isBindXinLang().value_or("");
    default:
      return info.isBindDouBan().value_or("");
  }
}

// The cases must match flagOf, or a new binding would be saved under one platform and read back
// from another.
void setFlag(UserInfoModel& info, int index, std::string value) {
  switch (index) {
    case 0:
      info.setIsBindWeiXin(std::move(value));
      break;
    case 1:
      info.setIsBindQQ(std::move(value));
      break;
    case 2:
      info.setIsBindXinLang(std::move(value));
      break;
    default:
      info.setIsBindDouBan(std::move(value));
      break;
  }
}

// Between the phone rows and the platform rows.
constexpr double kSectionGap = 15;

bool isBound(const std::string& flag) { return kit::intValue(std::string_view(flag)) == 1; }

}  // namespace

std::string AccountViewController::maskedMobile(const std::string& mobile) {
  // Keeps the first three characters and those from the eighth on: "13800001234" becomes
  // "138****1234". Shorter texts are returned whole, because substr(7) throws when fewer than
  // seven characters are there.
  if (mobile.size() < 7) return mobile;
  return mobile.substr(0, 3) + "****" + mobile.substr(7);
}

// Keeps an account from losing its last binding. Type "4" may always go, and so may any type while
// a phone number is bound; otherwise another of the first three platforms has to be bound.
// Example: with no number, type "1" and the flags "1", "0", "0", the result is false; with the
// `qq` flag at "1" it is true.
bool AccountViewController::mayUnbind(const std::string& type, const std::string& mobile, const std::string& weixin,
                                      const std::string& qq, const std::string& sina) {
  if (type == "4" || !mobile.empty()) return true;
  const auto bound = [](const std::string& flag) { return kit::intValue(std::string_view(flag)) != 0; };
  if (type == "1") return bound(qq) || bound(sina);
  if (type == "2") return bound(weixin) || bound(sina);
  if (type == "3") return bound(weixin) || bound(qq);
  return false;
}

std::shared_ptr<kit::Button> AccountViewController::platformButton(int tag) const {
  const int index = tag - kFirstPlatformTag;
  // A tag outside the four platform buttons gives null instead of reading past the array.
  if (index < 0 || index > 3) return nullptr;
  return buttons_[index];
}

void AccountViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText("账号安全");
  auto content = view();
  content->setBackgroundColor(kit::Color::fromRGBA8(245, 245, 245));
  const double width = content->bounds().width();
  const auto utility = WJUtility::sharedInstance();
  const double sx = utility->autoSizeScaleX();
  const double sy = utility->autoSizeScaleY();
  // Right-aligned with a margin of 20 and centred in a row 50 high. With both scales at 1 and a
  // width of 375, that is x 300, y 15.5, 55 by 19.
  const kit::Rect buttonFrame(width - 55 * sx - 20, (50 - 19 * sy) / 2, 55 * sx, 19 * sy);

  const auto addRow = [&](double y) {
    auto row = std::make_shared<kit::View>(kit::Rect(0, y, width, 50));
    row->setBackgroundColor(kit::Color::white());
    content->addSubview(row);
    return row;
  };
  auto phoneRow = addRow(15);
  phoneLabel_ = AccountViews::addLabel(*phoneRow, kit::Rect(20, 0, width - 120, 50), "未绑定", 15);
  btn1_ = std::make_shared<kit::Button>(buttonFrame, kit::ButtonType::Custom);
  btn1_->titleLabel()->setFont(kit::Font::systemFont(12));
  btn1_->setTag(999);
  phoneRow->addSubview(btn1_);
  AccountViews::onTap(*btn1_, *this, [this] { changePhone(); });
  // The first row ends at 15 + 50 = 65, so starting at 66 leaves one point of the grey background
  // as a separator.
  auto passwordRow = addRow(66);
  passwordBtn_ = AccountViews::addTextButton(*passwordRow, kit::Rect(0, 0, width, 50), kPasswordTitle);
  AccountViews::onTap(*passwordBtn_, *this, [] {
    WJUtility::sharedInstance()->pushControllerWithIdentifier("ResetPSWViewController", std::nullopt);
  });

  for (int i = 0; i < 4; ++i) {
    // The platform rows have no position yet; getUserInfo places them, because it depends on
    // whether the password row is shown.
    auto row = addRow(0);
    platformRows_[i] = row;
    icons_[i] = std::make_shared<kit::ImageView>(kit::Rect(20, (50 - 30 * sx) / 2, 30 * sx, 30 * sx));
    row->addSubview(icons_[i]);
    AccountViews::addLabel(*row, kit::Rect(65, 0, 150, 50), kBindablePlatforms[i].name, 15);
    buttons_[i] = std::make_shared<kit::Button>(buttonFrame, kit::ButtonType::Custom);
    buttons_[i]->setTag(kFirstPlatformTag + i);
    buttons_[i]->titleLabel()->setFont(kit::Font::systemFont(12));
    row->addSubview(buttons_[i]);
    const int tag = kFirstPlatformTag + i;
    AccountViews::onTap(*buttons_[i], *this, [this, tag] { bindThirdAction(tag); });
  }
  loadUserInfo();
}

// Redrawing on each appearance picks up a profile that another screen changed while this one was
// covered.
void AccountViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  getUserInfo();
}

void AccountViewController::loadUserInfo() {
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  // The reply touches only the phone label. The stored profile, the button and the row positions
  // stay as getUserInfo left them.
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      "/user/getTMuser", kit::Value{{"id", kit::UserDefaults::standard().stringForKey("userid").value_or("")}},
      [weak](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
             const std::shared_ptr<kit::HttpRequest>&) {
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        auto self = std::static_pointer_cast<AccountViewController>(weak.lock());
        const kit::Value* record = AccountReply::firstRecord(reply);
        // Without a record the row stays as the stored profile set it.
        if (!self || !record) return;
        const std::string mobile = kit::optionalStringForKey(*record, "mobile").value_or("");
        if (mobile.empty()) {
          self->phoneLabel_->setText("未绑定");
        } else if (MTDLib::isValidPhoneNumber(mobile)) {
          self->phoneLabel_->setText("已绑定 " + maskedMobile(mobile));
        }
      });
}

// Draws every row from the stored profile without a request. It uses the views that viewDidLoad
// creates, so it must not run before that.
void AccountViewController::getUserInfo() {
  const UserInfoModel info = UserInfoUtil::getUserInfo();
  const std::string mobile = info.mobile().value_or("");
  if (mobile.empty()) {
    phoneLabel_->setText("未绑定");
    btn1_->setBackgroundImage(kit::NamedImage::named("绑定"));
    btn1_->setTitle("绑定");
  } else if (MTDLib::isValidPhoneNumber(mobile)) {
    phoneLabel_->setText("已绑定 " + maskedMobile(mobile));
    btn1_->setBackgroundImage(kit::NamedImage::named("修改-解绑"));
    btn1_->setTitle("修改");
  }
  for (int i = 0; i < 4; ++i) {
    const bool bound = isBound(flagOf(info, i));
    // A bound platform uses the icon's "-pre" variant: "qq" turns into "qq-pre".
    icons_[i]->setImage(kit::NamedImage::named(std::string(kBindablePlatforms[i].icon) + (bound ? "-pre" : "")));
    buttons_[i]->setBackgroundImage(kit::NamedImage::named(bound ? "修改-解绑" : "绑定"));
    buttons_[i]->setTitle(bound ? "解绑" : "绑定");
  }
  // Without a number there is no password to change: the platform rows close up under the phone
  // row instead of leaving the hidden row's gap.
  auto passwordRow = passwordBtn_->superview();
  passwordRow->setHidden(mobile.empty());
  // With the password row shown (66 to 116), `top` is 131 and the rows start at 131, 182, 233 and
  // 284. With it hidden, the phone row's end at 65 gives 80, 131, 182 and 233.
  const double top = (passwordRow->isHidden() ? btn1_->superview() : passwordRow)->frame().maxY() + kSectionGap;
  for (int i = 0; i < 4; ++i) {
    kit::Rect frame = platformRows_[i]->frame();
    frame.origin.y = top + (frame.height() + 1) * i;
    platformRows_[i]->setFrame(frame);
  }
}

void AccountViewController::changePhone() {
  // The label's text decides which screen opens, so the wording "未绑定" must stay the same here and
  // wherever the label is set.
  if (phoneLabel_->text() == "未绑定") {
    WJUtility::sharedInstance()->pushControllerWithIdentifier("RegisterViewController", kit::Value{{"key", "绑定手机号"}});
  } else {
    WJUtility::sharedInstance()->pushControllerWithIdentifier("ResetPhoneViewController", kit::Value{{"key", "修改手机号"}});
  }
}

void AccountViewController::bindThirdAction(int tag) {
  const int index = tag - kFirstPlatformTag;
  if (index < 0 || index > 3) return;
  const UserInfoModel info = UserInfoUtil::getUserInfo();
  // The stored profile, read at the moment of the tap, decides between binding and unbinding, not
  // the button's title.
  if (isBound(flagOf(info, index))) {
    // The alert reports only which of its buttons was pressed, so the platform is kept here until
    // the answer comes.
    unbinding_ = index;
    showAlertView();
    return;
  }
  const std::string uid = info.userId().value_or("");
  const std::string type = kBindablePlatforms[index].type;
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  kit::SocialService::shared()->login(
      kBindablePlatforms[index].platform,
      [weak, uid, type](const kit::SocialResponse& response, const std::optional<kit::SocialAccount>& account) {
        // A failed or abandoned platform login ends here without a message, and nothing is sent.
        if (!response.succeeded() || !account) return;
        kit::Log::line("username is " + account->userName + ", uid is " + account->openId + ", token is *** url is " +
                       account->iconURL);
        auto self = std::static_pointer_cast<AccountViewController>(weak.lock());
        if (!self) return;
        self->requestBindThird(kit::Value{{"open_id", account->openId},
                                          {"access_token", account->accessToken},
                                          {"oauth_name", account->userName},
                                          {"oauth_iconurl", account->iconURL},
                                          {"type", type},
                                          {"uid", uid}},
                               type);
      });
}

// Sends the platform account to the server and, once it is accepted, marks the platform as bound
// in the stored profile. `type` travels along so the completion knows which flag to set.
void AccountViewController::requestBindThird(const kit::Value& params, const std::string& type) {
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      "/user/thirdLogin", params,
      [weak, type](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
                   const std::shared_ptr<kit::HttpRequest>&) {
        kit::StatusOverlay::dismiss();
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        auto self = std::static_pointer_cast<AccountViewController>(weak.lock());
        // The server answers "2" when the platform account belongs to another user.
        if (reply.is_object() && kit::intValue(kit::valueForKey(reply, "code")) == 2) {
          if (self) self->showToast("此账号已与其他账号绑定绑定！");
          return;
        }
        if (!AccountReply::accepted(reply)) {
          kit::StatusOverlay::showErrorWithStatus(AccountReply::refusal(reply));
          return;
        }
        kit::StatusOverlay::showSuccessWithStatus("绑定成功");
        // The profile is read afresh here, so changes stored while the request was out are not
        // overwritten. It is saved even when the screen is gone; only the redraw needs the screen.
        UserInfoModel info = UserInfoUtil::getUserInfo();
        // Type "2" gives index 1, the QQ flag.
        setFlag(info, std::stoi(type) - 1, "1");
        UserInfoUtil::updateUserInfo(info);
        if (self) self->getUserInfo();
      });
}

// The alert gets this screen as a weak delegate, so a pending alert does not keep the screen
// alive; the answer arrives in clickedButtonAtIndex.
void AccountViewController::showAlertView() {
  alert_ = std::make_shared<kit::AlertView>(
      "", "确定要解除绑定么？",
      std::weak_ptr<kit::AlertViewDelegate>(std::static_pointer_cast<AccountViewController>(sharedViewController())),
      "取消", std::vector<std::string>{"确定"});
  alert_->show();
}

void AccountViewController::clickedButtonAtIndex(kit::AlertView&, int buttonIndex) {
  const auto index = unbinding_;
  // Cleared whatever the answer, so a cancelled choice cannot be carried into a later alert. Index
  // 1 is "确定".
  unbinding_.reset();
  if (buttonIndex == 1 && index) requestUnBindThird(kBindablePlatforms[*index].type);
}

void AccountViewController::showToast(const std::string& text) {
  const kit::Point centre = view()->center();
  // A box of 200 by 100 around the view's centre: half of each size is taken off to get its
  // origin.
  alertView::showAlertNoButtnWithBackgroundColor(*this, kit::Color::gray(), text,
                                                 kit::Rect(centre.x - 100, centre.y - 50, 200, 100));
}

void AccountViewController::requestUnBindThird(const std::string& type) {
  const UserInfoModel info = UserInfoUtil::getUserInfo();
  // Checked against the stored profile before anything is sent, so a refused unbinding costs no
  // request and changes nothing.
  if (!mayUnbind(type, info.mobile().value_or(""), info.isBindWeiXin().value_or(""), info.isBindQQ().value_or(""),
                 info.isBindXinLang().value_or(""))) {
    showToast("不能解绑唯一账号！");
    return;
  }
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      "/user/unbundlingThird", kit::Value{{"uid", info.userId().value_or("")}, {"type", type}},
      [weak, type](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
                   const std::shared_ptr<kit::HttpRequest>&) {
        kit::StatusOverlay::dismiss();
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        // Only a parsed success unbinds: anything else leaves the profile as it is.
        if (!AccountReply::accepted(reply)) {
          kit::StatusOverlay::showErrorWithStatus(AccountReply::refusal(reply));
          return;
        }
        kit::StatusOverlay::showSuccessWithStatus("解绑成功");
        UserInfoModel info = UserInfoUtil::getUserInfo();
        // The flag is set to "0", which isBound reads as not bound, so the redraw offers "绑定"
        // again. Type "3" gives index 2, the 新浪微博 flag.
        setFlag(info, std::stoi(type) - 1, "0");
        UserInfoUtil::updateUserInfo(info);
        if (auto self = std::static_pointer_cast<AccountViewController>(weak.lock())) self->getUserInfo();
      });
}
