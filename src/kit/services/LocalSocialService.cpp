/*
 * Stores social posts as numbered folders in an outbox and turns a name typed into a login sheet
 * into an account. Sending picks the next number, writes the picture if there is one, then the
 * JSON record, and reports failure as soon as a write fails. Login answers later through the
 * sheet's callback, which writes the account's avatar before it posts the completion to the main
 * thread.
 */
#include "kit/services/LocalSocialService.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Value.h"
#include "kit/services/LoginSheet.h"

namespace kit {

namespace {

std::string nowText() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  // Broken down as UTC, which the literal Z in the format promises. The text takes 20 characters
  // and a terminator, well within the buffer.
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// The next free post number: one more than the highest folder number in the outbox.
int nextPostNumber(const std::filesystem::path& outbox) {
  // Starting from 0 makes the first post number 1 when no entry has a number.
  int highest = 0;
  for (const auto& entry : Paths::list(outbox)) {
    try {
      // stoi reads the leading decimal digits and stops at the dash, so a name starting "000012-"
      // gives 12. Names without a leading number, or with one too large, throw and are passed
      // over. Taking the highest rather than a count keeps numbers unique after deletions: with 1
      // and 4 left, the next is 5.
      highest = std::max(highest, std::stoi(entry.filename().string()));
    } catch (const std::exception&) {
    }
  }
  return highest + 1;
}

const char* wechatTypeName(WechatMessageType type) {
  switch (type) {
    case WechatMessageType::Text: return "text";
    case WechatMessageType::Image: return "image";
    case WechatMessageType::Web: return "web";
  }
  // Reached only by a value outside the enumerators.
  return "web";
}

// A plain avatar in a colour of the account's own, so accounts tell apart at a glance.
void writeAvatar(const SocialAccount& account) {
  const auto file = Paths::home() / "Social" / "avatars" / (account.openId + ".png");
  // An existing picture is kept, so repeated logins do not rewrite it.
  if (Paths::exists(file)) return;
  // The first six characters are read as hexadecimal red, green and blue: "ff8000" gives 1, about
  // 0.5 and 0. An openId that does not start with a hexadecimal digit would make stoul throw.
  const unsigned seed = std::stoul(account.openId.substr(0, 6), nullptr, 16);
  const Color color(((seed >> 16) & 0xff) / 255.0, ((seed >> 8) & 0xff) / 255.0, (seed & 0xff) / 255.0, 1);
  auto image = Image::blank(Size{100, 100}, color);
  if (!image || !Paths::writeAtomically(file, image->encodePNG())) {
    Log::line("social: could not write the avatar " + file.string());
  }
}

}  // namespace

std::string socialPlatformDisplayName(SocialPlatform platform) {
  switch (platform) {
    case SocialPlatform::WechatTimeline: return "微信朋友圈";
    case SocialPlatform::WechatSession: return "微信";
    case SocialPlatform::QZone: return "QQ空间";
    case SocialPlatform::QQ: return "QQ";
    case SocialPlatform::Sina: return "新浪微博";
    case SocialPlatform::Douban: return "豆瓣";
  }
  return "";
}

std::filesystem::path LocalSocialService::outboxDirectory() { return Paths::home() / "Outbox"; }

SocialResponse LocalSocialService::send(const SocialPost& post) {
  const std::string tag(socialPlatformTag(post.platform));
  const auto outbox = outboxDirectory();
  char number[16];
  // Zero padding makes folder names sort in posting order up to 999999.
  std::snprintf(number, sizeof number, "%06d", nextPostNumber(outbox));
  const auto folder = outbox / (std::string(number) + "-" + tag);

  Value record = Value::object();
  record["platform"] = tag;
  record["text"] = post.text;
  record["title"] = post.shareData.title;
  record["link"] = post.shareData.url;
  record["wechatMessageType"] = wechatTypeName(post.wechatMessageType);
  record["qqMessageType"] = post.qqMessageType == QQMessageType::Image ? "image" : "default";
  record["sentAt"] = nowText();
  if (post.urlResource) {
    record["urlResource"] = {{"type", post.urlResource->type == SocialUrlResource::Type::Image ? "image" : "default"},
                             {"url", post.urlResource->url}};
  } else {
    record["urlResource"] = nullptr;
  }
  record["image"] = nullptr;
  if (post.image) {
    // JPEG has no transparency, so a picture with an alpha channel is stored as PNG.
    const bool png = post.image->hasAlpha();
    const std::string name = png ? "image.png" : "image.jpg";
    const auto bytes = png ? post.image->encodePNG() : post.image->encodeJPEG(0.9);
    // Returning here leaves the folder without post.json, which marks the post as incomplete.
    if (bytes.empty() || !Paths::writeAtomically(folder / name, bytes)) {
      Log::line("social: could not write the picture of a " + tag + " post to " + folder.string());
      return {kSocialResponseFailed, "the picture could not be stored"};
    }
    // Set only after the picture is stored, so the record never names a file that failed to write.
    record["image"] = name;
  }
  // The record is written last: a post folder with a record is a complete post.
  if (!Paths::writeAtomically(folder / "post.json", jsonText(record, 2) + "\n")) {
    Log::line("social: could not write the " + tag + " post to " + folder.string());
    return {kSocialResponseFailed, "the post could not be stored"};
  }
  Log::line("social: " + tag + " post stored in " + folder.string());
  return {kSocialResponseSuccess, ""};
}

void LocalSocialService::login(SocialPlatform platform, LoginCompletion completion) {
  auto sheet = std::make_shared<LoginSheet>(
      "登录" + socialPlatformDisplayName(platform),
      [platform, completion](const std::optional<std::string>& userName) {
        if (!userName) {
          if (completion) onMain([completion] { completion({kSocialResponseCancelled, "cancelled"}, std::nullopt); });
          return;
        }
        auto account = SocialAccount::make(platform, *userName);
        // A failed avatar write is only logged; the login still succeeds.
        writeAvatar(account);
        Log::line("social: logged in to " + std::string(socialPlatformTag(platform)) + " as " + *userName);
        if (completion) onMain([completion, account] { completion({kSocialResponseSuccess, ""}, account); });
      });
  if (!sheet->show()) {
    // The sheet answers "cancelled" as it goes; the caller hears the login did not happen.
    sheet.reset();
  }
}

}  // namespace kit
