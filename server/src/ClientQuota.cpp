/*
 * Counts requests per client address in a sliding window by keeping the time of each one granted,
 * oldest first, under one mutex. Taking comes before the work; a request refused later for another
 * reason hands its newest entry back.
 */
#include "ClientQuota.h"

#include <iterator>

namespace filmframe::server {

ClientQuota::ClientQuota(int allowed, std::chrono::seconds window, Now now)
    : allowed_(allowed), window_(window), now_(std::move(now)) {}

std::chrono::system_clock::time_point ClientQuota::now() const {
  return now_ ? now_() : std::chrono::system_clock::now();
}

bool ClientQuota::take(const std::string& address) {
  const auto now = this->now();
  std::lock_guard lock(mutex_);
  // What left the window no longer counts; a clock set back does not make it count for ever.
  for (auto entry = taken_.begin(); entry != taken_.end();) {
    // With a window of 60 s at second 100, times up to 40 leave, and so do times past 160.
    auto& times = entry->second;
    while (!times.empty() && (times.front() <= now - window_ || times.front() > now + window_)) times.pop_front();
    entry = times.empty() ? taken_.erase(entry) : std::next(entry);
  }
  auto it = taken_.find(address);
  if (it == taken_.end()) {
    // Only an address not yet tracked is turned away here; the others keep their allowance.
    if (taken_.size() >= kAddresses) return false;
    it = taken_.emplace(address, std::deque<std::chrono::system_clock::time_point>{}).first;
  }
  if (static_cast<int>(it->second.size()) >= allowed_) return false;
  it->second.push_back(now);
  return true;
}

void ClientQuota::giveBack(const std::string& address) {
  std::lock_guard lock(mutex_);
  auto it = taken_.find(address);
  if (it == taken_.end()) return;
  if (!it->second.empty()) it->second.pop_back();
  if (it->second.empty()) taken_.erase(it);
}

void ClientQuota::clear() {
  std::lock_guard lock(mutex_);
  taken_.clear();
}

}  // namespace filmframe::server
