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

// The requests a server received, shared by its worker threads and the test thread.
class RequestLog {
 public:
  void add(RecordedRequest request);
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

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace filmframe::server
