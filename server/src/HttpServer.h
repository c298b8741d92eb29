#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

#include "ConnectionStream.h"

namespace filmframe::server {

// httplib's server with its connections served by ConnectionStream: bounded request heads, a
// reply that makes no progress given up (SendLimits), clients that half-close answered, and a
// connection whose request was refused closed after the refusal instead of having the rest of its
// body read as further requests.
//
// Request bodies are read by the handlers themselves (readBody), each up to its route's cap while
// it arrives, whatever its encoding: httplib would read a chunked body whole before a handler
// could refuse it, and refuses URL-encoded forms over 8 KB without a word.
class HttpServer : public httplib::Server {
 public:
  HttpServer(std::chrono::milliseconds sendStall, std::function<bool()> crowded);

  // 0 when `request` (its head so far) now holds the whole body, in `body` or, for a multipart
  // form, in `files`; else the status to refuse it with (413: over `limit`, 400: broken). A
  // refusal closes the connection after its reply.
  static int readBody(httplib::Request& request, const httplib::ContentReader& reader, std::size_t limit);

  // The connection of the calling handler closes after its reply.
  static void closeAfterReply();
  // The handler's request with the query httplib did not see, when its request line was too long
  // for it (see ConnectionStream::longTarget()); nothing when httplib saw it whole.
  static std::optional<httplib::Request> withLongTarget(const httplib::Request& request);

  // Looks at each request once its head is read, before any of its body: Handled refuses it
  // (httplib's pre-routing handler, which this server keeps for itself).
  void setHeadCheck(HandlerWithResponse check);

 private:
  bool process_and_close_socket(socket_t sock) override;

  HandlerWithResponse headCheck_;
  SendLimits limits_;
  std::function<bool()> crowded_;
};

}  // namespace filmframe::server
