/*
 * Builds the profile page once in viewDidLoad, with the logged-in and logged-out views together in
 * one header, and showLoggedIn decides which set is seen. Each appearance fills the page twice
 * when someone is logged in: at once from the stored profile, then from the replies to getUserInfo
 * and sign. An edit of nickname, sex or birthday goes through sendProfileEdit, which changes the
 * stored profile only after the server accepts and then redraws from it. Replies hold the
 * controller weakly and check that it still exists before touching a view. avatarChanges_ links
 * changePhoto with getUserInfo, so that a late reply cannot bring back the previous avatar.
 */
#include "account/MineViewController.h"

#include "account/AccountFlow.h"
#include "account/AccountPhotoSheet.h"
#include "account/AccountReply.h"
#include "account/AccountViews.h"
#include "core/LSUserModel.h"
#include "core/UserInfoUtil.h"
#include "core/WJUtility.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "ui/base/WaitingOverlay.h"
#include "kit/ui/WebImage.h"
#include "ui/alert/UIViewController+alertView.h"
#include "ui/categories/UIColor+Help.h"
#include "ui/sheets/ChooseBirtherdayView.h"

namespace {

constexpr const char* kPlaceholder = "填写个人信息-默认头像";
// The leading spaces belong to the titles: a row's tap hands the whole string to fuctions, which
// compares it with these entries. The sign-in row has to stay last, because viewDidLoad places the
// dot beside the last row it builds.
constexpr const char* kRows[] = {"   账号安全", "   我的积分", "   我的订单", "   我的地址", "   签到"};
// Runs parallel to kRows, so an entry added or moved in one array needs the same change in the
// other. nullptr marks the row that signs in on the spot and opens no page.
constexpr const char* kRowScenes[] = {"AccountViewController", "MyIntegrationViewController", "MyOrderViewController",
                                      "MyRecAddViewCtroller", nullptr};

// Read afresh at each call, so a reply can compare the user it was asked for with the one stored
// now. A missing entry gives an empty string.
std::string userId() { return kit::UserDefaults::standard().stringForKey("userid").value_or(""); }

// The stored sex is a number in text form: "1" is female, and a missing value or another number
// counts as male. sexChosen writes the same coding.
bool isFemale(const std::optional<std::string>& sex) { return sex && kit::intValue(std::string_view(*sex)) == 1; }

// The age is worked out from the birthday each time it is shown, since only the birthday is
// stored. A missing birthday is passed on as an empty string.
std::string ageText(const std::optional<std::string>& birthday) {
  return std::to_string(AccountFlow::ageOfBirthday(birthday.value_or(""))) + "岁";
}

}  // namespace

void MineViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto content = view();
  content->setBackgroundColor(kit::Color::fromRGBA8(245, 245, 245));
  const double width = content->bounds().width();
  navTitleLabel()->setText("个人中心");
  rightBtn()->setImage(kit::NamedImage::named("个人中心-设置"));
  rightBtn()->setHidden(false);
  rightBtn()->setTag(kSettingsTag);

  auto header = std::make_shared<kit::View>(kit::Rect(0, 0, width, 150));
  header->setBackgroundColor(kit::Color::white());
  content->addSubview(header);
  userImage_ = std::make_shared<kit::ImageView>(kit::Rect(20, 25, 90, 90));
  // Half of the 90-point side, which together with the clipping turns the square picture into a
  // circle.
  userImage_->setCornerRadius(45);
  userImage_->setClipsToBounds(true);
  header->addSubview(userImage_);
  // Has the same frame as the avatar and is added after it, so it lies on top and takes the taps
  // meant for the picture.
  cameraBtn_ = std::make_shared<kit::Button>(kit::Rect(20, 25, 90, 90), kit::ButtonType::Custom);
  header->addSubview(cameraBtn_);
  nickName_ = std::make_shared<kit::TextField>(kit::Rect(125, 25, 170, 30));
  nickName_->setFont(kit::Font::systemFont(17));
  nickName_->setReturnKeyType(kit::ReturnKeyType::Done);
  nickName_->setTag(kNickTag);
  header->addSubview(nickName_);
  nickEditImg_ = std::make_shared<kit::ImageView>(kit::Rect(300, 32, 16, 16));
  // The pencil the composer marks its editable texts with: the nickname is edited in place too.
  nickEditImg_->setImage(kit::NamedImage::named("ypEdit"));
  header->addSubview(nickEditImg_);
  sexImage_ = std::make_shared<kit::ImageView>(kit::Rect(125, 65, 20, 20));
  header->addSubview(sexImage_);
  sexLabel_ = AccountViews::addLabel(*header, kit::Rect(150, 62, 40, 26), "男", 15);
  // Covers x from 120 to 195, which takes in both the icon (125 to 145) and the label (150 to
  // 190), so a tap on either opens the sex sheet.
  sexBtn_ = std::make_shared<kit::Button>(kit::Rect(120, 60, 75, 30), kit::ButtonType::Custom);
  sexBtn_->setTag(kSexTag);
  header->addSubview(sexBtn_);
  ageLabel_ = AccountViews::addLabel(*header, kit::Rect(205, 62, 70, 26), "1岁", 15);
  ageBtn_ = std::make_shared<kit::Button>(kit::Rect(200, 60, 75, 30), kit::ButtonType::Custom);
  header->addSubview(ageBtn_);
  integralLabel_ = AccountViews::addLabel(*header, kit::Rect(125, 95, 200, 24), "", 14);
  lineView_ = std::make_shared<kit::View>(kit::Rect(0, 149, width, 1));
  lineView_->setBackgroundColor(kit::Color::fromRGBA8(221, 221, 221));
  header->addSubview(lineView_);
  // The two login buttons share the header area with the nickname, sex and age views. They overlap
  // by design of the frames, and showLoggedIn keeps one of the two sets hidden.
  loginBtn_ = AccountViews::addMainButton(*header, kit::Rect(130, 35, 150, 36), kLoginTitle);
  loginBtn2_ = AccountViews::addTextButton(*header, kit::Rect(130, 80, 150, 30), kLoginTitle2);
  // The gift mark follows the invitation's words, wherever its centred title ends: at a fixed x
  // past the button it ran off the right of a narrow phone.
  const double invitationEnd = loginBtn2_->frame().midX() + loginBtn2_->titleLabel()->sizeThatFits({0, 0}).width / 2;
  // The button's middle is at 205, so a title 100 points wide ends at 255 and the mark starts at
  // 259.
  newUserGift_ = AccountViews::addLabel(*header, kit::Rect(invitationEnd + 4, 84, 80, 22), "* 新人礼", 13);
  newUserGift_->setTextColor(kit::Color::fromRGBA8(230, 60, 60));

  listSuperView_ = std::make_shared<kit::View>(kit::Rect(0, 165, width, 50.0 * std::size(kRows)));
  listSuperView_->setBackgroundColor(kit::Color::white());
  content->addSubview(listSuperView_);
  std::shared_ptr<kit::Button> signRow;
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    // Rows are placed every 50 points but are 49 high, which leaves a one-point gap below each.
    // With five rows the last one starts at 200 and ends at 249 in a list 250 high.
    auto row = AccountViews::addTextButton(*listSuperView_, kit::Rect(0, 50.0 * i, width, 49), kRows[i]);
    row->setTitleColor(kit::Color::fromRGBA8(51, 51, 51));
    row->titleLabel()->setTextAlignment(kit::TextAlignment::Left);
    // The handler captures its own copy of the title, so each row reports itself and not the last
    // value of the loop.
    const std::string title = kRows[i];
    AccountViews::onTap(*row, *this, [this, title] { fuctions(title); });
    // Overwritten on each pass, so after the loop it holds the last row, the one for signing in.
    signRow = row;
  }
  // The sign-in dot sits on the upper right of the sign-in row's title, wherever the row puts it;
  // the rows are laid out in screen points already, so the mark needs no scaling.
  signRow->layoutIfNeeded();
  // The title's frame is relative to its row, while the dot is a subview of the list, so the frame
  // is converted to the list's coordinates first.
  const kit::Rect signTitle = signRow->convertRect(signRow->titleLabel()->frame(), listSuperView_.get());
  redRect_ = std::make_shared<kit::ImageView>(kit::Rect(signTitle.maxX() + 2, signTitle.y(), 7, 7));
  // This view stays hidden and serves only as the position from which redTipLab_ takes its centre.
  redRect_->setHidden(true);
  listSuperView_->addSubview(redRect_);
  redTipLab_ = std::make_shared<kit::Label>(kit::Rect(-10, 5, 7, 7));
  redTipLab_->setCornerRadius(3.5);
  redTipLab_->setClipsToBounds(true);
  const kit::Rect mark = redRect_->frame();
  // Replaces the provisional origin given above. A mark at (100, 15) with its 7-point sides puts
  // the centre at (103.5, 18.5).
  redTipLab_->setCenter({mark.x() + mark.width() / 2, mark.y() + mark.height() / 2});
  redTipLab_->setBackgroundColor(kit::Color::red());
  redTipLab_->setHidden(true);
  listSuperView_->addSubview(redTipLab_);

  auto self = std::static_pointer_cast<MineViewController>(sharedViewController());
  // The field gets a weak reference, so the controller and its own text field do not keep each
  // other alive.
  nickName_->setDelegate(std::weak_ptr<kit::TextFieldDelegate>(self));
  AccountViews::onTap(*cameraBtn_, *this, [this] { changePhoto(); });
  AccountViews::onTap(*sexBtn_, *this, [this] { chooseSex(); });
  AccountViews::onTap(*ageBtn_, *this, [this] { chooseAge(); });
  AccountViews::onTap(*loginBtn_, *this, [this] { login(); });
  AccountViews::onTap(*loginBtn2_, *this, [this] { login(); });
}

