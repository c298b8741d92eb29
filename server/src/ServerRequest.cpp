/*
 * Finds request headers by a linear scan in arrival order that ignores case, so a repeated header
 * yields its first value.
 */
#include "ServerRequest.h"

#include <strings.h>

namespace filmframe::server {

std::optional<std::string> ServerRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return std::nullopt;
}

}  // namespace filmframe::server
