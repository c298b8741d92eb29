#include "RequestLog.h"

#include <algorithm>

namespace filmframe::server {

void RequestLog::add(RecordedRequest request) {
  {
    std::lock_guard lock(mutex_);
    if (requests_.size() >= kLimit) requests_.erase(requests_.begin());
    requests_.push_back(std::move(request));
  }
  changed_.notify_all();
}

std::vector<RecordedRequest> RequestLog::all() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> RequestLog::onPath(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> found;
  for (const auto& request : requests_) {
    if (request.path == path) found.push_back(request);
  }
  return found;
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

std::size_t RequestLog::countLocked(const std::string& path) const {
  return static_cast<std::size_t>(std::count_if(requests_.begin(), requests_.end(),
                                                [&](const auto& r) { return r.path == path; }));
}

std::optional<RecordedRequest> RequestLog::waitFor(const std::string& path,
                                                   std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [&] { return countLocked(path) > 0; })) {
    return std::nullopt;
  }
  for (const auto& request : requests_) {
    if (request.path == path) return request;
  }
  return std::nullopt;
}

bool RequestLog::waitForCount(const std::string& path, std::size_t count,
                              std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return countLocked(path) >= count; });
}

}  // namespace filmframe::server
