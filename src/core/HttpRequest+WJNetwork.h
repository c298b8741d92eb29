#pragma once

#include "core/ApiCompletion.h"
#include "kit/net/HttpRequest.h"

// The caller's completion travels on its request as the request's UI callback, so the reply
// processing can find it later and a screen that goes away can detach it.
namespace WJNetwork {

// The attachment key the UI callback is stored under.
inline constexpr const char* kUICallbackKey = "WJ_UI_CALLBACK";

// The attached UI callback, or an empty function when none is attached.
ApiCompletion getUICallback(const kit::HttpRequest& operation);
// Attaches a copy of `callback`; an empty function detaches it (and releases what it held).
void setUICallback(kit::HttpRequest& operation, ApiCompletion callback);
// Detaches the UI callback and returns it (empty when none was attached), in one step: of two
// threads taking it at once, only one gets it.
ApiCompletion takeUICallback(kit::HttpRequest& operation);

}  // namespace WJNetwork
