/*
 * A push service double that talks to no server: calls from the app are appended to lists that a
 * test reads back, while receive() plays the server's side. The token fixed at construction
 * decides how every registration ends. The lists only grow, so entries keep call order and
 * repeats.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/services/PushService.h"

namespace kit {

// Push for tests: answers registration with the token it is given (nothing: a failure) and keeps
// what the app handed it.
class ScriptedPushService : public PushService {
 public:
  // Sixty-four hexadecimal digits by default; pass std::nullopt to have registration refused.
  explicit ScriptedPushService(std::optional<std::string> token = std::string(64, 'a')) : token_(std::move(token)) {}

  void registerForRemoteNotificationTypes(unsigned types, const std::vector<std::string>& categories) override;
  void setupWithOption(const Value& launchOptions) override { launchOptions_.push_back(launchOptions); }
  void registerDeviceToken(const std::string& deviceToken) override { registeredTokens_.push_back(deviceToken); }
  void handleRemoteNotification(const Value& userInfo) override { handled_.push_back(userInfo); }
  // Counted as well as cleared, because a badge already at 0 would not show that a reset took
  // place.
  void resetBadge() override {
    badge_ = 0;
    ++badgeResets_;
  }
  int badge() const override { return badge_; }

  // A notification arriving from the server.
  void receive(const Value& userInfo, int badge);

  const std::vector<unsigned>& registeredTypes() const { return registeredTypes_; }
  const std::vector<Value>& launchOptions() const { return launchOptions_; }
  const std::vector<std::string>& registeredTokens() const { return registeredTokens_; }
  const std::vector<Value>& handled() const { return handled_; }
  int badgeResets() const { return badgeResets_; }

 private:
  std::optional<std::string> token_;
  int badge_ = 0;
  int badgeResets_ = 0;
  std::vector<unsigned> registeredTypes_;
  std::vector<Value> launchOptions_;
  std::vector<std::string> registeredTokens_;
  std::vector<Value> handled_;
};

}  // namespace kit
