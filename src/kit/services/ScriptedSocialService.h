#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "kit/services/SocialService.h"

namespace kit {

// Social service for tests: keeps every post, answers posts with a chosen response code, and
// answers logins from a script (a user name gives that user's account, nothing a cancellation).
// Without a scripted answer a login is cancelled.
class ScriptedSocialService : public SocialService {
 public:
  void setPostResponseCode(int code) { postResponseCode_ = code; }
  void scriptLogin(std::optional<std::string> userName) { logins_.push_back(std::move(userName)); }

  const std::vector<SocialPost>& posts() const { return posts_; }
  const std::vector<SocialPlatform>& loginRequests() const { return loginRequests_; }

  void login(SocialPlatform platform, LoginCompletion completion) override;

 protected:
  SocialResponse send(const SocialPost& post) override;

 private:
  int postResponseCode_ = kSocialResponseSuccess;
  std::deque<std::optional<std::string>> logins_;
  std::vector<SocialPost> posts_;
  std::vector<SocialPlatform> loginRequests_;
};

}  // namespace kit
