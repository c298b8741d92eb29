#include "kit/foundation/Clock.h"

#include <atomic>

namespace kit {
namespace {

// Threads that run until the process ends (the pool's workers, the network thread) read the clock,
// so its holder is never destroyed: a thread asking for the time while the main thread runs the
// static destructors must still find it.
std::shared_ptr<Clock>& currentClock() {
  static auto* clock = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
  return *clock;
}

std::mutex& clockMutex() {
  static auto* m = new std::mutex;
  return *m;
}

}  // namespace

std::shared_ptr<Clock> Clock::current() {
  std::lock_guard lock(clockMutex());
  return currentClock();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
  std::lock_guard lock(clockMutex());
  currentClock() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

ManualClock::ManualClock(WallTime start) : mono_(std::chrono::steady_clock::now()), wall_(start) {}

Clock::TimePoint ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return mono_;
}

Clock::WallTime ManualClock::wallNow() const {
  std::lock_guard lock(mutex_);
  return wall_;
}

void ManualClock::advance(Duration d) {
  std::lock_guard lock(mutex_);
  mono_ += d;
  wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
}

void ManualClock::setWallTime(WallTime t) {
  std::lock_guard lock(mutex_);
  wall_ = t;
}

}  // namespace kit
