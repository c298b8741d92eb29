#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class TaskQueue;
}

namespace filmframe::server {

// Keeps slow clients from holding the server's workers. httplib gives each connection a worker
// and waits for each byte of a request afresh, so a client that sends a header byte every few
// seconds holds its worker for ever, and sixteen such clients stop the server.
//
// This watch looks at the server's accepted sockets a few times a second. A connection must
// bring a whole request within `limit` of its opening or of its last reply; while connections
// wait for a worker it gets `crowdedLimit` instead. A connection whose whole request head already
// sits unread in its socket (one that waits for a worker, not one that is slow) is left alone.
// Cutting is a shutdown of the socket: the worker reading it lets go at once.
class ConnectionWatch {
 public:
  ConnectionWatch(std::chrono::milliseconds limit, std::chrono::milliseconds crowdedLimit);
  ~ConnectionWatch();  // stops
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  // A pool of `threads` workers that tells this watch when connections wait for one; httplib
  // takes ownership.
  httplib::TaskQueue* makePool(std::size_t threads);

  // Whether connections wait for a worker now.
  bool crowded() const { return waiting_ > 0; }

  void start(int port);
  void stop();

  // A request from the peer at `address`:`port` reached its handler / its reply went out.
  void requestStarted(const std::string& address, int port);
  void replySent(const std::string& address, int port);

 private:
  struct Connection {
    std::chrono::steady_clock::time_point since;
    bool seen = false;
  };
  void run();
  void look();

  const std::chrono::milliseconds limit_;
  const std::chrono::milliseconds crowdedLimit_;
  std::atomic<int> waiting_{0};  // connections accepted and not yet taken by a worker
  int port_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
  std::map<std::string, Connection> connections_;  // by "address:port" of the peer
  std::map<std::string, int> busy_;                // peers whose request is being answered
};

}  // namespace filmframe::server
