#include "RequestLog.h"

#include <algorithm>

namespace filmframe::server {

namespace {

// A copy of at most `keep` bytes, so that the original's whole allocation goes with it.
void cut(std::string& text, std::size_t keep) {
  if (text.size() > keep) text = std::string(text, 0, keep);
}

}  // namespace

void RequestLog::add(RecordedRequest request, std::size_t keepBytes) {
  cut(request.body, keepBytes);
  // Each field and file keeps up to `keepBytes`, and all of them together twice that: a form of
  // a thousand fields costs no more than one of two.
  std::size_t left = 2 * keepBytes;
  for (auto& [key, value] : request.form) {
    cut(value, std::min(keepBytes, left));
    left -= value.size();
  }
  for (auto& file : request.files) {
    cut(file.bytes, std::min(keepBytes, left));
    left -= file.bytes.size();
  }
  {
    std::lock_guard lock(mutex_);
    if (requests_.size() < kLimit) {
      requests_.push_back(std::move(request));
    } else {
      requests_[oldest_] = std::move(request);
      oldest_ = (oldest_ + 1) % kLimit;
    }
  }
  changed_.notify_all();
}

template <typename Visit>
void RequestLog::forEachLocked(Visit visit) const {
  for (std::size_t i = 0; i < requests_.size(); ++i) {
    if (!visit(requests_[(oldest_ + i) % requests_.size()])) return;
  }
}

std::vector<RecordedRequest> RequestLog::all() const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> found;
  found.reserve(requests_.size());
  forEachLocked([&](const RecordedRequest& request) {
    found.push_back(request);
    return true;
  });
  return found;
}

std::vector<RecordedRequest> RequestLog::onPath(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> found;
  forEachLocked([&](const RecordedRequest& request) {
    if (request.path == path) found.push_back(request);
    return true;
  });
  return found;
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  // Swapped out, so that the memory goes back rather than waits in the vector's capacity.
  std::vector<RecordedRequest>().swap(requests_);
  oldest_ = 0;
}

std::size_t RequestLog::countLocked(const std::string& path) const {
  return static_cast<std::size_t>(std::count_if(requests_.begin(), requests_.end(),
                                                [&](const auto& r) { return r.path == path; }));
}

std::optional<RecordedRequest> RequestLog::waitFor(const std::string& path,
                                                   std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  std::optional<RecordedRequest> found;
  changed_.wait_for(lock, timeout, [&] {
    forEachLocked([&](const RecordedRequest& request) {
      if (request.path == path) found = request;
      return !found;
    });
    return found.has_value();
  });
  return found;
}

bool RequestLog::waitForCount(const std::string& path, std::size_t count,
                              std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return countLocked(path) >= count; });
}

}  // namespace filmframe::server
