/*
 * Drives the share screen from opening to posting: a query carries a picture in, a button is
 * tapped, and the social service shows what was sent. The base fixture installs a scripted service
 * and a navigation controller, and this one adds the share scenes to the main storyboard, which
 * opening by identifier relies on. Tests that expect a post log in first, because a logged-out tap
 * leads to a toast and the login screen instead. The last test swaps in a service that writes to
 * disk and reads the stored post back.
 */
#include "ui/share/ShareViewController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SharingTestSupport.h"
#include "kit/foundation/Log.h"
#include "kit/services/LocalSocialService.h"
#include "kit/ui/Button.h"
#include "kit/ui/Storyboard.h"
#include "ui/alert/UIViewController+alertView.h"
#include "ui/share/ShareScenes.h"

namespace {

using kit::SocialPlatform;

class ShareViewControllerTest : public sharingtest::SharingTest {
 protected:
  void SetUp() override {
    SharingTest::SetUp();
    registerShareScenes(*WJUtility::sharedInstance()->mainStoryBoard());
    // The sides differ, so a swapped width and height would show in the size checks. The colour is
    // uniform, so one pixel is enough to compare.
    picture = kit::Image::blank({24, 16}, kit::Color::fromHex("84ccc9"));
  }
  void TearDown() override {
    // The storyboard belongs to a shared object that outlives the fixture, so a scene left in it
    // would carry over into later tests.
    WJUtility::sharedInstance()->mainStoryBoard()->removeScene(ShareViewController::kSceneIdentifier);
    SharingTest::TearDown();
  }
  // Opens the share screen the way the studio does.
  std::shared_ptr<ShareViewController> open(std::optional<kit::Value> query) {
    WJUtility::sharedInstance()->pushControllerWithIdentifier("ShareViewController", std::move(query));
    // The clock moves on before the top controller is read, which gives the push time to finish.
    app.advance(1);
    auto screen = std::dynamic_pointer_cast<ShareViewController>(app.topViewController());
    // A fatal assertion cannot be used in a function that returns a value, so this one records the
    // failure and callers assert on the returned pointer themselves.
    EXPECT_TRUE(screen) << "the share screen is on top";
    return screen;
  }

  kit::ImagePtr picture;
};

TEST_F(ShareViewControllerTest, OpensByIdentifierWithThePictureOfItsQuery) {
  auto screen = open(ShareViewController::queryDataWithImage(picture));
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->navTitleLabel()->text(), "分享");
  ASSERT_TRUE(screen->image());
  EXPECT_EQ(screen->image()->size(), (kit::Size{24, 16}));
  EXPECT_EQ(screen->image()->getPixel(3, 3), picture->getPixel(3, 3));
  for (int tag = 1; tag <= 6; ++tag) EXPECT_TRUE(screen->buttonWithTag(tag)) << "button " << tag;
}

// What one platform button posts.
struct ButtonCase {
  const char* title;
  SocialPlatform platform;
  std::string text;
  kit::WechatMessageType wechatType;
  kit::QQMessageType qqType;
  kit::SocialShareData shareData;
};

TEST_F(ShareViewControllerTest, EachButtonPostsThePictureToItsPlatform) {
  logIn();
  using W = kit::WechatMessageType;
  using Q = kit::QQMessageType;
  // The settings stay with the service, so each row also carries what earlier rows set.
  const std::vector<ButtonCase> cases{
      {"朋友圈", SocialPlatform::WechatTimeline, "", W::Image, Q::Default, {}},
      {"微信好友", SocialPlatform::WechatSession, "", W::Image, Q::Default, {}},
      {"QQ空间", SocialPlatform::QZone, " ", W::Image, Q::Default, {"帧趣坊", ShareViewController::kAppWebSiteAddress}},
      {"QQ好友", SocialPlatform::QQ, "帧趣坊", W::Image, Q::Image, {}},
      {"新浪微博", SocialPlatform::Sina, "", W::Image, Q::Image, {}},
      {"豆瓣", SocialPlatform::Douban, "分享内嵌文字", W::Image, Q::Image, {}},
  };
  auto screen = open(ShareViewController::queryDataWithImage(picture));
  ASSERT_TRUE(screen);
  // Row order matters. The QQ message type turns from Default to Image at the QQ row and stays
  // Image for the Sina and Douban rows, so moving a row changes what it should expect. Share data
  // does not carry over in this way: the QZone row has a title and an address, and the QQ row
  // right after it expects neither.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.title);
    ASSERT_TRUE(app.tapButton(c.title));
    // One tap must add exactly one post. Asserting the count first also keeps back() off an empty
    // list.
    ASSERT_EQ(social->posts().size(), i + 1);
    const auto& post = social->posts().back();
    EXPECT_EQ(post.platform, c.platform);
    EXPECT_EQ(post.text, c.text);
    EXPECT_EQ(post.image, screen->image());
    EXPECT_FALSE(post.urlResource);
    EXPECT_EQ(post.wechatMessageType, c.wechatType);
    EXPECT_EQ(post.qqMessageType, c.qqType);
    EXPECT_EQ(post.shareData.title, c.shareData.title);
    EXPECT_EQ(post.shareData.url, c.shareData.url);
    EXPECT_EQ(app.statusOverlayText(), "分享成功！");
    // Gives the success message time to go, so that the next row's overlay check is not met by
    // this row's text.
    app.advance(5);
  }
  EXPECT_EQ(app.topViewController(), screen) << "the screen stays";
}

