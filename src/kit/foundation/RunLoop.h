#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "kit/foundation/Clock.h"

namespace kit {

// The main thread's loop: posted tasks, timers due by `Clock::current()`, and whatever the host
// feeds it (input, redraws). Screens, alerts and every completion block run here.
class RunLoop {
 public:
  using Task = std::function<void()>;
  using TimerId = std::uint64_t;

  static RunLoop& main();

  // The thread that created the loop runs it, unless another thread binds itself.
  void bindToCurrentThread();
  bool isCurrentThread() const;

  // Thread-safe.
  void post(Task task);
  TimerId schedule(Clock::TimePoint due, Task task);
  TimerId scheduleAfter(Clock::Duration delay, Task task);
  void cancel(TimerId id);

  // Called after every post or schedule, on the posting thread and outside the loop's lock. A host
  // that sleeps on something other than this loop (a window system's event queue) uses it to wake
  // up for work posted from other threads. Empty by default; pass an empty function to remove it.
  using WakeHandler = std::function<void()>;
  void setWakeHandler(WakeHandler handler);

  // Runs every ready task and every timer due by now, including what those post, until nothing is
  // ready. Returns how many ran.
  std::size_t drain();
  // Waits up to `maxWait` of real time for work (less when a timer falls due sooner on the system
  // clock), then drains.
  std::size_t runOnce(std::chrono::milliseconds maxWait);
  // Runs the loop until `done()` holds or `timeout` of real time has passed; true when it held.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Runs until `stop()`.
  void run();
  void stop();

  // With a manual clock: moves it forward by `d`, stopping at each timer that falls due on the
  // way, so a repeating timer fires once per interval.
  void advance(Clock::Duration d);

  std::optional<Clock::TimePoint> nextTimerDue() const;
  std::size_t pendingTasks() const;

  // The longest single task or timer ran since the last reset (benchmarks watch the main thread).
  Clock::Duration longestTask() const;
  void resetLongestTask();

  // Drops every task and timer (between tests).
  void reset();

 private:
  RunLoop();
  bool runReadyOnce();
  void runTimed(const Task& task);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  std::multimap<Clock::TimePoint, std::pair<TimerId, Task>> timers_;
  std::unordered_map<TimerId, std::multimap<Clock::TimePoint, std::pair<TimerId, Task>>::iterator> timerIndex_;
  TimerId nextTimerId_ = 1;
  std::thread::id thread_;
  bool stopped_ = false;
  Clock::Duration longest_{};
  std::shared_ptr<const WakeHandler> wakeHandler_;
};

}  // namespace kit
