#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace filmframe::server {

// How many of one kind of request (SMS codes sent, accounts made) each client address may make
// within a window of time. Memory stays bounded: an address with nothing left in the window is
// forgotten, and at most kAddresses are tracked at once (beyond, new addresses wait their turn).
// Thread-safe.
class ClientQuota {
 public:
  using Now = std::function<std::chrono::system_clock::time_point()>;
  static constexpr std::size_t kAddresses = 4096;

  // `now` unset: the system clock.
  ClientQuota(int allowed, std::chrono::seconds window, Now now);

  // Takes one of the address's allowance: false when it is spent.
  bool take(const std::string& address);
  // Gives back the last one taken, for a request that was refused for another reason.
  void giveBack(const std::string& address);
  void clear();

 private:
  std::chrono::system_clock::time_point now() const;

  const int allowed_;
  const std::chrono::seconds window_;
  const Now now_;
  std::mutex mutex_;
  std::map<std::string, std::deque<std::chrono::system_clock::time_point>> taken_;
};

}  // namespace filmframe::server
