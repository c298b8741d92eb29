/*
 * Runs posted tasks and due timers one at a time on the thread that drives the loop. Other threads
 * add work under the mutex, then signal the condition variable and the wake handler. runReadyOnce
 * takes one item under the lock and runs it with the lock released, so a task may itself post,
 * schedule or cancel; drain, runOnce, runUntil, run and advance are built on it. Posted tasks go
 * before due timers.
 */
#include "kit/foundation/RunLoop.h"

namespace kit {

RunLoop& RunLoop::main() {
  // Never destroyed: worker threads may still post to it while the process exits.
  static RunLoop* loop = new RunLoop();
  return *loop;
}

// The thread that first calls main() becomes the loop's thread until bindToCurrentThread names
// another.
RunLoop::RunLoop() : thread_(std::this_thread::get_id()) {}

void RunLoop::bindToCurrentThread() {
  std::lock_guard lock(mutex_);
  thread_ = std::this_thread::get_id();
}

bool RunLoop::isCurrentThread() const {
  std::lock_guard lock(mutex_);
  return thread_ == std::this_thread::get_id();
}

void RunLoop::post(Task task) {
  std::shared_ptr<const WakeHandler> handler;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    // The shared copy keeps the handler alive if setWakeHandler replaces it meanwhile, and lets it
    // be called outside the lock, where it may use the loop again.
    handler = wakeHandler_;
  }
  wake_.notify_all();
  if (handler) (*handler)();
}

RunLoop::TimerId RunLoop::schedule(Clock::TimePoint due, Task task) {
  TimerId id;
  std::shared_ptr<const WakeHandler> handler;
  {
    std::lock_guard lock(mutex_);
    id = nextTimerId_++;
    auto it = timers_.emplace(due, std::make_pair(id, std::move(task)));
    // The index holds the timer's position, so cancel can find it by id although timers are sorted
    // by due time.
    timerIndex_.emplace(id, it);
    handler = wakeHandler_;
  }
  wake_.notify_all();
  if (handler) (*handler)();
  return id;
}

void RunLoop::setWakeHandler(WakeHandler handler) {
  auto next = handler ? std::make_shared<const WakeHandler>(std::move(handler)) : nullptr;
  std::lock_guard lock(mutex_);
  wakeHandler_ = std::move(next);
}

RunLoop::TimerId RunLoop::scheduleAfter(Clock::Duration delay, Task task) {
  return schedule(Clock::current()->now() + delay, std::move(task));
}

void RunLoop::cancel(TimerId id) {
  std::lock_guard lock(mutex_);
  auto found = timerIndex_.find(id);
  // A timer that has run or was already cancelled is no longer indexed, so cancelling it again
  // does nothing.
  if (found == timerIndex_.end()) return;
  timers_.erase(found->second);
  timerIndex_.erase(found);
}

void RunLoop::runTimed(const Task& task) {
  // Measured in real time, so moving a manual clock inside a task does not count as time spent.
  const auto start = std::chrono::steady_clock::now();
  task();
  const auto spent = std::chrono::steady_clock::now() - start;
  std::lock_guard lock(mutex_);
  if (spent > longest_) longest_ = spent;
}

bool RunLoop::runReadyOnce() {
  Task task;
  {
    std::lock_guard lock(mutex_);
    if (!tasks_.empty()) {
      task = std::move(tasks_.front());
      tasks_.pop_front();
    } else if (!timers_.empty() && timers_.begin()->first <= Clock::current()->now()) {
      auto first = timers_.begin();
      task = std::move(first->second.second);
      // The index entry goes first, while `first` can still be read for its id.
      timerIndex_.erase(first->second.first);
      timers_.erase(first);
    } else {
      return false;
    }
  }
  if (task) runTimed(task);
  return true;
}

// Work that the tasks add while running is included, as long as it is ready.
std::size_t RunLoop::drain() {
  std::size_t ran = 0;
  while (runReadyOnce()) ++ran;
  return ran;
}

std::size_t RunLoop::runOnce(std::chrono::milliseconds maxWait) {
  {
    std::unique_lock lock(mutex_);
    auto clock = Clock::current();
    auto wait = std::chrono::duration_cast<Clock::Duration>(maxWait);
    if (!clock->isManual() && !timers_.empty()) {
      const auto untilDue = timers_.begin()->first - clock->now();
      // With a maxWait of 50 ms and a timer due in 20 ms the wait is 20 ms; an overdue timer makes
      // it zero. Under a manual clock real waiting brings no timer closer, so maxWait stands.
      if (untilDue < wait) wait = std::max(untilDue, Clock::Duration::zero());
    }
    if (tasks_.empty() && wait > Clock::Duration::zero()) {
      wake_.wait_for(lock, wait, [&] {
        if (!tasks_.empty() || stopped_) return true;
        return !clock->isManual() && !timers_.empty() && timers_.begin()->first <= clock->now();
      });
    }
  }
  return drain();
}

bool RunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  drain();
  while (!done()) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return done();
    // The cast rounds down, so 0.4 ms left would become a wait of 0 and spin; the added
    // millisecond prevents that. The cap of 10 ms has `done` checked again even when nothing wakes
    // the loop.
    runOnce(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(left) +
                         std::chrono::milliseconds(1),
                     std::chrono::milliseconds(10)));
  }
  return true;
}

void RunLoop::run() {
  {
    std::lock_guard lock(mutex_);
    // A stop made before this point is forgotten; only a later one ends the loop.
    stopped_ = false;
  }
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return;
    }
    runOnce(std::chrono::milliseconds(50));
  }
}

void RunLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
}

void RunLoop::advance(Clock::Duration d) {
  auto clock = std::dynamic_pointer_cast<ManualClock>(Clock::current());
  drain();
  if (!clock) return;
  const auto target = clock->now() + d;
  for (;;) {
    // The clock stops at each due time on the way. With timers at 10 and 20 ms and d = 15 ms, it
    // moves to 10, runs the first, finds 20 beyond the target and ends at 15. Timers scheduled
    // along the way run too if they fall due within the span.
    auto due = nextTimerDue();
    if (!due || *due > target) break;
    if (*due > clock->now()) clock->advance(*due - clock->now());
    drain();
  }
  if (target > clock->now()) clock->advance(target - clock->now());
  drain();
}

std::optional<Clock::TimePoint> RunLoop::nextTimerDue() const {
  std::lock_guard lock(mutex_);
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first;
}

std::size_t RunLoop::pendingTasks() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

Clock::Duration RunLoop::longestTask() const {
  std::lock_guard lock(mutex_);
  return longest_;
}

void RunLoop::resetLongestTask() {
  std::lock_guard lock(mutex_);
  longest_ = {};
}

void RunLoop::reset() {
  std::deque<Task> tasks;
  decltype(timers_) timers;
  {
    std::lock_guard lock(mutex_);
    tasks.swap(tasks_);
    timers.swap(timers_);
    timerIndex_.clear();
    stopped_ = false;
    longest_ = {};
  }
  // Destroyed outside the lock: a task's captures may post or cancel while they go.
}

}  // namespace kit
