#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace filmframe::server {

// What the HTTP engine sends for one request.
struct ServerReply {
  enum class Delivery {
    Whole,      // status, headers and body
    Drop,       // the connection closes without a byte of a reply
    Truncated,  // the headers promise the whole body; half of it goes, then the connection closes
    Endless,    // a chunked reply whose body is "[" and then blanks, until the client leaves
  };

  int status = 200;
  std::string contentType = "application/json; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // besides the type and length
  Delivery delivery = Delivery::Whole;
  bool close = false;  // no further request is read on the connection

  // When set, the request is answered only after `wait`, by what `later` makes then. The wait
  // holds no worker, and a server that stops ends it.
  std::chrono::milliseconds wait{0};
  std::function<ServerReply()> later;
};

}  // namespace filmframe::server
