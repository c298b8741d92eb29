/*
 * Checks sharing and login through the local social service, which writes posts into an outbox
 * folder and asks for a name in a sheet, and through the scripted one, which answers from a
 * prepared list. Completions run on the main queue, so a test makes the call, drains and then
 * looks at the responses. For posts it goes on to read the stored folder, whose post.json and
 * picture show what was sent. The last test registers app ids and checks which callback addresses
 * the service accepts as its own.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ServicesTestSupport.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Value.h"
#include "kit/services/LocalSocialService.h"
#include "kit/services/LoginSheet.h"
#include "kit/services/ScriptedSocialService.h"

namespace fs = std::filesystem;
using namespace kit;

namespace {

class SocialServiceTest : public servicestest::ServicesTest {
 protected:
  // Posts and returns the response the completion received.
  std::vector<SocialResponse> post(SocialService& service, std::vector<SocialPlatform> platforms, std::string text,
                                   ImagePtr image, std::optional<SocialUrlResource> link = std::nullopt) {
    // The completion fills this local by reference, so drain() has to run before the return. It is
    // called once per platform, which is why a list is returned.
    std::vector<SocialResponse> responses;
    service.postSNS(platforms, std::move(text), std::move(image), std::move(link),
                    [&](const SocialResponse& r) { responses.push_back(r); });
    EXPECT_TRUE(responses.empty()) << "completions run on the main queue, not inside the call";
    drain();
    return responses;
  }

  // The tests rely on this listing being in posting order: back() is taken as the latest post and
  // index 0 as the first.
  std::vector<fs::path> outbox() const { return Paths::list(LocalSocialService::outboxDirectory()); }

  // A missing post.json gives a null value and broken JSON a discarded one, so a bad record fails
  // the caller's comparison and does not throw here.
  static Value record(const fs::path& folder) {
    auto text = Paths::readText(folder / "post.json");
    return text ? Value::parse(*text, nullptr, false) : Value();
  }

  // The call count separates a login still waiting, 0, from one answered once; the default
  // response alone could not show that.
  struct LoginResult {
    int calls = 0;
    SocialResponse response;
    std::optional<SocialAccount> account;
  };
  // Builds a completion that writes into the given result. It keeps a reference, so the result
  // must outlive the login, up to the drain() that delivers the answer.
  static SocialService::LoginCompletion capture(LoginResult& into) {
    return [&into](const SocialResponse& r, const std::optional<SocialAccount>& a) {
      ++into.calls;
      into.response = r;
      into.account = a;
    };
  }
};

}  // namespace

TEST_F(SocialServiceTest, PlatformTagsRoundTrip) {
  std::vector<std::string> tags;
  for (auto p : allSocialPlatforms()) {
    tags.emplace_back(socialPlatformTag(p));
    EXPECT_EQ(socialPlatformFromTag(socialPlatformTag(p)), p);
  }
  // The order counts as well as the names, since the list is compared element by element.
  EXPECT_EQ(tags, (std::vector<std::string>{"wxtimeline", "wxsession", "qzone", "qq", "sina", "douban"}));
  EXPECT_FALSE(socialPlatformFromTag("facebook"));
}

TEST_F(SocialServiceTest, EachPostLandsInTheOutboxUnderItsPlatformTag) {
  LocalSocialService service;
  // Clearing the alpha flag marks the picture as opaque, which decides the file format checked
  // below.
  auto photo = Image::blank(Size(40, 30), Color(0.2, 0.4, 0.6, 1))->withAlphaFlag(false);
  for (auto platform : allSocialPlatforms()) {
    const std::string tag(socialPlatformTag(platform));
    SCOPED_TRACE(tag);
    const auto responses = post(service, {platform}, "看电影 " + tag, photo, SocialUrlResource{{}, "http://example.com/" + tag});
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].responseCode, kSocialResponseSuccess);

    // The outbox grows by one folder per round, so the last entry belongs to the post just made.
    const auto folder = outbox().back();
    EXPECT_TRUE(folder.filename().string().ends_with("-" + tag));
    const Value r = record(folder);
    EXPECT_EQ(r["platform"], tag);
    EXPECT_EQ(r["text"], "看电影 " + tag);
    EXPECT_EQ(r["urlResource"]["url"], "http://example.com/" + tag);
    // An opaque picture goes out as JPEG, and it is the picture that was posted.
    ASSERT_EQ(r["image"], "image.jpg");
    auto stored = Image::fromFile((folder / "image.jpg").string());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pixelWidth(), 40);
    EXPECT_EQ(stored->pixelHeight(), 30);
  }
  // One folder per platform, so no post has overwritten an earlier one.
  EXPECT_EQ(outbox().size(), allSocialPlatforms().size());
}

TEST_F(SocialServiceTest, APostToSeveralPlatformsAnswersForEach) {
  LocalSocialService service;
  // QQ is asked for before QZone, the reverse of their order in allSocialPlatforms(), so the
  // folders checked below must follow the order of the request.
  const auto responses = post(service, {SocialPlatform::QQ, SocialPlatform::QZone}, "两处", nullptr);
  ASSERT_EQ(responses.size(), 2u);
  const auto folders = outbox();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_TRUE(folders[0].filename().string().ends_with("-qq"));
  EXPECT_TRUE(folders[1].filename().string().ends_with("-qzone"));
  // Without a picture nothing but the record is written.
  EXPECT_TRUE(record(folders[0])["image"].is_null());
  // The single entry is post.json.
  EXPECT_EQ(Paths::list(folders[0]).size(), 1u);
}

TEST_F(SocialServiceTest, TransparentPicturesKeepTheirAlphaAsPNG) {
  LocalSocialService service;
  post(service, {SocialPlatform::Sina}, "", Image::blank(Size(8, 8), Color(1, 0, 0, 0.5)));
  const auto folder = outbox().back();
  EXPECT_EQ(record(folder)["image"], "image.png");
  auto stored = Image::fromFile((folder / "image.png").string());
  ASSERT_TRUE(stored);
  // The tolerance allows for rounding to eight bits, where 0.5 becomes 128/255, about 0.502.
  EXPECT_NEAR(stored->getPixel(4, 4).a, 0.5, 0.01);
}

TEST_F(SocialServiceTest, SettingsStayInForceForLaterPosts) {
  LocalSocialService service;
  service.setWechatMessageType(WechatMessageType::Image);
  service.setQQMessageType(QQMessageType::Image);
  service.setShareData(SocialPlatform::QZone, {"帧趣坊", "http://example.com/app"});
  // A text of one blank is stored as it is, neither trimmed nor refused. This call makes one
  // folder and the next one two, in the order of their platforms.
  post(service, {SocialPlatform::QZone}, " ", nullptr);
  post(service, {SocialPlatform::WechatSession, SocialPlatform::QQ}, "", nullptr);
  const auto folders = outbox();
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(record(folders[0])["title"], "帧趣坊");
  EXPECT_EQ(record(folders[0])["link"], "http://example.com/app");
  EXPECT_EQ(record(folders[0])["text"], " ");
  EXPECT_EQ(record(folders[1])["wechatMessageType"], "image");
  EXPECT_EQ(record(folders[1])["title"], "");  // share data is per platform
  EXPECT_EQ(record(folders[2])["qqMessageType"], "image");
}

TEST_F(SocialServiceTest, APostThatCannotBeStoredIsNotReportedAsSent) {
  // A file where the outbox folder should be.
  ASSERT_TRUE(Paths::writeAtomically(LocalSocialService::outboxDirectory(), std::string_view("in the way")));
  LocalSocialService service;
  LogCapture log;
  const auto responses = post(service, {SocialPlatform::QQ}, "lost?", Image::blank(Size(4, 4), Color(0, 0, 0, 1)));
  // A failed write still runs the completion once, so the caller is not left waiting.
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_NE(responses[0].responseCode, kSocialResponseSuccess);
  EXPECT_TRUE(log.contains("social: could not write"));
}

TEST_F(SocialServiceTest, APostWithBrokenTextIsStoredNotThrown) {
  LocalSocialService service;
  std::vector<SocialResponse> responses;
  // The text ends in two bytes of a three-byte character, which a strict JSON writer would refuse
  // with an exception.
  EXPECT_NO_THROW(responses = post(service, {SocialPlatform::QQ}, "影\xe5\xbd", nullptr));
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].responseCode, kSocialResponseSuccess);
  ASSERT_EQ(outbox().size(), 1u);
  EXPECT_TRUE(record(outbox()[0])["text"].is_string());
}

TEST_F(SocialServiceTest, LoginAsksInASheetAndAnswersWithAStableAccount) {
  LocalSocialService service;
  LoginResult result;
  service.login(SocialPlatform::QQ, capture(result));
  // The sheet is up as soon as login() returns, before the queue is run; the answer is what waits
  // for drain().
  auto sheet = LoginSheet::visibleSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "登录QQ");
  EXPECT_EQ(sheet->superview().get(), window.get());

  // An empty name is refused and the sheet stays.
  EXPECT_FALSE(sheet->answer("   "));
  EXPECT_TRUE(LoginSheet::visibleSheet());

  // As a person: type the name, tap "登录".
  sheet->nameField()->setText(" 小明 ");
  auto button = sheet->loginButton();
  // Takes the middle of the button, converted to window coordinates, so the tap goes through the
  // window as a touch would and not straight to the button.
  window->tap(button->convertPoint(Point(button->bounds().width() / 2, button->bounds().height() / 2), window.get()));
  EXPECT_FALSE(LoginSheet::visibleSheet());
  // The tap closes the sheet at once, but the completion is still queued.
  EXPECT_EQ(result.calls, 0);
  drain();
  ASSERT_EQ(result.calls, 1);
  EXPECT_EQ(result.response.responseCode, kSocialResponseSuccess);
  ASSERT_TRUE(result.account);
  // The blanks typed around the name are gone, so they do not lead to a different account.
  EXPECT_EQ(result.account->userName, "小明");
  EXPECT_EQ(result.account->platform, SocialPlatform::QQ);
  EXPECT_EQ(result.account->openId.size(), 32u);
  EXPECT_FALSE(result.account->accessToken.empty());
  ASSERT_TRUE(result.account->iconURL.starts_with("file://"));
  EXPECT_TRUE(Image::fromFile(result.account->iconURL.substr(7)));

  // The same name on the same platform is the same account; on another platform it is not.
  const auto again = SocialAccount::make(SocialPlatform::QQ, "小明");
  EXPECT_EQ(again.openId, result.account->openId);
  EXPECT_EQ(again.accessToken, result.account->accessToken);
  EXPECT_NE(SocialAccount::make(SocialPlatform::Sina, "小明").openId, again.openId);
  EXPECT_NE(SocialAccount::make(SocialPlatform::QQ, "小红").openId, again.openId);
}

TEST_F(SocialServiceTest, ALoginThatIsNotAnsweredReportsCancelled) {
  LocalSocialService service;
  // Cancelled in the sheet.
  LoginResult cancelled;
  service.login(SocialPlatform::Douban, capture(cancelled));
  ASSERT_TRUE(LoginSheet::visibleSheet());
  EXPECT_EQ(LoginSheet::visibleSheet()->title(), "登录豆瓣");
  LoginSheet::visibleSheet()->cancel();
  drain();
  EXPECT_EQ(cancelled.calls, 1);
  EXPECT_EQ(cancelled.response.responseCode, kSocialResponseCancelled);
  EXPECT_FALSE(cancelled.account);

  // A second login while one sheet is up is refused, the first one keeps its sheet.
  LoginResult first, second;
  service.login(SocialPlatform::QQ, capture(first));
  service.login(SocialPlatform::Sina, capture(second));
  // The refusal of the second login is delivered here, while the first is still waiting with 0
  // calls.
  drain();
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(second.response.responseCode, kSocialResponseCancelled);
  EXPECT_EQ(first.calls, 0);
  ASSERT_TRUE(LoginSheet::visibleSheet());
  // Answers the sheet that stayed up and finishes the first login, so the refused one has not
  // disturbed its completion.
  LoginSheet::visibleSheet()->answer("a");
  drain();
  EXPECT_EQ(first.calls, 1);
  EXPECT_TRUE(first.account);

  // Nowhere to ask: no key window.
  window.reset();
  LoginResult nowhere;
  service.login(SocialPlatform::QQ, capture(nowhere));
  drain();
  EXPECT_EQ(nowhere.calls, 1);
  EXPECT_EQ(nowhere.response.responseCode, kSocialResponseCancelled);
}

TEST_F(SocialServiceTest, ScriptedServiceAnswersFromItsScriptAndKeepsPosts) {
  ScriptedSocialService service;
  // Answers are used up in order: a name logs in, an empty entry cancels, and the third login,
  // with no entry left, is cancelled too.
  service.scriptLogin("小明");
  service.scriptLogin(std::nullopt);
  LoginResult named, cancelled, unscripted;
  service.login(SocialPlatform::QQ, capture(named));
  service.login(SocialPlatform::Sina, capture(cancelled));
  service.login(SocialPlatform::Sina, capture(unscripted));
  drain();
  ASSERT_TRUE(named.account);
  // The scripted answer is the account the sheet gives for that name.
  EXPECT_EQ(named.account->openId, SocialAccount::make(SocialPlatform::QQ, "小明").openId);
  EXPECT_EQ(cancelled.response.responseCode, kSocialResponseCancelled);
  EXPECT_EQ(unscripted.response.responseCode, kSocialResponseCancelled);
  // Cancelled logins are recorded as requests as well.
  EXPECT_EQ(service.loginRequests().size(), 3u);

  service.setShareData(SocialPlatform::QZone, {"帧趣坊", "http://example.com"});
  // The code affects the answer alone: the post below is reported as failed and is still kept,
  // together with the share data set for its platform.
  service.setPostResponseCode(kSocialResponseFailed);
  const auto responses = post(service, {SocialPlatform::QZone}, " ", nullptr);
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].responseCode, kSocialResponseFailed);
  ASSERT_EQ(service.posts().size(), 1u);
  EXPECT_EQ(service.posts()[0].shareData.title, "帧趣坊");
  EXPECT_EQ(service.posts()[0].text, " ");
}

TEST_F(SocialServiceTest, OnlyCallbacksOfRegisteredPlatformsAreHandled) {
  LocalSocialService service;
  EXPECT_FALSE(service.handleOpenURL("wx0123456789abcdef://oauth?code=1"));  // nothing registered yet

  service.setAppKey("0123456789abcdef01234567");
  service.setQQWithAppId("1104821234", "AbCdEf0123456789", "http://social.example.com/social");
  service.setWXAppId("wx0123456789abcdef", "0123456789abcdef0123456789abcdef", "http://social.example.com/social");
  service.openNewSinaSSOWithAppKey("3921701234", "http://sns.example.com/sina2/callback");
  EXPECT_EQ(service.registration().qqAppKey, "AbCdEf0123456789");

  struct Case {
    const char* url;
    bool ours;
  };
  // The accepted rows show the forms a callback takes: the WeChat id as the scheme in either case,
  // "tencent" and the decimal QQ id, "QQ" and the same id in hexadecimal, "wb" and the Sina key,
  // and the Sina redirect address with a query added. An unregistered WeChat id and an unrelated
  // web address are turned down.
  const Case cases[] = {
      {"wx0123456789abcdef://oauth?code=1", true},
      {"WX0123456789ABCDEF://pay", true},
      {"tencent1104821234://qzapp/mqzone/0", true},
      {"QQ41DA3BF2://response_from_qq?source=qq", true},  // 1104821234 in hexadecimal
      {"wb3921701234://response?id=1", true},
      {"http://sns.example.com/sina2/callback?code=abc", true},
      {"wx9999999999999999://oauth", false},
      {"http://example.com/", false},
      {"no scheme at all", false},
      {"", false},
  };
  // Text without a scheme and the empty string must give false like a foreign address.
  for (const auto& c : cases) EXPECT_EQ(service.handleOpenURL(c.url), c.ours) << c.url;
}
