/*
 * Stands in for the social platforms by recording requests and answering from values set
 * beforehand.
 */
#include "kit/services/ScriptedSocialService.h"

namespace kit {

SocialResponse ScriptedSocialService::send(const SocialPost& post) {
  posts_.push_back(post);
  return {postResponseCode_, ""};
}

void ScriptedSocialService::login(SocialPlatform platform, LoginCompletion completion) {
  loginRequests_.push_back(platform);
  std::optional<std::string> name;
  // One scripted answer is used up per login, even without a completion, so later logins stay in
  // step with the script.
  if (!logins_.empty()) {
    name = logins_.front();
    logins_.pop_front();
  }
  if (!completion) return;
  if (name) {
    auto account = SocialAccount::make(platform, *name);
    onMain([completion, account] { completion({kSocialResponseSuccess, ""}, account); });
  } else {
    onMain([completion] { completion({kSocialResponseCancelled, "cancelled"}, std::nullopt); });
  }
}

}  // namespace kit
