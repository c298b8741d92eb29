/*
 * Checks the shape of a reply before reading it, and wraps the generic call so that a caller's
 * handler runs only for an accepted reply.
 */
#include "account/AccountReply.h"

#include "core/LSUserModel.h"
#include "kit/ui/StatusOverlay.h"

namespace AccountReply {

bool accepted(const kit::Value& reply) {
  // The presence test comes first, so a reply without "code" is not judged by whatever a missing
  // value converts to.
  return reply.is_object() && reply.contains("code") && kit::intValue(kit::valueForKey(reply, "code")) == 0;
}

std::string refusal(const kit::Value& reply) {
  const std::string comment = reply.is_object() ? kit::optionalStringForKey(reply, "comment").value_or("") : "";
  return comment.empty() ? "操作失败，请稍后再试" : comment;
}

const kit::Value* firstRecord(const kit::Value& reply) {
  const kit::Value* all = reply.is_object() ? kit::findValue(reply, "allRecord") : nullptr;
  if (!all || !all->is_array() || all->empty() || !(*all)[0].is_object()) return nullptr;
  // The pointer leads into `reply`: it must not outlive it, and the caller must not pass a
  // temporary.
  return &(*all)[0];
}

void request(const std::string& path, const kit::Value& params, std::function<void(const kit::Value& reply)> onAccepted) {
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      path, params,
      [onAccepted = std::move(onAccepted)](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&,
                                           kit::Value reply, const std::shared_ptr<kit::HttpRequest>&) {
        // The transport error is handled before the reply is judged, so its own text is shown
        // rather than the general refusal.
        if (error) {
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        if (!accepted(reply)) {
          kit::StatusOverlay::showErrorWithStatus(refusal(reply));
          return;
        }
        onAccepted(reply);
      });
}

}  // namespace AccountReply
