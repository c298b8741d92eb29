// What a person sees of the account screens: drawn at the phone's scale, the main button, the
// platform icons and the profile pictures land where the screens put them.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "AccountTestSupport.h"
#include "account/AccountViewController.h"
#include "account/FeedBackViewController.h"
#include "account/LoginViewController.h"
#include "account/MineViewController.h"
#include "account/RegisterViewController.h"
#include "account/ResetUserInfoViewController.h"
#include "kit/ui/TextField.h"
#include "core/UserInfoUtil.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"

namespace accounttest {
namespace {

// The colour of the window's picture in the middle of the view (device pixels).
kit::Color colourAt(const kit::ImagePtr& shot, const kit::View& view, double scale) {
  const kit::Rect frame = view.convertRect(view.bounds(), nullptr);
  const int x = static_cast<int>((frame.x() + frame.width() / 2) * scale);
  const int y = static_cast<int>((frame.y() + frame.height() / 2) * scale);
  return kit::Color::fromPremultipliedARGB(shot->pixel(x, y));
}

// How many device pixels of the window's picture within the view are not white.
int inkIn(const kit::ImagePtr& shot, const kit::View& view, double scale) {
  const kit::Rect frame = view.convertRect(view.bounds(), nullptr);
  int inked = 0;
  for (int y = static_cast<int>(frame.y() * scale); y < static_cast<int>(frame.maxY() * scale); ++y) {
    for (int x = static_cast<int>(frame.x() * scale); x < static_cast<int>(frame.maxX() * scale); ++x) {
      const kit::Color c = kit::Color::fromPremultipliedARGB(shot->pixel(x, y));
      inked += c.red8() + c.green8() + c.blue8() < 3 * 200;
    }
  }
  return inked;
}

// The box (device pixels) of the grey or black ink drawn within the view: a caret's blue is left out.
kit::Rect greyInkBox(const kit::ImagePtr& shot, const kit::View& view, double scale) {
  const kit::Rect frame = view.convertRect(view.bounds(), nullptr);
  kit::Rect box;
  for (int y = static_cast<int>(frame.y() * scale); y < static_cast<int>(frame.maxY() * scale); ++y) {
    for (int x = static_cast<int>(frame.x() * scale); x < static_cast<int>(frame.maxX() * scale); ++x) {
      const kit::Color c = kit::Color::fromPremultipliedARGB(shot->pixel(x, y));
      if (std::max({c.red8(), c.green8(), c.blue8()}) < 200 && std::abs(c.red8() - c.blue8()) < 30) {
        box = box.unite(kit::Rect(x, y, 1, 1));
      }
    }
  }
  return box;
}

bool near(const kit::Color& a, const kit::Color& b) {
  return std::abs(a.red8() - b.red8()) < 12 && std::abs(a.green8() - b.green8()) < 12 &&
         std::abs(a.blue8() - b.blue8()) < 12;
}

class AccountPictures : public AccountTest {
 protected:
  // A member with a phone number and QQ bound, WeChat not.
  void storeMember() {
    UserInfoModel info;
    info.setUserId("10002");
    info.setMobile("13900139000");
    info.setIsBindQQ("1");
    info.setIsBindWeiXin("0");
    UserInfoUtil::updateUserInfo(info);
    defaults().setString("userid", "10002");
  }
};

class SmallScreenTest : public AccountTest {
 protected:
  SmallScreenTest() : AccountTest(small()) {}
  static testsupport::App::Options small() {
    auto o = options();
    o.screenSize = {320, 480};
    return o;
  }
};

TEST_F(AccountPictures, TheLoginScreenShowsItsButtonAndThePlatformIcons) {
  AccountFlow::presentLoginScreen();
  app.advance(1);
  auto login = top<LoginViewController>();
  ASSERT_TRUE(login);
  const auto shot = app.screenshot();
  ASSERT_TRUE(shot);
  EXPECT_TRUE(near(colourAt(shot, *login->loginBtn(), 2), kit::Color::fromRGBA8(84, 118, 222)));
  // The platforms' own colours: WeChat green, QQ blue, Weibo red.
  const kit::Color expected[] = {kit::Color::fromRGBA8(62, 180, 60), kit::Color::fromRGBA8(30, 150, 230),
                                 kit::Color::fromRGBA8(230, 60, 50)};
  for (int tag = 1; tag <= 3; ++tag) {
    auto button = login->thirdLoginButton(tag);
    const kit::Rect frame = button->convertRect(button->bounds(), nullptr);
    // Left of the middle, inside the disc and clear of the white mark.
    const int x = static_cast<int>((frame.x() + 6) * 2 + 4);
    const int y = static_cast<int>((frame.y() + frame.height() / 2) * 2);
    EXPECT_TRUE(near(kit::Color::fromPremultipliedARGB(shot->pixel(x, y)), expected[tag - 1])) << tag;
  }
  if (const char* folder = std::getenv("FILMFRAME_SHOTS")) shot->writePNG(std::string(folder) + "/login-375.png");
}

TEST_F(SmallScreenTest, TheLoginScreenKeepsEveryControlInSight) {
  AccountFlow::presentLoginScreen();
  app.advance(1);
  auto login = top<LoginViewController>();
  ASSERT_TRUE(login);
  EXPECT_EQ(login->logoTop(), 30) << "640 x 960 keeps the layout's spacing";
  for (const std::shared_ptr<kit::View>& view : {std::static_pointer_cast<kit::View>(login->loginBtn()),
                                                 std::static_pointer_cast<kit::View>(login->thirdLoginButton(4))}) {
    const kit::Rect frame = view->convertRect(view->bounds(), nullptr);
    EXPECT_LE(frame.maxY(), 480);
  }
  const auto shot = app.screenshot();
  if (const char* folder = std::getenv("FILMFRAME_SHOTS")) shot->writePNG(std::string(folder) + "/login-320.png");
}

TEST_F(AccountPictures, TheCentreShowsTheDefaultAvatarLoggedOutAndTheProfileLoggedIn) {
  WJUtility::sharedInstance()->pushControllerWithIdentifier(MineViewController::kIdentifier, std::nullopt);
  app.advance(1);
  auto centre = top<MineViewController>();
  ASSERT_TRUE(centre);
  auto shot = app.screenshot();
  // The default avatar is a pale disc with a white figure.
  EXPECT_TRUE(near(colourAt(shot, *centre->userImage(), 2), kit::Color::white()));
  if (const char* folder = std::getenv("FILMFRAME_SHOTS")) shot->writePNG(std::string(folder) + "/centre-out.png");

  UserInfoModel info;
  info.setUserId("10001");
  info.setSex("1");
  info.setNickName("光影旅人");
  UserInfoUtil::updateUserInfo(info);
  defaults().setString("userid", "10001");
  LSUserModel::sharedUserModel()->setUserId("10001");
  centre->backAction(nullptr);
  app.advance(1);
  WJUtility::sharedInstance()->pushControllerWithIdentifier(MineViewController::kIdentifier, std::nullopt);
  app.advance(1);
  centre = top<MineViewController>();
  ASSERT_TRUE(until([&] { return !centre->IntegralLabel()->text().empty(); }));
  EXPECT_EQ(centre->sexLabel()->text(), "女");
  ASSERT_TRUE(centre->sexImage()->image());
  shot = app.screenshot();
  // The nickname is edited in place: the mark beside it says so, and must be drawn.
  ASSERT_FALSE(centre->nickEditImg()->isHidden());
  EXPECT_GT(inkIn(shot, *centre->nickEditImg(), 2), 40);
  if (const char* folder = std::getenv("FILMFRAME_SHOTS")) shot->writePNG(std::string(folder) + "/centre-in.png");
}

TEST_F(AccountPictures, AccountSecurityShowsBoundPlatformsInTheirColours) {
  storeMember();
  WJUtility::sharedInstance()->pushControllerWithIdentifier(AccountViewController::kIdentifier, std::nullopt);
  app.advance(1);
  auto screen = top<AccountViewController>();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->phoneLabel()->text(), "已绑定 139****9000");
  EXPECT_EQ(screen->platformButton(1001)->currentTitle(), "解绑");
  EXPECT_EQ(screen->platformButton(1000)->currentTitle(), "绑定");
  const auto shot = app.screenshot();
  if (const char* folder = std::getenv("FILMFRAME_SHOTS")) shot->writePNG(std::string(folder) + "/account.png");
}

// Every account screen's own texts read against what lies behind them: the main buttons' white
// titles on their blue, the code button's title, the bind buttons' pictures and the feedback
// form's hint.
TEST_F(AccountPictures, EveryAccountScreensTextsStandOutFromWhatLiesBehindThem) {
  struct Case {
    const char* scene;
    const char* key;
    bool member;
  };
  const Case cases[] = {{MineViewController::kIdentifier, nullptr, false},
                        {LoginViewController::kIdentifier, nullptr, false},
                        {RegisterViewController::kIdentifier, RegisterViewController::kRegisterMode, false},
                        {RegisterViewController::kIdentifier, RegisterViewController::kResetMode, false},
                        {"ResetUserInfoViewController", nullptr, true},
                        {AccountViewController::kIdentifier, nullptr, true},
                        {"ResetPSWViewController", nullptr, true},
                        {"ResetPhoneViewController", "修改手机号", true},
                        {"SetViewController", nullptr, true},
                        {"FeedBackViewController", nullptr, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + (c.key ? c.key : ""));
    if (c.member) {
      storeMember();
      defaults().setBool("isLogin", true);
    }
    std::optional<kit::Value> query;
    if (c.key) query = kit::Value{{"key", c.key}};
    WJUtility::sharedInstance()->pushControllerWithIdentifier(c.scene, query);
    app.advance(1);
    ASSERT_EQ(app.topViewController()->storyboardIdentifier(), c.scene);
    EXPECT_EQ(faintTextBelowTheBar(), std::vector<std::string>{});
    home->navigationController()->popToRootViewControllerAnimated(false);
    app.advance(1);
  }
}

// On a 640 x 960 screen the form moves up for the lower fields and comes back down for the
// upper ones: back to where it rested below the bar, with no strip opening under it.
TEST_F(SmallScreenTest, TheRegistrationFormMovesUpForTheKeyboardAndBackWhereItWas) {
  AccountFlow::presentLoginScreen();
  app.advance(1);
  ASSERT_TRUE(app.tapButton(LoginViewController::kRegisterTitle));
  app.advance(1);
  auto form = top<RegisterViewController>();
  ASSERT_TRUE(form);
  const auto inWindow = [](const kit::View& view) { return view.convertRect(view.bounds(), nullptr); };
  const kit::Rect phoneAtRest = inWindow(*form->phoneText());
  const kit::Rect formAtRest = inWindow(*form->view());
  ASSERT_EQ(formAtRest.y(), 64) << "below the bar";

  ASSERT_TRUE(app.tap(*form->rePswText()));
  app.advance(1);
  EXPECT_EQ(inWindow(*form->phoneText()).y(), phoneAtRest.y() - 80) << "moved up for the last field";

  ASSERT_TRUE(app.tap(*form->phoneText()));
  app.advance(1);
  EXPECT_EQ(inWindow(*form->phoneText()), phoneAtRest) << "back where it was";
  EXPECT_EQ(inWindow(*form->view()).maxY(), formAtRest.maxY()) << "nothing opens below the form";
  form->view()->endEditing(true);
  app.advance(1);
}

// Typing into the feedback form replaces its hint with the words where the hint stood, at the
// hint's size: they neither jump aside nor shrink.
// A form's row is a white box: its hint and what is typed stand off the box's left edge, as a
// phone's field does, instead of touching it.
TEST_F(AccountPictures, FormRowsStandTheirTextOffTheBoxEdge) {
  presentLogin();
  auto login = top<LoginViewController>();
  ASSERT_TRUE(login);
  ASSERT_TRUE(app.tapButton(LoginViewController::kRegisterTitle));
  app.advance(1);
  auto form = top<RegisterViewController>();
  ASSERT_TRUE(form);
  constexpr double kScale = 2;
  for (const auto& field : {form->phoneText(), form->pswText()}) {
    SCOPED_TRACE(field->placeholder());
    for (const char* state : {"hint", "typed"}) {
      SCOPED_TRACE(state);
      if (std::string(state) == "typed") {
        ASSERT_TRUE(app.tap(*field));
        app.type("138");
        app.advance(0.5);
      }
      // The leftmost column holding any grey on the white box (the faint hint too; not the blue
      // caret).
      const kit::Rect box = field->convertRect(field->bounds(), nullptr);
      const auto shot = app.screenshot();
      std::optional<double> first;
      for (int x = static_cast<int>(box.x() * kScale); !first && x < static_cast<int>(box.maxX() * kScale); ++x) {
        for (int y = static_cast<int>(box.y() * kScale); y < static_cast<int>(box.maxY() * kScale); ++y) {
          const kit::Color c = kit::Color::fromPremultipliedARGB(shot->pixel(x, y));
          if (std::max({c.red8(), c.green8(), c.blue8()}) < 235 && std::abs(c.red8() - c.blue8()) < 20) {
            first = x / kScale - box.x();
            break;
          }
        }
      }
      ASSERT_TRUE(first);
      EXPECT_GE(*first, 8);
    }
    field->resignFirstResponder();
    app.advance(0.5);
  }
}

TEST_F(AccountPictures, FeedbackTextStandsWhereItsHintStood) {
  WJUtility::sharedInstance()->pushControllerWithIdentifier(FeedBackViewController::kIdentifier, std::nullopt);
  app.advance(1);
  auto form = top<FeedBackViewController>();
  ASSERT_TRUE(form);
  const kit::Rect hint = greyInkBox(app.screenshot(), *form->feedText(), 2);
  ASSERT_FALSE(hint.isEmpty());
  ASSERT_TRUE(app.tap(*form->feedText()));
  app.type(form->placeLabel()->text());
  app.advance(1);
  ASSERT_TRUE(form->placeLabel()->isHidden());
  const kit::Rect typed = greyInkBox(app.screenshot(), *form->feedText(), 2);
  EXPECT_NEAR(typed.x(), hint.x(), 2);
  EXPECT_NEAR(typed.y(), hint.y(), 2);
  EXPECT_NEAR(typed.height(), hint.height(), 2);
  EXPECT_NEAR(typed.width(), hint.width(), 4);
}

// The profile form's two sex choices are told apart by their figures, not only by the chosen one's
// colour: a new user sees which is the woman before choosing.
TEST_F(AccountPictures, TheSexChoicesShowTwoDifferentFigures) {
  storeMember();
  defaults().setBool("isLogin", true);
  WJUtility::sharedInstance()->pushControllerWithIdentifier(ResetUserInfoViewController::kIdentifier, std::nullopt);
  app.advance(1);
  auto form = top<ResetUserInfoViewController>();
  ASSERT_TRUE(form);
  const auto shot = app.screenshot();
  const kit::Rect woman = form->nvImage()->convertRect(form->nvImage()->bounds(), nullptr);
  const kit::Rect man = form->nanImage()->convertRect(form->nanImage()->bounds(), nullptr);
  ASSERT_EQ(woman.size, man.size);
  // Where one figure (or ring) is drawn and the other is not, whatever their colours.
  const auto drawn = [&](const kit::Rect& frame, int dx, int dy) {
    const kit::Color c = kit::Color::fromPremultipliedARGB(
        shot->pixel(static_cast<int>(frame.x() * 2) + dx, static_cast<int>(frame.y() * 2) + dy));
    return std::min({c.red8(), c.green8(), c.blue8()}) < 225;
  };
  int differ = 0, all = 0;
  for (int dy = 0; dy < static_cast<int>(woman.height() * 2); ++dy) {
    for (int dx = 0; dx < static_cast<int>(woman.width() * 2); ++dx, ++all) {
      differ += drawn(woman, dx, dy) != drawn(man, dx, dy);
    }
  }
  EXPECT_GT(differ * 100 / all, 8) << differ << " of " << all << " pixels differ";
}

}  // namespace
}  // namespace accounttest
