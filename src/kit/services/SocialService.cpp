/*
 * Holds the parts of social sharing that do not depend on how a post is sent: platform tags,
 * derived accounts, the shared service, registration keys and callback matching. Keys and share
 * settings are stored first and read later, by handleOpenURL() and postSNS(), so they must be set
 * before those calls to count. postSNS() copies the current settings into each post, hands it to
 * the virtual send() and queues the response for the main queue.
 */
#include "kit/services/SocialService.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <utility>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Text.h"
#include "kit/services/LocalSocialService.h"

namespace kit {

namespace {

struct PlatformName {
  SocialPlatform platform;
  std::string_view tag;
};
// Both lookups and the platform list walk this table, so a new platform needs a row here. Tags
// also feed the open id hash: changing one gives its users different ids and tokens.
constexpr std::array<PlatformName, 6> kPlatforms{{
    {SocialPlatform::WechatTimeline, "wxtimeline"},
    {SocialPlatform::WechatSession, "wxsession"},
    {SocialPlatform::QZone, "qzone"},
    {SocialPlatform::QQ, "qq"},
    {SocialPlatform::Sina, "sina"},
    {SocialPlatform::Douban, "douban"},
}};

std::string lower(std::string_view text) {
  std::string out(text);
  // Taken as unsigned char because std::tolower is undefined for negative values other than EOF,
  // which bytes above 127 can be as plain char.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::mutex& sharedMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<SocialService>& sharedSlot() {
  static std::shared_ptr<SocialService> service;
  return service;
}

}  // namespace

std::string_view socialPlatformTag(SocialPlatform platform) {
  for (const auto& p : kPlatforms) {
    if (p.platform == platform) return p.tag;
  }
  return "unknown";
}

std::optional<SocialPlatform> socialPlatformFromTag(std::string_view tag) {
  for (const auto& p : kPlatforms) {
    if (p.tag == tag) return p.platform;
  }
  return std::nullopt;
}

const std::vector<SocialPlatform>& allSocialPlatforms() {
  static const std::vector<SocialPlatform> all = [] {
    std::vector<SocialPlatform> v;
    for (const auto& p : kPlatforms) v.push_back(p.platform);
    return v;
  }();
  return all;
}

SocialAccount SocialAccount::make(SocialPlatform platform, const std::string& userName) {
  SocialAccount account;
  account.platform = platform;
  account.userName = userName;
  // The newline separates the fields and occurs in no tag, so two different pairs of platform and
  // name never hash the same text. The token follows from the open id, so it is just as
  // repeatable.
  account.openId = text::md5Hex(std::string(socialPlatformTag(platform)) + "\n" + userName);
  account.accessToken = text::md5Hex("token\n" + account.openId);
  account.iconURL = "file://" + (Paths::home() / "Social" / "avatars" / (account.openId + ".png")).string();
  return account;
}

// Created under the lock, so concurrent first callers get the same object. The lock guards the
// slot alone, not the service's settings. After setShared(nullptr) the next call makes a new local
// service.
std::shared_ptr<SocialService> SocialService::shared() {
  std::lock_guard lock(sharedMutex());
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<LocalSocialService>();
  return slot;
}

void SocialService::setShared(std::shared_ptr<SocialService> service) {
  std::lock_guard lock(sharedMutex());
  sharedSlot() = std::move(service);
}

void SocialService::setAppKey(std::string appKey) { registration_.appKey = std::move(appKey); }

void SocialService::setQQWithAppId(std::string appId, std::string appKey, std::string url) {
  registration_.qqAppId = std::move(appId);
  registration_.qqAppKey = std::move(appKey);
  registration_.qqUrl = std::move(url);
}

void SocialService::setWXAppId(std::string appId, std::string appSecret, std::string url) {
  registration_.wechatAppId = std::move(appId);
  registration_.wechatSecret = std::move(appSecret);
  registration_.wechatUrl = std::move(url);
}

void SocialService::openNewSinaSSOWithAppKey(std::string appKey, std::string redirectURL) {
  registration_.sinaAppKey = std::move(appKey);
  registration_.sinaRedirectURL = std::move(redirectURL);
}

SocialShareData SocialService::shareData(SocialPlatform platform) const {
  auto it = shareData_.find(platform);
  return it == shareData_.end() ? SocialShareData{} : it->second;
}

bool SocialService::handleOpenURL(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  // Schemes are compared in lower case, since URL schemes ignore case; the redirect address below
  // must match exactly, as a prefix.
  const std::string scheme = lower(std::string_view(url).substr(0, colon));

  std::vector<std::string> ours;
  const auto& r = registration_;
  if (!r.wechatAppId.empty()) ours.push_back(lower(r.wechatAppId));
  if (!r.qqAppId.empty()) {
    ours.push_back("tencent" + lower(r.qqAppId));
    // The QQ client also calls back on "QQ" followed by the app id as eight hexadecimal digits.
    try {
      // An app id of 255 becomes "qq000000ff". An id that std::stoull cannot read throws, and then
      // QQ is left with the "tencent" form.
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08llx", std::stoull(r.qqAppId));
      ours.push_back(std::string("qq") + hex);
    } catch (const std::exception&) {
    }
  }
  if (!r.sinaAppKey.empty()) ours.push_back("wb" + lower(r.sinaAppKey));

  bool handled = std::find(ours.begin(), ours.end(), scheme) != ours.end();
  if (!handled && !r.sinaRedirectURL.empty() && url.rfind(r.sinaRedirectURL, 0) == 0) handled = true;
  if (handled) Log::line("social: callback " + url);
  return handled;
}

void SocialService::postSNS(const std::vector<SocialPlatform>& platforms, std::string text, ImagePtr image,
                            std::optional<SocialUrlResource> urlResource, PostCompletion completion) {
  // An empty platform list sends nothing and never runs the completion.
  for (const auto platform : platforms) {
    SocialPost post;
    post.platform = platform;
    post.text = text;
    post.image = image;
    post.urlResource = urlResource;
    post.shareData = shareData(platform);
    post.wechatMessageType = wechatMessageType_;
    post.qqMessageType = qqMessageType_;
    // send() returns before the next platform starts; each queued task carries its own copy of the
    // response.
    const SocialResponse response = send(post);
    if (completion) onMain([completion, response] { completion(response); });
  }
}

void SocialService::onMain(std::function<void()> task) { DispatchQueue::main()->async(std::move(task)); }

}  // namespace kit