TEST_F(ShareViewControllerTest, AnUnknownTagOrAFailedPostShowsNothing) {
  logIn();
  auto screen = open(ShareViewController::queryDataWithImage(picture));
  ASSERT_TRUE(screen);
  kit::View stray;
  // The screen's buttons carry tags 1 to 6, so 7 is the first one past them. With no such button
  // to tap, the handler is called directly with a plain view.
  stray.setTag(7);
  screen->clicked(stray);
  EXPECT_TRUE(social->posts().empty());

  // A cancelled post is still recorded by the service. What must be missing is the success
  // message.
  social->setPostResponseCode(kit::kSocialResponseCancelled);
  ASSERT_TRUE(app.tapButton("朋友圈"));
  ASSERT_EQ(social->posts().size(), 1u);
  EXPECT_EQ(app.statusOverlayText(), std::nullopt);
}

TEST_F(ShareViewControllerTest, LoggedOutTheToastComesThenTheLoginScreenAndNothingIsPosted) {
  auto screen = open(ShareViewController::queryDataWithImage(picture));
  ASSERT_TRUE(screen);
  ASSERT_TRUE(app.tapButton("QQ好友"));
  ASSERT_TRUE(alertView::isShowingAlert());
  EXPECT_EQ(alertView::sharedAlert()->title(), "请先登录再分享！");
  // The two steps bracket the delay: no login screen at 1.9 seconds, but one at 1.9 + 0.2 = 2.1
  // seconds after the tap.
  app.advance(1.9);
  EXPECT_FALSE(presentedLogin());
  app.advance(0.2);
  auto login = presentedLogin();
  ASSERT_TRUE(login);
  ASSERT_TRUE(login->navigationController());
  // The login screen is the first page of a navigation controller of its own, presented over the
  // existing one rather than pushed onto it.
  EXPECT_EQ(login->navigationController()->viewControllers().front(), login);
  EXPECT_EQ(login->navigationController()->presentingViewController(), navigation);
  EXPECT_TRUE(social->posts().empty());
}

TEST_F(ShareViewControllerTest, WithoutALoginSceneNothingIsPresentedAndNothingBreaks) {
  WJUtility::sharedInstance()->mainStoryBoard()->removeScene(sharingtest::kLoginScene);
  // The scene is already gone, so clearing the flag keeps the base TearDown from removing it a
  // second time.
  addedLoginScene = false;
  auto screen = open(ShareViewController::queryDataWithImage(picture));
  ASSERT_TRUE(screen);
  // Capture starts before the tap so that it also covers the delayed attempt to present the login
  // screen, which runs while the clock advances by 2.1 seconds.
  kit::LogCapture log;
  ASSERT_TRUE(app.tapButton("朋友圈"));
  app.advance(2.1);
  EXPECT_EQ(app.topViewController(), screen);
  EXPECT_TRUE(log.contains("LoginViewController"));
}

TEST_F(ShareViewControllerTest, AQueryWithoutAPicturePostsNone) {
  logIn();
  struct Case {
    const char* name;
    std::optional<kit::Value> query;
  };
  const std::vector<Case> cases{
      {"no query", std::nullopt},
      {"no image entry", kit::Value{{"title", "x"}}},
      {"a text instead of a picture", kit::Value{{"image", "photo.png"}}},
      {"bytes that are no picture", kit::Value{{"image", kit::dataValue({1, 2, 3})}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = open(c.query);
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->image());
    // The service keeps its posts from one case to the next, so the count is compared with the one
    // before the tap and not with a fixed number.
    const std::size_t before = social->posts().size();
    ASSERT_TRUE(app.tapButton("新浪微博"));
    ASSERT_EQ(social->posts().size(), before + 1);
    EXPECT_FALSE(social->posts().back().image);
    // Taking the screen off again lets the next case open its own over the plain first page.
    navigation->popViewControllerAnimated(false);
    app.advance(5);
  }
}

TEST_F(ShareViewControllerTest, ThePostedPictureLandsInTheOutbox) {
  // From here on posts go to the local service, so the fixture's scripted one sees none of them.
  // The base TearDown clears the shared service again.
  kit::SocialService::setShared(std::make_shared<kit::LocalSocialService>());
  logIn();
  ASSERT_TRUE(open(ShareViewController::queryDataWithImage(picture)));
  ASSERT_TRUE(app.tapButton("微信好友"));
  // The folder name joins a six-digit number, 1 here, and the platform name that the record
  // repeats in its "platform" field.
  const auto folder = kit::LocalSocialService::outboxDirectory() / "000001-wxsession";
  std::ifstream in(folder / "post.json");
  ASSERT_TRUE(in) << folder;
  const auto record = kit::Value::parse(in);
  EXPECT_EQ(record["platform"], "wxsession");
  EXPECT_EQ(record["wechatMessageType"], "image");
  ASSERT_TRUE(record["image"].is_string());
  // The record holds a file name relative to its folder. Loading that file shows that the picture
  // itself was stored, not just a name for it.
  auto stored = kit::Image::fromFile((folder / record["image"].get<std::string>()).string());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), (kit::Size{24, 16}));
  EXPECT_EQ(stored->getPixel(5, 5), picture->getPixel(5, 5));
}

}  // namespace
