#pragma once

#include <optional>
#include <string>

#include "kit/foundation/Value.h"

// How the order confirmations read the server's replies.
namespace OrderReply {

// The text to show for a reply that refuses ("code" other than 0, or `required` missing): its
// "comment", or a general text when it has none; nullopt for a reply to go on with.
std::optional<std::string> refusal(const kit::Value& reply, const char* required = nullptr);
// The text to show for a refused receipt confirmation ("code" other than "0"): its "comment", or
// "确认收货失败" without one; nullopt when the order was marked received.
std::optional<std::string> receiptRefusal(const kit::Value& reply);
// Whether the entry reads "0" as text (a number 0 counts too).
bool readsZero(const kit::Value& reply, const char* key);

}  // namespace OrderReply
