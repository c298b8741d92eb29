#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"

namespace kit {

// Notification types, as a bit set (badge | sound | alert is 7).
inline constexpr unsigned kPushTypeBadge = 1u << 0;
inline constexpr unsigned kPushTypeSound = 1u << 1;
inline constexpr unsigned kPushTypeAlert = 1u << 2;

// Push notifications. Handlers run on the main queue. Main thread only.
class PushService {
 public:
  // The device token as lowercase hexadecimal, or nothing and the reason.
  using RegistrationHandler = std::function<void(const std::optional<std::string>& deviceToken, const std::string& error)>;
  using NotificationHandler = std::function<void(const Value& userInfo)>;

  virtual ~PushService() = default;

  // Asks for the token; the registration handler hears the answer.
  virtual void registerForRemoteNotificationTypes(unsigned types, const std::vector<std::string>& categories) = 0;
  // Set-up at launch; a launch that came from a notification delivers it to the notification handler.
  virtual void setupWithOption(const Value& launchOptions) = 0;
  virtual void registerDeviceToken(const std::string& deviceToken) = 0;
  virtual void handleRemoteNotification(const Value& userInfo) = 0;
  virtual void resetBadge() = 0;
  virtual int badge() const = 0;

  void setRegistrationHandler(RegistrationHandler handler) { registrationHandler_ = std::move(handler); }
  void setNotificationHandler(NotificationHandler handler) { notificationHandler_ = std::move(handler); }

 protected:
  RegistrationHandler registrationHandler_;
  NotificationHandler notificationHandler_;
};

}  // namespace kit