// Two flags are read here: the stored "isLogin" decides whether requests are sent, and the user
// model's hasLogin decides which views are seen. Code that logs someone in or out has to change
// both, or the page shows one state and loads the other.
void MineViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  const bool loggedIn = kit::UserDefaults::standard().boolForKey("isLogin");
  if (loggedIn) {
    getUserInfo();
    sign();
  } else {
    userImage_->setImage(kit::NamedImage::named(kPlaceholder));
    newUserGift_->setText("* 新人礼");
    // A successful answer in sign() hides the gift mark, so it has to be shown again here after a
    // logout.
    newUserGift_->setHidden(false);
    // Nobody is there to sign in: an open sign-in of whoever logged out is not theirs to show.
    redTipLab_->setHidden(true);
  }
  showLoggedIn(LSUserModel::sharedUserModel()->hasLogin());
}

// Leaves out the views that need other rules: the avatar is seen in both states, while the gift
// mark and the sign-in dot are switched by viewWillAppear and the replies about signing in.
void MineViewController::showLoggedIn(bool loggedIn) {
  for (const auto& view : std::initializer_list<std::shared_ptr<kit::View>>{
           integralLabel_, ageLabel_, cameraBtn_, sexLabel_, sexImage_, lineView_, ageBtn_, sexBtn_, nickEditImg_,
           nickName_}) {
    view->setHidden(!loggedIn);
  }
  loginBtn_->setHidden(loggedIn);
  loginBtn2_->setHidden(loggedIn);
}

// Redraws from the stored profile alone and sends nothing. sendProfileEdit relies on this to put
// the old values back after a refusal.
void MineViewController::updateUserInfo() {
  const UserInfoModel info = UserInfoUtil::getUserInfo();
  nickName_->setText(info.nickName().value_or(""));
  const bool female = isFemale(info.sex());
  sexLabel_->setText(female ? "女" : "男");
  sexImage_->setImage(kit::NamedImage::named(female ? "个人中心-女" : "个人中心-男"));
  ageLabel_->setText(ageText(info.birthday()));
}

void MineViewController::getUserInfo() {
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  // The avatar count is copied when the request starts. If it is 2 now and the user picks a
  // picture before the reply, the member is 3 by then, and the reply's avatar is neither stored
  // nor shown.
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      "/user/getTMuser", kit::Value{{"id", LSUserModel::sharedUserModel()->userId()}},
      [weak, avatarChanges = avatarChanges_](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&,
                                             kit::Value reply, const std::shared_ptr<kit::HttpRequest>&) {
        // The news of a login flow that closed to show the centre stays its own time.
        WaitingOverlay::dismiss();
        auto self = std::static_pointer_cast<MineViewController>(weak.lock());
        // Asked for before the user picked a new avatar (the picker closing brings the centre
        // back, and the upload goes on meanwhile): its avatar is the old one.
        const bool avatarPickedSince = self && self->avatarChanges_ != avatarChanges;
        const kit::Value* record = error ? nullptr : AccountReply::firstRecord(reply);
        if (!record) {
          // Nothing usable came back: the stored profile stays as it is.
          if (!self || avatarPickedSince) return;
          // Falls back on the record kept from the last usable reply; before the first one the
          // address is empty and the placeholder goes with it.
          const std::string photo =
              self->userInfoDic_ ? kit::optionalStringForKey(*self->userInfoDic_, "headphoto").value_or("") : "";
          kit::setImageWithURL(self->userImage_, photo, kit::NamedImage::named(kPlaceholder));
          return;
        }
        // The stored profile is read, changed in three fields and written back, so the sex and
        // birthday, which are not taken from this record, survive.
        UserInfoModel info = UserInfoUtil::getUserInfo();
        if (!avatarPickedSince) info.setAvatar(kit::optionalStringForKey(*record, "headphoto"));
        info.setIntegral(kit::optionalStringForKey(*record, "point"));
        info.setNickName(kit::optionalStringForKey(*record, "nick"));
        // Stored before the check for the controller, so the fresh profile is kept even when the
        // page has closed meanwhile.
        UserInfoUtil::updateUserInfo(info);
        if (!self) return;
        self->integralLabel_->setText(kit::describe(kit::valueForKey(*record, "point")));
        // The points above are current whichever avatar is on screen, but the record names the
        // earlier picture and so is not kept as userInfoDic_.
        if (avatarPickedSince) return;
        self->userInfoDic_ = *record;
        kit::setImageWithURL(self->userImage_, kit::optionalStringForKey(*record, "headphoto").value_or(""),
                             kit::NamedImage::named(kPlaceholder));
      });
  // Runs right after the request is issued, so the page shows the stored values without waiting
  // for the network.
  updateUserInfo();
}

