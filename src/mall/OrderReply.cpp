#include "mall/OrderReply.h"

namespace OrderReply {

std::optional<std::string> refusal(const kit::Value& reply, const char* required) {
  const bool refused = !reply.is_object() || kit::intForKey(reply, "code") != 0 ||
                       (required && !kit::optionalStringForKey(reply, required));
  if (!refused) return std::nullopt;
  const std::string comment = kit::stringForKey(reply, "comment");
  return comment.empty() ? std::string("操作失败，请稍后再试") : comment;
}

std::optional<std::string> receiptRefusal(const kit::Value& reply) {
  if (kit::describe(kit::valueForKey(reply, "code")) == "0") return std::nullopt;
  const kit::Value* comment = kit::findValue(reply, "comment");
  return comment ? kit::describe(*comment) : std::string("确认收货失败");
}

bool readsZero(const kit::Value& reply, const char* key) {
  const kit::Value* value = kit::findValue(reply, key);
  return value && kit::isScalar(*value) && kit::describe(*value) == "0";
}

}  // namespace OrderReply
