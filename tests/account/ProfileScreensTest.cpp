// The personal centre, the settings and the feedback and about pages against the sample server.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include "AccountTestSupport.h"
#include "account/AboutUSViewController.h"
#include "account/FeedBackViewController.h"
#include "account/LoginViewController.h"
#include "account/MineViewController.h"
#include "account/RegisterViewController.h"
#include "account/SetViewController.h"
#include "core/UserInfoUtil.h"
#include "kit/foundation/DateFormat.h"
#include "kit/graphics/Image.h"
#include "kit/services/LocalSocialService.h"
#include "kit/services/LoginSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TextView.h"
#include "ui/alert/UIViewController+alertView.h"

namespace accounttest {
namespace {

// Runs account pages inside a started app and compares what three places say afterwards: the
// labels on screen, the values kept in user defaults and `UserInfoUtil`, and the requests and
// records held by the sample server. Tests that need a member register or log in before opening
// the page, and canned replies for a page's first load are set before it opens. Replies arrive
// later than the action that asks for them, so `until` waits for a visible or stored result, and
// `advance` lets time pass where nothing visible would change. `redIn` reads drawn pixels where a
// view's properties would not prove what is seen. The age test uses no app at all, only a clock it
// sets itself.
class ProfileScreensTest : public AccountTest {
 protected:
  // Where pure red is drawn inside `area` (window points) of a screenshot, if anywhere.
  std::optional<kit::Rect> redIn(const kit::Rect& area) const {
    const auto shot = app.screenshot();
    if (!shot) return std::nullopt;
    double left = 1e9, top = 1e9, right = -1, bottom = -1;
    // The screenshot has two pixels to a point, so the area is doubled for the scan and the hits
    // are halved again. Pixel 201, for example, covers 100.5 to 101 points, which is why the right
    // and bottom edges use the pixel's far side, `x + 1` and `y + 1`.
    for (int y = int(area.y() * 2); y < int(area.maxY() * 2); ++y) {
      for (int x = int(area.x() * 2); x < int(area.maxX() * 2); ++x) {
        const kit::Color p = shot->getPixel(x, y);
        // The margins let slightly blended red count, while white fails on green and blue although
        // its red is full.
        if (p.r < 0.9 || p.g > 0.2 || p.b > 0.2) continue;
        left = std::min(left, x / 2.0), right = std::max(right, (x + 1) / 2.0);
        top = std::min(top, y / 2.0), bottom = std::max(bottom, (y + 1) / 2.0);
      }
    }
    // `right` starts at -1 and a hit inside the window makes it at least 0.5, so a negative value
    // means no pixel matched.
    if (right < 0) return std::nullopt;
    return kit::Rect(left, top, right - left, bottom - top);
  }
};

TEST_F(ProfileScreensTest, LoggedOutTheCentreOffersLoginForEveryRow) {
  auto centre = open<MineViewController>(MineViewController::kIdentifier);
  ASSERT_TRUE(centre);
  EXPECT_FALSE(centre->loginBtn()->isHidden());
  EXPECT_TRUE(centre->nickName()->isHidden());
  EXPECT_FALSE(centre->newUserGift()->isHidden());
  // The leading spaces belong to the button titles. Coming back to the same `centre` object after
  // each login page matters, because the next row is tapped on it.
  for (const char* row : {"   账号安全", "   签到"}) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(app.tapButton(row));
    ASSERT_TRUE(until([&] { return top<LoginViewController>() != nullptr; }));
    top<LoginViewController>()->backAction(nullptr);
    ASSERT_TRUE(until([&] { return app.topViewController() == centre; }));
  }
  // Tapping the sign-in row while logged out must stop at the login page, with no sign-in request
  // sent for a missing member.
  EXPECT_TRUE(server().requests("/set/sign").empty());
}

// The narrow phone: the invitation and its gift mark stay in the window.
class SmallProfileScreensTest : public AccountTest {
 protected:
  // The screen size has to go to the base constructor, because the app is set up with its options
  // before a test body runs.
  SmallProfileScreensTest() : AccountTest(options({320, 568})) {}
};

TEST_F(SmallProfileScreensTest, LoggedOutTheCentreShowsEverythingInTheWindow) {
  auto centre = open<MineViewController>(MineViewController::kIdentifier);
  ASSERT_TRUE(centre);
  app.advance(1);
  // An empty report is the passing result. Comparing it with "" makes a failure print the report's
  // text.
  EXPECT_EQ(app.checkReport(), "");
}

TEST_F(ProfileScreensTest, TheCentreShowsTheProfileAndSignsInOnceADay) {
  registerAndLogIn("13677770001");
  auto centre = open<MineViewController>(MineViewController::kIdentifier);
  ASSERT_TRUE(centre);
  ASSERT_TRUE(until([&] { return !centre->redTipLab()->isHidden(); })) << "today's sign-in is open";
  EXPECT_TRUE(centre->newUserGift()->isHidden());
  // The expected nickname ends in the last four digits of the number registered above, so changing
  // the number changes this text too.
  EXPECT_EQ(centre->nickName()->text(), "影迷0001");
  EXPECT_EQ(centre->sexLabel()->text(), "男");
  EXPECT_EQ(centre->ageLabel()->text(), "1岁");
  // Points come with the user record after the page has opened. Waiting for "0" fixes the starting
  // value, so the later "10" can only come from the sign-in.
  ASSERT_TRUE(until([&] { return centre->IntegralLabel()->text() == "0"; }));

  ASSERT_TRUE(app.tapButton("   签到"));
  ASSERT_TRUE(until([&] { return centre->redTipLab()->isHidden(); }));
  EXPECT_TRUE(alertView::isShowingAlert());
  ASSERT_TRUE(until([&] { return centre->IntegralLabel()->text() == "10"; }));
  // The new total must also reach the stored user record, not just the label.
  EXPECT_EQ(UserInfoUtil::getUserInfo().integral(), "10");
  app.advance(3);
  ASSERT_TRUE(app.tapButton("   签到"));
  // The row still sends a request on the second tap. The once-a-day rule shows in the server's
  // account, which stays at 10 instead of going to 20.
  ASSERT_TRUE(until([&] { return server().requests("/set/sign").size() == 2; }));
  const auto second = server().requests("/set/sign");
  EXPECT_EQ(second.back().param("id"), defaults().stringForKey("userid"));
  EXPECT_EQ((*server().account("13677770001"))["integral"], "10") << "points once a day";
}

// The sign-in dot marks "签到" itself, and only while a member is there to sign in: a logout in
// the settings takes it away.
TEST_F(ProfileScreensTest, TheSignInDotSitsAtItsTitleAndLeavesWithTheMember) {
  registerAndLogIn("13677770010");
  auto centre = open<MineViewController>(MineViewController::kIdentifier);
  ASSERT_TRUE(centre);
  ASSERT_TRUE(until([&] { return !centre->redTipLab()->isHidden(); })) << "today's sign-in is open";
  app.advance(1);
  auto row = app.findButton("   签到");
  ASSERT_TRUE(row);
  // Passing `nullptr` converts to window coordinates, the ones `redIn` expects. The band is kept
  // in a variable so that the same strip can be searched again after the logout.
  const kit::Rect band = row->convertRect(row->bounds(), nullptr);
  // `inkRect` is used rather than the label's bounds, so the dot is measured from the drawn
  // characters and not from empty space around them.
  const kit::Rect title = row->titleLabel()->convertRect(row->titleLabel()->inkRect(), nullptr);
  const auto dot = redIn(band);
  ASSERT_TRUE(dot) << "a red dot in the sign-in row";
  // With a title ending at x 100, the dot may start anywhere from 99 to 108. One point of overlap
  // is allowed for soft glyph edges.
  EXPECT_GE(dot->x(), title.maxX() - 1) << "not over the title";
  EXPECT_LE(dot->x(), title.maxX() + 8) << "right after the title, at x " << title.maxX();
  EXPECT_TRUE(dot->y() < title.maxY() && dot->maxY() > title.y()) << "level with the title";

  ASSERT_TRUE(app.tap(*centre->rightBtn()));
  ASSERT_TRUE(until([&] { return top<SetViewController>() != nullptr; }));
  app.advance(1);
  ASSERT_TRUE(app.tapButton(SetViewController::kLogoutTitle));
  ASSERT_TRUE(app.visibleAlert());
  // Button index 1 confirms the logout. The settings were opened from the centre, so the logout
  // leads back there and not to the home page.
  app.visibleAlert()->dismissWithClickedButtonIndex(1, false);
  ASSERT_TRUE(until([&] { return app.topViewController() == centre; }));
  app.advance(1);
  EXPECT_FALSE(centre->loginBtn()->isHidden());
  EXPECT_FALSE(redIn(band)) << "no dot without a member";
}

// A platform login hands over the member's picture as a file on the phone; the centre shows it.
TEST_F(ProfileScreensTest, APlatformAvatarGivenAsAFileShows) {
  // The shared service is replaced before the login page is presented, so the platform button
  // opens the local sheet whose name field is filled below.
  kit::SocialService::setShared(std::make_shared<kit::LocalSocialService>());
  presentLogin();
  auto login = top<LoginViewController>();
  ASSERT_TRUE(login);
  ASSERT_TRUE(app.tap(*login->thirdLoginButton(2)));
  auto sheet = kit::LoginSheet::visibleSheet();
  ASSERT_TRUE(sheet);
  fill(sheet->nameField(), "本机头像的QQ");
  ASSERT_TRUE(app.tap(*sheet->loginButton()));
  ASSERT_TRUE(until([&] { return top<RegisterViewController>() != nullptr; }));
  app.advance(1);
  ASSERT_TRUE(app.tapButton(RegisterViewController::kSkipTitle));
  ASSERT_TRUE(until([&] { return app.topViewController() == home; }));

  // Built from the same platform and name as typed in the sheet. The test relies on equal input
  // giving the same picture file, so both names must be changed together.
  const auto account = kit::SocialAccount::make(kit::SocialPlatform::QQ, "本机头像的QQ");
  // `iconURL` is a file URL, and `fromFile` is given a plain path, so the seven characters of the
  // scheme are cut off.
  const auto avatar = kit::Image::fromFile(account.iconURL.substr(std::string("file://").size()));
  ASSERT_TRUE(avatar);
  const kit::Color expected = avatar->getPixel(50, 50);
  auto centre = open<MineViewController>(MineViewController::kIdentifier);
  ASSERT_TRUE(centre);
  // Takes a new screenshot on every call, since the picture may be drawn only after the page is
  // up. Only the middle pixel is compared, with 0.02 of leeway per colour channel for scaling.
  const auto shown = [&] {
    const auto shot = app.screenshot();
    const kit::Rect frame = centre->userImage()->convertRect(centre->userImage()->bounds(), nullptr);
    const kit::Color middle = shot->getPixel(int(frame.midX() * 2), int(frame.midY() * 2));
    return std::abs(middle.r - expected.r) < 0.02 && std::abs(middle.g - expected.g) < 0.02 &&
           std::abs(middle.b - expected.b) < 0.02;
  };
  EXPECT_TRUE(until(shown)) << "the platform's picture in the avatar";
}

TEST_F(ProfileScreensTest, RefusedEditsChangeNothingStored) {
  registerAndLogIn("13677770002");
  auto centre = open<MineViewController>(MineViewController::kIdentifier);
  ASSERT_TRUE(centre);
  // The snapshot below must be taken after the record has been loaded. A late reply could
  // otherwise change the stored values and look like an edit that got through.
  ASSERT_TRUE(until([&] { return !centre->IntegralLabel()->text().empty(); })) << "the user record is in";
  const UserInfoModel before = UserInfoUtil::getUserInfo();
  struct Case {
    const char* name;
    std::function<void()> edit;
    const char* shown;
  };
  // The order counts: the last case has to remove the canned refusal left by the one before it.
  // The refusal shows the server's own comment, while a reply that cannot be parsed has none to
  // show and gives the general message.
  const Case cases[] = {
      {"empty nickname",
       [&] {
         centre->nickName()->setText("");
         centre->textFieldDidEndEditing(*centre->nickName());
       },
       "昵称不能为空"},
      {"birthday in the future", [&] { centre->birthdayChosen("1", "2999-01-01"); }, "生日格式不正确"},
      {"sex refused",
       [&] {
         server().setReply("/user/updateSex", {{"code", "1"}, {"comment", "暂不能修改"}});
         centre->sexChosen("女");
       },
       "暂不能修改"},
      {"sex reply not JSON",
       [&] {
         server().clearReplies();
         filmframe::server::Fault fault;
         fault.action = filmframe::server::Fault::Action::NotJson;
         server().setFault("/user/updateSex", fault);
         centre->sexChosen("女");
       },
       "操作失败，请稍后再试"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.edit();
    EXPECT_TRUE(overlayShows(c.shown));
    EXPECT_EQ(UserInfoUtil::getUserInfo(), before);
    // The label must show the old sex even after "女" was chosen, so a refused choice may not stay
    // on screen.
    EXPECT_EQ(centre->sexLabel()->text(), "男") << "the labels show what is stored";
  }
  // The not-JSON fault would also hit the accepted sex edit that follows.
  server().clearFaults();

  // Accepted edits are stored, the sex as "1"/"0".
  centre->chooseSex();
  app.advance(0.5);
  ASSERT_TRUE(app.tapButton("女")) << "the sex sheet is up over the personal centre";
  // "女" is stored and sent as "1". The wait is on the stored value, because the edit counts only
  // after the server has answered.
  ASSERT_TRUE(until([&] { return UserInfoUtil::getUserInfo().sex() == "1"; }));
  EXPECT_EQ(centre->sexLabel()->text(), "女");
  EXPECT_EQ(server().requests("/user/updateSex").back().param("sex"), "1");
  centre->birthdayChosen("37", "1989-06-04");
  ASSERT_TRUE(until([&] { return UserInfoUtil::getUserInfo().birthday() == "1989-06-04"; }));
  EXPECT_EQ((*server().account("13677770002"))["birthday"], "1989-06-04");
}

TEST_F(ProfileScreensTest, AnEmptyUserRecordKeepsTheStoredValues) {
  registerAndLogIn("13677770003");
  const UserInfoModel before = UserInfoUtil::getUserInfo();
  // Code "0" reports success, but the list has no first record to read. The reply is set after
  // registration, so `before` holds the values of a normal login.
  server().setReply("/user/getTMuser", {{"code", "0"}, {"allRecord", nlohmann::json::array()}});
  auto centre = open<MineViewController>(MineViewController::kIdentifier);
  ASSERT_TRUE(centre);
  ASSERT_TRUE(until([&] { return !server().requests("/user/getTMuser").empty(); }));
  // The wait above ends when the request is seen, not when its reply has been handled. A correct
  // page changes nothing here, so there is nothing to poll for and time is simply moved on.
  app.advance(1);
  EXPECT_EQ(UserInfoUtil::getUserInfo(), before);
  EXPECT_EQ(centre->nickName()->text(), "影迷0003");
  EXPECT_EQ(centre->ageLabel()->text(), "1岁");
}

TEST_F(ProfileScreensTest, OfflineAnEditSaysSoAndStoresNothing) {
  registerAndLogIn("13677770004");
  auto centre = open<MineViewController>(MineViewController::kIdentifier);
  ASSERT_TRUE(centre);
  ASSERT_TRUE(until([&] { return !centre->IntegralLabel()->text().empty(); }));
  const UserInfoModel before = UserInfoUtil::getUserInfo();
  // Opening the page has already sent requests. Clearing them, and only after the record is in,
  // leaves the list to what the edits send.
  server().clearRequests();
  // Only the app's stored network flag changes; the sample server still runs. Empty request lists
  // therefore show that the app held the edits back.
  defaults().setBool("networkStatus", false);
  centre->nickName()->setText("离线昵称");
  centre->textFieldDidEndEditing(*centre->nickName());
  centre->birthdayChosen("20", "2006-01-01");
  EXPECT_TRUE(until([&] { return app.statusOverlayText() == "无网络"; }));
  app.advance(2);
  EXPECT_EQ(UserInfoUtil::getUserInfo(), before);
  EXPECT_TRUE(server().requests("/user/updateNick").empty());
  EXPECT_TRUE(server().requests("/user/updateBirthday").empty());
}

TEST(Age, WholeYearsOfThreeHundredSixtyFiveDaysPlusOne) {
  auto clock = std::make_shared<kit::ManualClock>();
  // A clock that stands still keeps the dates built here and the age calculation on the same
  // moment, even if the test runs across midnight.
  kit::Clock::setCurrent(clock);
  const auto now = clock->wallNow();
  const auto daysBack = [&](int days) {
    return kit::DateFormat::formatDate("yyyy-MM-dd", now - std::chrono::hours(24 * days));
  };
  struct Case {
    std::string birthday;
    long long age;
  };
  // The age is whole days divided by 365, plus one: 364 gives 0 + 1 = 1 and 365 gives 1 + 1 = 2.
  // Empty and unreadable birthdays give 1. The last case is 25551 days, or 2207606400 seconds,
  // above the signed 32-bit limit of 2147483647, and gives 70 + 1 = 71.
  const Case cases[] = {
      {daysBack(364), 1}, {daysBack(365), 2}, {daysBack(366), 2}, {daysBack(1), 1}, {"", 1}, {"not a date", 1},
      // Seventy years back is more seconds than 32 bits hold.
      {daysBack(365 * 70 + 1), 71},
  };
  for (const auto& c : cases) EXPECT_EQ(AccountFlow::ageOfBirthday(c.birthday), c.age) << c.birthday;
  // The current clock is shared by the whole process, so it must not stay set for later tests.
  kit::Clock::setCurrent(nullptr);
}

TEST_F(ProfileScreensTest, SettingsWriteEachSwitchAtOnceAndLogoutKeepsThePassword) {
  logIn("13800138000", "123456");
  auto settings = open<SetViewController>(SetViewController::kIdentifier);
  ASSERT_TRUE(settings);
  EXPECT_FALSE(settings->WIFISwitch()->isOn());
  EXPECT_TRUE(settings->ConnectSwitch()->isOn()) << "uploads are on until switched off";
  EXPECT_FALSE(settings->CaramaSoundSwitch()->isOn());
  EXPECT_FALSE(settings->logoutBtn()->isHidden());

  struct Step {
    std::shared_ptr<kit::Switch> toggle;
    std::function<bool()> stored;
  };
  // The three switches are stored in different forms: a bool, the string "YES" or "NO", and an
  // integer. The second one starts on, so its first tap has to store "NO".
  const Step steps[] = {
      {settings->WIFISwitch(), [] { return defaults().boolForKey("isLoadFormBoard"); }},
      {settings->ConnectSwitch(), [] { return defaults().stringForKey("isConnectOpen") == "NO"; }},
      {settings->CaramaSoundSwitch(), [] { return defaults().integerForKey("currentSound") == 1200; }},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(app.tap(*step.toggle));
    // Checked straight after the tap, with no waiting, so a switch that saved only when the page
    // closes would fail.
    EXPECT_TRUE(step.stored());
  }
  ASSERT_TRUE(app.tap(*settings->ConnectSwitch()));
  EXPECT_EQ(defaults().stringForKey("isConnectOpen"), "YES");

  ASSERT_TRUE(app.tapButton(SetViewController::kLogoutTitle));
  auto alert = app.visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "确定要退出当前账号么？");
  alert->dismissWithClickedButtonIndex(1, false);
  ASSERT_TRUE(until([&] { return app.topViewController() == home; }));
  EXPECT_FALSE(defaults().boolForKey("isLogin"));
  EXPECT_EQ(defaults().stringForKey("userid"), "");
  // Logging out clears the login flag and the user id but leaves the password in the defaults.
  EXPECT_EQ(defaults().stringForKey("userPSW"), "123456");

  auto again = open<SetViewController>(SetViewController::kIdentifier);
  EXPECT_TRUE(again->logoutBtn()->isHidden());
}

// Neither page needs a login, so both rows are there for everyone.
TEST_F(ProfileScreensTest, SettingsLeadToTheFeedbackFormAndTheAboutPage) {
  // Logged out has to come first, because nothing in the loop logs the member out again.
  for (const bool member : {false, true}) {
    SCOPED_TRACE(member ? "logged in" : "logged out");
    if (member) logIn("13800138000", "123456");
    auto settings = open<SetViewController>(SetViewController::kIdentifier);
    ASSERT_TRUE(settings);
    struct Row {
      const char* title;
      std::function<bool()> opened;
    };
    const Row rows[] = {
        {SetViewController::kFeedbackTitle, [&] { return top<FeedBackViewController>() != nullptr; }},
        {SetViewController::kAboutTitle, [&] { return top<AboutUSViewController>() != nullptr; }},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(row.title);
      ASSERT_TRUE(app.tapButton(row.title));
      ASSERT_TRUE(until(row.opened));
      app.advance(1);
      // The page's navigation title must equal the title of the row that opened it, so the two
      // texts have to change together.
      EXPECT_EQ(top<BaseViewController>()->navTitleLabel()->text(), row.title);
      top<BaseViewController>()->backAction(nullptr);
      ASSERT_TRUE(until([&] { return app.topViewController() == settings; }));
      app.advance(1);
    }
    // Going home lets the second round open a new settings page, built after the login.
    settings->backAction(nullptr);
    ASSERT_TRUE(until([&] { return app.topViewController() == home; }));
  }
}

TEST_F(ProfileScreensTest, FeedbackIsSentAsTypedAndARefusalKeepsTheText) {
  auto form = open<FeedBackViewController>(FeedBackViewController::kIdentifier);
  ASSERT_TRUE(form);
  struct Case {
    const char* text;
    const char* contact;
    const char* shown;
  };
  // The content is checked before the contact. Two spaces count as content, so the second case
  // gets past the first check and is stopped by the missing contact.
  const Case cases[] = {
      {"", "qq 10001", "请输入返回内容"},
      {"  ", "", "请输入邮箱/QQ/手机号"},
  };
  for (const auto& c : cases) {
    form->feedText()->setText(c.text);
    form->phoneText()->setText(c.contact);
    ASSERT_TRUE(app.tapButton(FeedBackViewController::kSendTitle));
    EXPECT_TRUE(overlayShows(c.shown));
  }
  EXPECT_TRUE(server().requests("/set/feedback").empty());

  form->feedText()->setText("  ");
  form->phoneText()->setText("a@b.cn");
  server().setReply("/set/feedback", {{"code", "1"}, {"comment", "提交太频繁"}});
  ASSERT_TRUE(app.tapButton(FeedBackViewController::kSendTitle));
  EXPECT_TRUE(overlayShows("提交太频繁"));
  EXPECT_EQ(app.topViewController(), form);
  EXPECT_EQ(form->feedText()->text(), "  ");

  // With the canned refusal gone, the sample server handles the request itself. The form is sent
  // again without retyping, which proves that the kept text and contact are still usable.
  server().clearReplies();
  const auto kept = server().feedback().size();
  ASSERT_TRUE(app.tapButton(FeedBackViewController::kSendTitle));
  ASSERT_TRUE(until([&] { return app.topViewController() == home; }));
  EXPECT_TRUE(overlayShows("反馈成功")) << "still there once the form has gone";
  ASSERT_EQ(server().feedback().size(), kept + 1);
  // The two spaces arrive untrimmed.
  EXPECT_EQ(server().feedback().back()["feedback"], "  ");
}

TEST_F(ProfileScreensTest, OverLongFeedbackShowsTheServersRuleAndKeepsTheText) {
  auto form = open<FeedBackViewController>(FeedBackViewController::kIdentifier);
  ASSERT_TRUE(form);
  std::string text;
  // This makes 2001 characters, one over the limit named in the message. Each takes three bytes in
  // UTF-8, 6003 in all, so the limit must not be read as bytes.
  for (int i = 0; i < 2001; ++i) text += "影";
  form->feedText()->setText(text);
  form->phoneText()->setText("qq 10001");
  ASSERT_TRUE(app.tapButton(FeedBackViewController::kSendTitle));
  EXPECT_TRUE(overlayShows("反馈内容不能超过2000字"));
  EXPECT_EQ(app.topViewController(), form);
  EXPECT_EQ(form->feedText()->text(), text);
  EXPECT_TRUE(server().feedback().empty());
}

TEST_F(ProfileScreensTest, TheAboutPageShowsTheFirstRecordAndKeepsItsLayoutWithout) {
  auto about = open<AboutUSViewController>(AboutUSViewController::kIdentifier);
  ASSERT_TRUE(about);
  ASSERT_TRUE(until([&] { return about->btn1()->currentTitle() == "400-820-8960"; }));
  EXPECT_EQ(about->webBtn()->currentTitle(), "www.filmframe.example");
  // The profile calls the app by the name its titles give it (the home page's, the search page's).
  EXPECT_EQ(about->companyProfile()->text().rfind("帧趣坊是", 0), 0u) << about->companyProfile()->text();

  about->backAction(nullptr);
  app.advance(1);
  // Without this, the first page's request would satisfy the wait below before the second page had
  // asked for anything.
  server().clearRequests();
  server().setReply("/set/aboutUs", {{"code", "0"}, {"allRecord", nlohmann::json::array()}});
  auto empty = open<AboutUSViewController>(AboutUSViewController::kIdentifier);
  ASSERT_TRUE(until([&] { return !server().requests("/set/aboutUs").empty(); }));
  app.advance(1);
  // With no record the title is an empty string and the profile is blank; nothing from the first
  // page may show up here.
  EXPECT_EQ(empty->btn1()->currentTitle(), "");
  EXPECT_TRUE(empty->companyProfile()->text().empty());
}

}  // namespace
}  // namespace accounttest
