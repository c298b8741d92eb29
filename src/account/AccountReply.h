#pragma once

#include <functional>
#include <string>

#include "kit/foundation/Value.h"

// How the account screens read a reply of the generic call: only a dictionary whose "code" reads
// 0 is a success; anything else (a refusal, a reply that did not parse) is shown and changes
// nothing.
namespace AccountReply {

bool accepted(const kit::Value& reply);
// The reply's "comment", or a general text when it has none.
std::string refusal(const kit::Value& reply);
// The first record of "allRecord" when it is a non-empty array of dictionaries; null otherwise.
const kit::Value* firstRecord(const kit::Value& reply);


// The generic call for `path`: a transport failure or a refusal shows its text in the status
// overlay and goes no further; an accepted reply goes to `onAccepted` (on the main queue).
void request(const std::string& path, const kit::Value& params, std::function<void(const kit::Value& reply)> onAccepted);

}  // namespace AccountReply
