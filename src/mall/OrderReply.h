#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Value.h"

namespace kit {
class ViewController;
}

// How the order confirmations read the server's replies, and the receipt confirmation the order
// list and the order's page send alike.
namespace OrderReply {

// The text to show for a reply that refuses ("code" other than 0, or `required` missing): its
// "comment", or a general text when it has none; nullopt for a reply to go on with.
std::optional<std::string> refusal(const kit::Value& reply, const char* required = nullptr);
// The text to show for a refused receipt confirmation ("code" other than "0"): its "comment", or
// "确认收货失败" without one; nullopt when the order was marked received.
std::optional<std::string> receiptRefusal(const kit::Value& reply);
// Sends the receipt confirmation of order `uuid`, asked over an alert on `screen`. When the reply
// is in, and only while `screen` lives: `over()`; then a failure shows its text, anything else
// takes the alert away and a refusal shows why, an acceptance calls `received()`. False when
// nothing was sent (offline: no reply will come).
bool confirmReceipt(const std::string& uuid, std::weak_ptr<kit::ViewController> screen, std::function<void()> over,
                    std::function<void()> received);
// Whether the entry reads "0" as text (a number 0 counts too).
bool readsZero(const kit::Value& reply, const char* key);

}  // namespace OrderReply