// Asks whether the sign-in is still open and sets the dot accordingly; signIn is the call that
// performs it. On an error both the dot and the gift mark stay as they are.
void MineViewController::sign() {
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  const std::string asked = userId();
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      "/set/isSign", kit::Value{{"id", asked}},
      [weak, asked](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
                    const std::shared_ptr<kit::HttpRequest>&) {
        auto self = std::static_pointer_cast<MineViewController>(weak.lock());
        if (error || !self) return;
        // Answered after a logout (or a login of someone else): it speaks of nobody on screen.
        if (!kit::UserDefaults::standard().boolForKey("isLogin") || userId() != asked) return;
        self->newUserGift_->setHidden(true);
        // The shape is tested first, so a reply that is not an object counts as closed and no key
        // is looked up in it. Only an isSign that reads as 1 shows the dot.
        const bool open = reply.is_object() && kit::intValue(kit::valueForKey(reply, "isSign")) == 1;
        self->redTipLab_->setHidden(!open);
      });
}

void MineViewController::signIn() {
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      "/set/sign", kit::Value{{"id", userId()}},
      [weak](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
             const std::shared_ptr<kit::HttpRequest>&) {
        auto self = std::static_pointer_cast<MineViewController>(weak.lock());
        if (error || !self) return;
        // Fetches the record again so that the points on the page take in the sign-in.
        self->getUserInfo();
        const auto& screen = kit::Screen::main().bounds();
        const std::string comment =
            reply.is_object() ? kit::optionalStringForKey(reply, "comment").value_or("") : std::string();
        // Centres a box of 193 by 73: on a screen of 375 by 667 its origin is (91, 297). A reply
        // without a comment gives an empty text.
        alertView::showAlertNoButtnWithBackgroundColor(*self, Help::colorWithHexString("cccccc"), comment,
                                            kit::Rect((screen.width() - 193) / 2, (screen.height() - 73) / 2, 193, 73));
        self->redTipLab_->setHidden(true);
      });
}

// Every row first needs a login, and the tapped row is not resumed afterwards. With a login, the
// title at index 2 opens "MyOrderViewController", the last one has no scene and calls signIn, and
// an unknown title does nothing.
void MineViewController::fuctions(const std::string& title) {
  if (!LSUserModel::sharedUserModel()->hasLogin()) {
    login();
    return;
  }
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (title != kRows[i]) continue;
    if (kRowScenes[i]) {
      WJUtility::sharedInstance()->pushControllerWithIdentifier(kRowScenes[i], std::nullopt);
    } else {
      signIn();
    }
    return;
  }
}

void MineViewController::login() { AccountFlow::presentLoginScreen(); }

void MineViewController::rightAction(kit::Responder*) {
  WJUtility::sharedInstance()->pushControllerWithIdentifier("SetViewController", std::nullopt);
}

void MineViewController::backAction(kit::Responder*) {
  if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
}

void MineViewController::touchesBegan(const kit::TouchList&, const kit::Event&) { view()->endEditing(true); }

void MineViewController::changePhoto() {
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  AccountPhotoSheet::show(*this, AccountPhotoSheet::kAvatarType, [weak](const std::string&, const kit::ImagePtr& image) {
    // Without a picture nothing changes, and the count must not move either, or a valid avatar
    // from a pending getUserInfo reply would be dropped.
    if (auto self = std::static_pointer_cast<MineViewController>(weak.lock()); self && image) {
      // A download of the previous avatar still under way must not land on top of the new one.
      kit::cancelImageLoad(*self->userImage_);
      ++self->avatarChanges_;
      self->userImage_->setImage(image);
    }
  });
}

