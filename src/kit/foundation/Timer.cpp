/*
 * Drives a callback from the main run loop. Scheduling arms one run loop entry for the next date;
 * when it comes due, the state advances under `mutex_` and the callback is then run inline or
 * handed to the timer's queue. Arming asserts the main thread, so scheduling and moving the date
 * belong there.
 */
#include "kit/foundation/Timer.h"

#include "kit/foundation/MainThread.h"

namespace kit {

Timer::Timer(Clock::Duration interval, bool repeats, Callback callback,
             std::shared_ptr<DispatchQueue> queue)
    : interval_(interval), repeats_(repeats), callback_(std::move(callback)), queue_(std::move(queue)) {}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::scheduled(Clock::Duration interval, bool repeats, Callback callback,
                                        std::shared_ptr<DispatchQueue> queue) {
  std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(callback),
                                         queue ? std::move(queue) : DispatchQueue::main()));
  std::lock_guard lock(timer->mutex_);
  timer->arm(Clock::current()->now() + interval);
  return timer;
}

void Timer::arm(Clock::TimePoint date) {
  KIT_ASSERT_MAIN_THREAD();
  // At most one entry is outstanding, so the old one goes before a new date is set.
  if (pending_) RunLoop::main().cancel(pending_);
  pending_ = 0;
  fireDate_ = date;
  if (!valid_ || date == distantFuture()) return;
  // The run loop's entry holds the timer alive while it is armed.
  pending_ = RunLoop::main().schedule(date, [self = shared_from_this(), date] { self->onDue(date); });
}

void Timer::onDue(Clock::TimePoint due) {
  {
    std::lock_guard lock(mutex_);
    // An entry that was overtaken by a new date or by invalidation does nothing.
    if (!valid_ || fireDate_ != due) return;
    pending_ = 0;
    if (repeats_) {
      // Steps from the due date, not from now, to keep the rhythm: due 100, interval 10, now 135
      // gives 140.
      auto next = due + interval_;
      const auto now = Clock::current()->now();
      // After a stall on the real clock, skip the missed firings instead of bursting through them.
      while (interval_ > Clock::Duration::zero() && next <= now) next += interval_;
      arm(next);
    } else {
      valid_ = false;
    }
  }
  // Outside the lock, because `fire` takes `mutex_` again.
  fire();
}

void Timer::fire() {
  auto self = shared_from_this();
  auto run = [self] {
    Callback callback;
    {
      std::lock_guard lock(self->mutex_);
      // A one-shot is already marked invalid by `onDue` here, so the flag can only stop a
      // repeating timer.
      if (!self->valid_ && self->repeats_) return;
      callback = self->callback_;
    }
    if (callback) callback(*self);
  };
  if (queue_->isMain() && RunLoop::main().isCurrentThread()) {
    run();
  } else {
    queue_->async(run);
  }
}

void Timer::invalidate() {
  std::lock_guard lock(mutex_);
  valid_ = false;
  if (pending_) RunLoop::main().cancel(pending_);
  pending_ = 0;
}

bool Timer::isValid() const {
  std::lock_guard lock(mutex_);
  return valid_;
}

Clock::TimePoint Timer::fireDate() const {
  std::lock_guard lock(mutex_);
  return fireDate_;
}

void Timer::setFireDate(Clock::TimePoint date) {
  std::lock_guard lock(mutex_);
  if (!valid_) return;
  arm(date);
}

}  // namespace kit
