/*
 * Serves each socket in a loop that waits for a request, has httplib process it, and decides
 * whether the connection may carry another. The static helpers and the pre-routing hook reach the
 * connection through ConnectionStream::current(), and leave it alone when there is none. When
 * readBody refuses a body it marks the connection closing, and the loop acts on that mark only
 * after the request has been processed.
 */
#include "HttpServer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace filmframe::server {

HttpServer::HttpServer(std::chrono::milliseconds sendStall, std::function<bool()> crowded)
    : crowded_(std::move(crowded)) {
  limits_.stall = sendStall;
  // A tenth of the normal stall: 2000 ms becomes 200 ms.
  limits_.crowdedStall = sendStall / 10;
  limits_.crowded = crowded_;
  // The head is marked as ended before the check runs, so a request the check refuses still counts
  // as one whose head was read.
  set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    if (ConnectionStream* connection = ConnectionStream::current()) connection->endHead();
    return headCheck_ ? headCheck_(request, response) : HandlerResponse::Unhandled;
  });
}

void HttpServer::setHeadCheck(HandlerWithResponse check) { headCheck_ = std::move(check); }

void HttpServer::closeAfterReply() {
  if (ConnectionStream* connection = ConnectionStream::current()) connection->closeAfterReply();
}

std::optional<httplib::Request> HttpServer::withLongTarget(const httplib::Request& request) {
  const ConnectionStream* connection = ConnectionStream::current();
  if (!connection || !connection->longTarget()) return std::nullopt;
  httplib::Request whole = request;
  whole.target = *connection->longTarget();
  return whole;
}

int HttpServer::readBody(httplib::Request& request, const httplib::ContentReader& reader, std::size_t limit) {
  std::size_t received = 0;
  bool tooLarge = false;
  // Counts what arrives, and stops the reading the moment it passes the limit.
  const auto take = [&](std::string& into, const char* data, std::size_t size) {
    received += size;
    // A body of exactly `limit` bytes passes. With a limit of 10, pieces of 6 and 5 bytes stop at
    // the second, which is not appended.
    if (received > limit) {
      tooLarge = true;
      return false;
    }
    into.append(data, size);
    return true;
  };
  bool read;
  if (request.is_multipart_form_data()) {
    httplib::MultipartFormDataMap::iterator part = request.files.end();
    read = reader(
        [&](const httplib::MultipartFormData& header) {
          // Parts of the same name stay separate entries, and `received` runs on across them, so
          // the limit holds for the form as a whole.
          part = request.files.emplace(header.name, header);
          return true;
        },
        [&](const char* data, std::size_t size) {
          return part != request.files.end() && take(part->second.content, data, size);
        });
  } else {
    read = reader([&](const char* data, std::size_t size) { return take(request.body, data, size); });
  }
  if (read && !tooLarge) return 0;
  closeAfterReply();
  // The reader reports failure both when `take` stops it and when the body is broken; the flag
  // tells the two apart.
  return tooLarge ? 413 : 400;
}

bool HttpServer::process_and_close_socket(socket_t sock) {
  const auto readTimeout = std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_);
  ConnectionStream connection(sock, std::chrono::duration_cast<std::chrono::milliseconds>(readTimeout), limits_);
  const auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
  bool ok = false;
  for (std::size_t served = 0; served < keep_alive_max_count_; ++served) {
    if (!connection.waitForRequest(std::chrono::seconds(keep_alive_timeout_sec_), stopping)) break;
    connection.beginRequest();
    bool closed = false;
    // The second argument is true for the last request allowed: with a maximum of 5, when `served`
    // is 4.
    ok = process_request(connection, served + 1 == keep_alive_max_count_, closed, nullptr);
    // A head httplib refused itself (broken, too long) never reached the head check: what follows
    // it is no request either.
    if (!ok || closed || connection.closing() || connection.inHead()) break;
  }
  connection.finish(crowded_);
  if (!connection.abandoned()) ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace filmframe::server
