#pragma once

#include <filesystem>

#include "kit/services/SocialService.h"

namespace kit {

// Social service that a person can watch at work: every post is written to the outbox folder
// (<home>/Outbox, one folder per post and platform holding "post.json" and the picture as
// "image.png", or "image.jpg" for an opaque one) and reported as sent; a login asks for a user
// name in a LoginSheet and answers with that user's stable account.
class LocalSocialService : public SocialService {
 public:
  static std::filesystem::path outboxDirectory();

  void login(SocialPlatform platform, LoginCompletion completion) override;

 protected:
  SocialResponse send(const SocialPost& post) override;
};

// The platform's name as a person reads it on the login sheet.
std::string socialPlatformDisplayName(SocialPlatform platform);

}  // namespace kit
