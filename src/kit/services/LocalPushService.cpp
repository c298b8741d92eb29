/*
 * Stands in for a push server by making and storing a device token and by passing notifications to
 * the app's handler. Registration and delivery both finish by posting a copy of the relevant
 * handler to the main queue, so replacing a handler later does not affect calls already posted.
 * The notification handler has to be set before setup if a launch notification is to reach it.
 */
#include "kit/services/LocalPushService.h"

#include <openssl/rand.h>

#include <array>
#include <cctype>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Text.h"

namespace kit {

namespace {

bool isToken(const std::string& text) {
  if (text.size() != 64) return false;
  for (unsigned char c : text) {
    if (!std::isxdigit(c) || std::isupper(c)) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path LocalPushService::tokenFile() { return Paths::home() / "Library" / "Push" / "device-token"; }

std::optional<std::string> LocalPushService::deviceToken() {
  const auto file = tokenFile();
  if (auto stored = Paths::readText(file)) {
    // The file ends in the newline added when storing, which has to go before the exact length
    // test.
    const std::string token = text::trim(*stored);
    if (isToken(token)) return token;
    Log::line("push: the stored device token is unreadable; making a new one");
  }
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    Log::line("push: no random bytes for a device token");
    return std::nullopt;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    // High half first: byte 0x3f becomes "3f", so 32 bytes give the 64 digits isToken expects.
    token += kHex[b >> 4];
    token += kHex[b & 0xf];
  }
  // A token that could not be stored is withheld, since the next call would make a different one.
  if (!Paths::writeAtomically(file, token + "\n")) {
    Log::line("push: could not store the device token in " + file.string());
    return std::nullopt;
  }
  return token;
}

void LocalPushService::registerForRemoteNotificationTypes(unsigned types, const std::vector<std::string>&) {
  // Bits outside the three known types are dropped, so a request made only of unknown bits fails
  // as if it were empty.
  types_ = types & (kPushTypeBadge | kPushTypeSound | kPushTypeAlert);
  std::optional<std::string> token;
  std::string error;
  if (types_ == 0) {
    error = "no notification types asked for";
  } else if (!(token = deviceToken())) {
    error = "no device token could be made";
  }
  if (!registrationHandler_) return;
  // The handler gets either a token with an empty error or no token with a reason.
  DispatchQueue::main()->async([handler = registrationHandler_, token, error] { handler(token, error); });
}

void LocalPushService::setupWithOption(const Value& launchOptions) {
  setUp_ = true;
  Log::line("push: set up");
  // A launch from a notification carries it under this key.
  if (launchOptions.is_object()) {
    auto it = launchOptions.find("UIApplicationLaunchOptionsRemoteNotificationKey");
    if (it != launchOptions.end() && it->is_object()) deliverLocalNotification(*it);
  }
}

void LocalPushService::registerDeviceToken(const std::string& deviceToken) {
  registeredToken_ = deviceToken;
  Log::line("push: device token " + deviceToken);
}

// Only logs; neither the badge nor the handler is involved.
void LocalPushService::handleRemoteNotification(const Value& userInfo) {
  Log::line("push: notification " + jsonText(userInfo));
}

void LocalPushService::deliverLocalNotification(const Value& userInfo) {
  if (userInfo.is_object()) {
    auto aps = userInfo.find("aps");
    if (aps != userInfo.end() && aps->is_object()) {
      auto badge = aps->find("badge");
      // The badge changes at once, before the handler runs and even when there is none. Only an
      // integer counts: 2.5 or "3" leaves the old badge in place.
      if (badge != aps->end() && badge->is_number_integer()) badge_ = badge->get<int>();
    }
  }
  if (!notificationHandler_) {
    Log::line("push: a notification arrived with nobody to hand it to");
    return;
  }
  DispatchQueue::main()->async([handler = notificationHandler_, userInfo] { handler(userInfo); });
}

}  // namespace kit
