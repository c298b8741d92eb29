#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ServerReply.h"
#include "ServerRequest.h"

namespace filmframe::server {

// The server's HTTP/1.1 engine: an event loop on a few threads accepts connections and reads and
// writes them, so an idle, slow or stalled client costs a socket and a buffer, never a thread.
// Whole requests go to a small pool of workers that run the handler (which may block: SQLite,
// password hashes); its reply is written back by the loop.
//
// Every bound is the engine's: a head larger than `headBytes` is answered 431, a body announced
// larger than its route's cap 413 before any of it is read, a chunked one 413 the moment it
// passes the cap, a broken head or length 400 at once; each of those closes the connection after
// the reply, without taking what the client still sends for a request.
class HttpListener {
 public:
  struct Limits {
    std::size_t headBytes = 64 * 1024;
    // The body cap of a request to that path.
    std::function<std::size_t(const std::string& path)> bodyBytes;
    // A connection brings a whole request within this of its opening, or of the first byte
    // after a reply.
    std::chrono::milliseconds requestTime{10000};
    // How long a kept-alive connection may wait for its next request.
    std::chrono::milliseconds idleTime{5000};
    // A reply that makes no progress (the client reads none of it) for this long is given up.
    std::chrono::milliseconds sendStall{2000};
    int loopThreads = 4;
    int workers = 8;
  };
  using Handler = std::function<ServerReply(ServerRequest& request)>;
  // Runs on the loop itself, before a request goes to a worker: the reply of a request it can
  // answer at once from memory (no file, lock held long, or wait), and nothing for the others.
  using QuickHandler = std::function<std::optional<ServerReply>(ServerRequest& request)>;

  HttpListener(Limits limits, Handler handler, QuickHandler quick = {});
  ~HttpListener();  // stops
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  // Listens on host:port (0: a free one) and serves; the port, or -1 when it cannot be bound.
  int start(const std::string& host, int port);
  // Closes every connection, ends the waits of delayed replies, lets the requests in hand finish.
  void stop();

  // Open connections, and requests a worker holds right now.
  std::size_t connections() const;
  std::size_t requestsInHand() const;

 private:
  struct Impl;
  class Connection;
  std::unique_ptr<Impl> impl_;
};

}  // namespace filmframe::server