void MineViewController::chooseSex() {
  // Ends an edit of the nickname before the sheet opens; the end of editing is what sends the new
  // name.
  nickName_->resignFirstResponder();
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  AccountPhotoSheet::show(*this, AccountPhotoSheet::kSexType, [weak](const std::string& text, const kit::ImagePtr&) {
    if (auto self = std::static_pointer_cast<MineViewController>(weak.lock())) self->sexChosen(text);
  });
}

// Shows the choice before the server has answered. If it is refused, sendProfileEdit calls
// updateUserInfo and the label and icon return to the stored sex.
void MineViewController::sexChosen(const std::string& sex) {
  sexLabel_->setText(sex);
  sexImage_->setImage(kit::NamedImage::named(sex == "男" ? "个人中心-男" : "个人中心-女"));
  // "女" becomes "1" and anything else "0", matching what isFemale reads back from the stored
  // profile.
  const std::string code = sexLabel_->text() == "女" ? "1" : "0";
  sendProfileEdit("/user/updateSex", kit::Value{{"id", userId()}, {"sex", code}}, nullptr,
                  [code](UserInfoModel& info) { info.setSex(code); });
}

void MineViewController::chooseAge() {
  nickName_->resignFirstResponder();
  auto sheet = ChooseBirtherdayView::viewFromNib();
  sheet->setFrame(kit::Screen::main().bounds());
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  sheet->setChangeDate([weak](const std::string& age, const std::string& date) {
    if (auto self = std::static_pointer_cast<MineViewController>(weak.lock())) self->birthdayChosen(age, date);
  });
  // The sheet is sized to the whole screen and so goes into the navigation controller's view, not
  // this page's. Without a navigation controller it is not shown.
  if (auto navigation = navigationController()) sheet->showInView(navigation->view());
}

// The age arrives ready from the sheet and is shown at once. Only the date is sent and stored, and
// updateUserInfo works the age out again from it.
void MineViewController::birthdayChosen(const std::string& age, const std::string& date) {
  birthday_ = date;
  ageLabel_->setText(age + "岁");
  sendProfileEdit("/user/updateBirthday", kit::Value{{"id", userId()}, {"birthday", date}}, nullptr,
                  [date](UserInfoModel& info) { info.setBirthday(date); });
}

bool MineViewController::textFieldShouldReturn(kit::TextField& field) {
  // Giving up the focus ends the editing, and textFieldDidEndEditing then sends the name, so
  // nothing is sent from here.
  field.resignFirstResponder();
  return true;
}

void MineViewController::textFieldDidEndEditing(kit::TextField& field) {
  if (&field != nickName_.get()) return;
  const std::string nick = field.text();
  kit::Log::line(nick);
  sendProfileEdit("/user/updateNick", kit::Value{{"id", userId()}, {"nick", nick}}, "保存成功",
                  [nick](UserInfoModel& info) { info.setNickName(nick); });
}

void MineViewController::sendProfileEdit(const std::string& path, kit::Value params, const char* successText,
                                         std::function<void(UserInfoModel&)> keep) {
  std::weak_ptr<kit::ViewController> weak = sharedViewController();
  // successText is captured as a bare pointer and read when the reply arrives, so callers must
  // pass a string literal or null, not text from a temporary string.
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      path, std::move(params),
      [weak, successText, keep = std::move(keep)](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&,
                                                  kit::Value reply, const std::shared_ptr<kit::HttpRequest>&) {
        auto self = std::static_pointer_cast<MineViewController>(weak.lock());
        // A refused edit is shown and stores nothing; the centre shows the stored profile again.
        if (error || !AccountReply::accepted(reply)) {
          // There are two ways to fail: the request itself, whose text is in the error's domain,
          // and a reply that arrived but was not accepted, whose text comes from the reply.
          kit::StatusOverlay::showErrorWithStatus(error ? error->domain : AccountReply::refusal(reply));
          if (self) self->updateUserInfo();
          return;
        }
        if (successText) kit::StatusOverlay::showSuccessWithStatus(successText);
        // Read at reply time and not when sending, so an edit accepted in between is not
        // overwritten by an older copy. This also runs when the page is gone; only the redraw
        // needs it.
        UserInfoModel info = UserInfoUtil::getUserInfo();
        keep(info);
        UserInfoUtil::updateUserInfo(info);
        if (self) self->updateUserInfo();
      });
}
