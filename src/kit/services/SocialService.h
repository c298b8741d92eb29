#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/graphics/Image.h"

namespace kit {

// The social platforms a post or a login can go to.
enum class SocialPlatform { WechatTimeline, WechatSession, QZone, QQ, Sina, Douban };

// The platform's tag as it appears in outbox records and logs ("wxtimeline", "wxsession", "qzone",
// "qq", "sina", "douban"), and back; nothing for an unknown tag.
std::string_view socialPlatformTag(SocialPlatform platform);
std::optional<SocialPlatform> socialPlatformFromTag(std::string_view tag);
const std::vector<SocialPlatform>& allSocialPlatforms();

// Response codes of posts and logins.
inline constexpr int kSocialResponseSuccess = 200;
inline constexpr int kSocialResponseCancelled = 5010;
inline constexpr int kSocialResponseFailed = 5050;

struct SocialResponse {
  int responseCode = kSocialResponseFailed;
  std::string message;
  bool succeeded() const { return responseCode == kSocialResponseSuccess; }
};

// The account a platform login answers with. The same platform and user name always give the
// same open id and token, so a user who logs in again is the same user to the server.
struct SocialAccount {
  SocialPlatform platform = SocialPlatform::QQ;
  std::string userName;
  std::string openId;
  std::string accessToken;
  std::string iconURL;

  static SocialAccount make(SocialPlatform platform, const std::string& userName);
};

enum class WechatMessageType { Text, Image, Web };
enum class QQMessageType { Default, Image };

// Title and link a platform shows with the next posts to it.
struct SocialShareData {
  std::string title;
  std::string url;
};

struct SocialUrlResource {
  enum class Type { Default, Image };
  Type type = Type::Default;
  std::string url;
};

// The keys the app registers with (see the registration calls below).
struct SocialRegistration {
  std::string appKey;
  std::string qqAppId, qqAppKey, qqUrl;
  std::string wechatAppId, wechatSecret, wechatUrl;
  std::string sinaAppKey, sinaRedirectURL;
};

// One post as it leaves the app: the settings in force at posting time are part of it.
struct SocialPost {
  SocialPlatform platform = SocialPlatform::QQ;
  std::string text;
  ImagePtr image;
  std::optional<SocialUrlResource> urlResource;
  SocialShareData shareData;
  WechatMessageType wechatMessageType = WechatMessageType::Web;
  QQMessageType qqMessageType = QQMessageType::Default;
};

// Social login and sharing. Registration and share settings are kept here; posting and logging in
// are the implementation's. Completions run on the main queue. Main thread only.
class SocialService {
 public:
  using PostCompletion = std::function<void(const SocialResponse&)>;
  using LoginCompletion = std::function<void(const SocialResponse&, const std::optional<SocialAccount>&)>;

  virtual ~SocialService() = default;

  // The service the app uses; a LocalSocialService until another is set (tests set a scripted one).
  static std::shared_ptr<SocialService> shared();
  static void setShared(std::shared_ptr<SocialService> service);

  void setAppKey(std::string appKey);
  void setQQWithAppId(std::string appId, std::string appKey, std::string url);
  void setWXAppId(std::string appId, std::string appSecret, std::string url);
  void openNewSinaSSOWithAppKey(std::string appKey, std::string redirectURL);
  const SocialRegistration& registration() const { return registration_; }

  // Settings that stay in force for every later post.
  void setWechatMessageType(WechatMessageType type) { wechatMessageType_ = type; }
  WechatMessageType wechatMessageType() const { return wechatMessageType_; }
  void setQQMessageType(QQMessageType type) { qqMessageType_ = type; }
  QQMessageType qqMessageType() const { return qqMessageType_; }
  void setShareData(SocialPlatform platform, SocialShareData data) { shareData_[platform] = std::move(data); }
  SocialShareData shareData(SocialPlatform platform) const;

  // Whether `url` is a callback of one of the registered platforms (their URL schemes, or the
  // Weibo redirect address); such a URL is consumed here.
  bool handleOpenURL(const std::string& url);

  // Posts to each platform in turn; the completion runs once per platform.
  void postSNS(const std::vector<SocialPlatform>& platforms, std::string text, ImagePtr image,
               std::optional<SocialUrlResource> urlResource, PostCompletion completion);
  virtual void login(SocialPlatform platform, LoginCompletion completion) = 0;

 protected:
  virtual SocialResponse send(const SocialPost& post) = 0;
  // Runs `task` on the main queue.
  static void onMain(std::function<void()> task);

 private:
  SocialRegistration registration_;
  WechatMessageType wechatMessageType_ = WechatMessageType::Web;
  QQMessageType qqMessageType_ = QQMessageType::Default;
  std::map<SocialPlatform, SocialShareData> shareData_;
};

}  // namespace kit
