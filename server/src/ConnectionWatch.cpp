/*
 * Cuts connections that stay too long without a request in progress. A thread wakes at short
 * intervals, finds the server's accepted sockets among the process's own descriptors and compares
 * each one's idle time with a limit, which is the crowded one while connections wait in the pool.
 * Request handling reports through requestStarted() and replySent(), matched to sockets by the
 * peer's address and port. The mutex guards the maps and the stop flag, and is not held while
 * descriptors are listed or sockets shut down.
 */
#include "ConnectionWatch.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <vector>

namespace filmframe::server {

namespace {

constexpr auto kLookEvery = std::chrono::milliseconds(100);

// Counts the connections that wait for a worker.
class WatchedPool : public httplib::TaskQueue {
 public:
  WatchedPool(std::size_t threads, std::atomic<int>& waiting) : pool_(threads), waiting_(waiting) {}
  void enqueue(std::function<void()> fn) override {
    ++waiting_;
    // The count drops when a worker picks the job up, not when the job ends, so a connection being
    // served is not counted as waiting.
    pool_.enqueue([this, fn = std::move(fn)] {
      --waiting_;
      fn();
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
  std::atomic<int>& waiting_;
};

std::string peerKey(const std::string& address, int port) { return address + ":" + std::to_string(port); }

// "address:port" of the peer of a connection accepted on `port`, or "" for any other descriptor.
std::string acceptedPeer(int fd, int port) {
  sockaddr_in local{};
  sockaddr_in peer{};
  socklen_t localSize = sizeof local;
  socklen_t peerSize = sizeof peer;
  // A listening socket on the same port passes the port test but has no peer, so getpeername rules
  // it out.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 || local.sin_family != AF_INET ||
      ntohs(local.sin_port) != port || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
    return {};
  }
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
  return peerKey(text, ntohs(peer.sin_port));
}

// Whether the socket holds, unread, the blank line that ends a request head.
bool headWaitsUnread(int socket) {
  char bytes[16384];
  const ssize_t size = recv(socket, bytes, sizeof bytes, MSG_PEEK | MSG_DONTWAIT);
  if (size <= 0) return false;
  return std::string_view(bytes, static_cast<std::size_t>(size)).find("\r\n\r\n") != std::string_view::npos;
}

}  // namespace

ConnectionWatch::ConnectionWatch(std::chrono::milliseconds limit, std::chrono::milliseconds crowdedLimit)
    : limit_(limit), crowdedLimit_(crowdedLimit) {}

ConnectionWatch::~ConnectionWatch() { stop(); }

httplib::TaskQueue* ConnectionWatch::makePool(std::size_t threads) { return new WatchedPool(threads, waiting_); }

void ConnectionWatch::start(int port) {
  // The old thread must be joined first: assigning to a std::thread that is still joinable ends
  // the process.
  stop();
  std::lock_guard lock(mutex_);
  port_ = port;
  stopping_ = false;
  connections_.clear();
  busy_.clear();
  thread_ = std::thread([this] { run(); });
}

void ConnectionWatch::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined outside the lock, because run() needs the mutex to wake and see the flag.
  if (thread_.joinable()) thread_.join();
}

void ConnectionWatch::requestStarted(const std::string& address, int port) {
  std::lock_guard lock(mutex_);
  ++busy_[peerKey(address, port)];
}

void ConnectionWatch::replySent(const std::string& address, int port) {
  std::lock_guard lock(mutex_);
  const std::string key = peerKey(address, port);
  if (auto it = busy_.find(key); it != busy_.end() && --it->second <= 0) busy_.erase(it);
  // The next request's time starts now.
  if (auto it = connections_.find(key); it != connections_.end()) it->second.since = std::chrono::steady_clock::now();
}

void ConnectionWatch::run() {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, kLookEvery, [this] { return stopping_; })) {
    lock.unlock();
    // A descriptor folder that changes under the listing may throw; the next look goes again.
    try {
      look();
    } catch (const std::exception& e) {
      std::cerr << "filmframe-server: connection watch: " << e.what() << "\n";
    }
    lock.lock();
  }
}

void ConnectionWatch::look() {
  struct Socket {
    int fd;
    std::string key;
  };
  std::vector<Socket> sockets;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const int fd = std::stoi(name);
    if (std::string key = acceptedPeer(fd, port_); !key.empty()) sockets.push_back({fd, std::move(key)});
  }

  const auto now = std::chrono::steady_clock::now();
  const auto allowed = waiting_ > 0 ? crowdedLimit_ : limit_;
  std::vector<Socket> cut;
  {
    std::lock_guard lock(mutex_);
    for (auto& [key, connection] : connections_) connection.seen = false;
    for (const auto& socket : sockets) {
      // A connection seen for the first time starts its clock at this look; try_emplace leaves the
      // clock of a known one alone. One with a request in progress is passed over however long it
      // takes, and replySent() restarts its clock.
      auto [it, added] = connections_.try_emplace(socket.key, Connection{now, true});
      it->second.seen = true;
      if (added || busy_.count(socket.key)) continue;
      if (now - it->second.since > allowed) cut.push_back(socket);
    }
    // Forgetting closed connections keeps the map small and gives a later one with the same peer
    // address and port a fresh clock.
    std::erase_if(connections_, [](const auto& entry) { return !entry.second.seen; });
  }
  // The descriptor may have closed and been reused since the look: it is checked again.
  for (const auto& socket : cut) {
    // A whole head still unread means the client has done its part, so it is spared. The socket is
    // shut down rather than closed: the descriptor stays with its owner, whose reads then end, and
    // its number cannot be reused under it.
    if (acceptedPeer(socket.fd, port_) == socket.key && !headWaitsUnread(socket.fd)) shutdown(socket.fd, SHUT_RDWR);
  }
}

}  // namespace filmframe::server
