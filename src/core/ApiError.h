#pragma once

#include <string>

#include "kit/foundation/Value.h"
#include "kit/net/HttpError.h"

// An error as the screens receive it: `domain` is the short text shown to the user, `code` says
// what went wrong (the HTTP client's codes for transport failures, 0 for a server's refusal) and
// `userInfo` carries the details (a dictionary, or null when there are none).
struct ApiError {
  std::string domain;
  int code = 0;
  kit::Value userInfo;

  // A transport failure as it came from the HTTP client: its own domain and code, and in the user
  // info the request URL ("url"), the technical text ("detail") and, when there was a reply, its
  // "statusCode" and "responseBody".
  static ApiError fromHttpError(const kit::HttpError& error);
  // A reply that arrived but cannot be used (not UTF-8, not JSON, not the dictionary the call
  // needs).
  static ApiError unusableReply(const std::string& url);

  // One line for logs: "<code> <domain>".
  std::string describe() const;

  bool operator==(const ApiError&) const = default;
};
