#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "kit/foundation/Clock.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/RunLoop.h"

namespace kit {

// A one-shot or repeating timer measured on `Clock::current()`, fired on a queue (the main queue
// unless told otherwise). A scheduled timer keeps itself alive until it is invalidated or, when it
// does not repeat, has fired.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Callback = std::function<void(Timer&)>;

  static std::shared_ptr<Timer> scheduled(Clock::Duration interval, bool repeats, Callback callback,
                                          std::shared_ptr<DispatchQueue> queue = DispatchQueue::main());
  ~Timer();

  static Clock::TimePoint distantFuture() { return Clock::TimePoint::max(); }

  void invalidate();
  bool isValid() const;
  Clock::Duration interval() const { return interval_; }
  bool repeats() const { return repeats_; }
  Clock::TimePoint fireDate() const;
  // Moves the next firing; `distantFuture()` parks the timer until the date is set again.
  void setFireDate(Clock::TimePoint date);
  // Fires now, out of turn, without changing the schedule of a repeating timer.
  void fire();

 private:
  Timer(Clock::Duration interval, bool repeats, Callback callback, std::shared_ptr<DispatchQueue> queue);
  void arm(Clock::TimePoint date);  // mutex_ held
  void onDue(Clock::TimePoint due);

  mutable std::mutex mutex_;
  const Clock::Duration interval_;
  const bool repeats_;
  Callback callback_;
  std::shared_ptr<DispatchQueue> queue_;
  bool valid_ = true;
  Clock::TimePoint fireDate_{};
  RunLoop::TimerId pending_ = 0;
};

}  // namespace kit
