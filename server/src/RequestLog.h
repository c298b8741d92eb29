#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "filmframe/server/RecordedRequest.h"

namespace filmframe::server {

// The requests a server received, shared by its worker threads and the test thread: the last
// kLimit of them, each with at most a given number of bytes of its body and of its fields and
// files, so that what any client sends costs the log a bounded amount of memory.
class RequestLog {
 public:
  // `request` is kept with its body and each of its form fields and files cut to `keepBytes`, and
  // its fields and files together to twice that.
  void add(RecordedRequest request, std::size_t keepBytes);
  std::vector<RecordedRequest> all() const;
  std::vector<RecordedRequest> onPath(const std::string& path) const;
  void clear();

  std::optional<RecordedRequest> waitFor(const std::string& path,
                                         std::chrono::milliseconds timeout) const;
  bool waitForCount(const std::string& path, std::size_t count,
                    std::chrono::milliseconds timeout) const;

  // A long scripted run must not grow without end: past this many records the oldest go.
  static constexpr std::size_t kLimit = 10000;

 private:
  std::size_t countLocked(const std::string& path) const;
  // The records oldest first.
  template <typename Visit>
  void forEachLocked(Visit visit) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  // A ring: once full, the oldest record (at oldest_) is overwritten.
  std::vector<RecordedRequest> requests_;
  std::size_t oldest_ = 0;
};

}  // namespace filmframe::server
