#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace filmframe::server {

// One whole request as the HTTP engine read it: head and body, the body within its route's cap.
struct ServerRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // as sent, query included
  std::string path;    // percent-decoded, without the query
  std::vector<std::pair<std::string, std::string>> headers;  // in the order they came
  std::string body;
  std::string remoteAddress;  // "127.0.0.1"
  int remotePort = 0;

  // The first header of that name (any case), if any.
  std::optional<std::string> header(const std::string& name) const;
};

}  // namespace filmframe::server
