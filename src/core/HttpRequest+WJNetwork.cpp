/*
 * Keeps a completion on a request as a type-erased attachment under one key: storing replaces it,
 * reading copies it, and taking swaps in an empty value and hands back the old one.
 */
#include "core/HttpRequest+WJNetwork.h"

#include <any>

namespace WJNetwork {

ApiCompletion getUICallback(const kit::HttpRequest& operation) {
  const std::any attached = operation.attachment(kUICallbackKey);
  // The pointer form of any_cast gives null for an empty attachment instead of throwing.
  if (const auto* callback = std::any_cast<ApiCompletion>(&attached)) return *callback;
  return {};
}

void setUICallback(kit::HttpRequest& operation, ApiCompletion callback) {
  if (callback)
    operation.setAttachment(kUICallbackKey, std::move(callback));
  else
    operation.setAttachment(kUICallbackKey, std::any());
}

ApiCompletion takeUICallback(kit::HttpRequest& operation) {
  std::any taken = operation.setAttachment(kUICallbackKey, std::any());
  if (auto* callback = std::any_cast<ApiCompletion>(&taken)) return std::move(*callback);
  return {};
}

}  // namespace WJNetwork
