/*
 * Records registrations and simulated notifications, then queues the matching handler on the main
 * queue.
 */
#include "kit/services/ScriptedPushService.h"

#include "kit/foundation/DispatchQueue.h"

namespace kit {

void ScriptedPushService::registerForRemoteNotificationTypes(unsigned types, const std::vector<std::string>&) {
  registeredTypes_.push_back(types);
  if (!registrationHandler_) return;
  const auto token = token_;
  // Handler and token are copied in, so replacing the handler later does not redirect an answer
  // already queued.
  DispatchQueue::main()->async([handler = registrationHandler_, token] {
    handler(token, token ? std::string() : std::string("registration refused"));
  });
}

void ScriptedPushService::receive(const Value& userInfo, int badge) {
  badge_ = badge;
  if (!notificationHandler_) return;
  DispatchQueue::main()->async([handler = notificationHandler_, userInfo] { handler(userInfo); });
}

}  // namespace kit
