#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "kit/services/PushService.h"

namespace kit {

// Push without a push server: the device token is made once per app home and kept in
// <home>/Library/Push/device-token; notifications are delivered locally with
// `deliverLocalNotification`, as if the server had sent them.
class LocalPushService : public PushService {
 public:
  // The token of this app home, made on first use; nothing when it cannot be stored.
  static std::optional<std::string> deviceToken();
  static std::filesystem::path tokenFile();

  void registerForRemoteNotificationTypes(unsigned types, const std::vector<std::string>& categories) override;
  void setupWithOption(const Value& launchOptions) override;
  void registerDeviceToken(const std::string& deviceToken) override;
  void handleRemoteNotification(const Value& userInfo) override;
  void resetBadge() override { badge_ = 0; }
  int badge() const override { return badge_; }

  // Hands `userInfo` to the notification handler on the main queue; its "aps" "badge" number, when
  // present, becomes the badge.
  void deliverLocalNotification(const Value& userInfo);

  unsigned registeredTypes() const { return types_; }
  const std::string& registeredToken() const { return registeredToken_; }
  bool isSetUp() const { return setUp_; }

 private:
  unsigned types_ = 0;
  bool setUp_ = false;
  int badge_ = 0;
  std::string registeredToken_;
};

}  // namespace kit
