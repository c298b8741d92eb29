/*
 * Runs posted tasks on the main run loop or on a shared set of worker threads. A serial queue
 * keeps its own task list and puts a single drain job into the pool while it has work, which gives
 * order without a thread of its own. While a task runs, a thread-local label names its queue;
 * `sync` reads it to decide between running in place and waiting. Delayed tasks are timed by the
 * main run loop and then handed to their queue.
 */
#include "kit/foundation/DispatchQueue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/foundation/RunLoop.h"

namespace kit {
namespace {

thread_local const std::string* tCurrentLabel = nullptr;

// Restores the previous label rather than clearing it, so scopes can nest.
class LabelScope {
 public:
  explicit LabelScope(const std::string* label) : previous_(tCurrentLabel) { tCurrentLabel = label; }
  ~LabelScope() { tCurrentLabel = previous_; }

 private:
  const std::string* previous_;
};

const std::string kMainLabel = "com.apple.main-thread";
const std::string kGlobalLabel = "com.apple.root.default-qos";

// Worker threads shared by the global queue and every serial queue. Never destroyed; once closed
// (the app quitting) it takes no more work, so its threads are idle when `main` returns.
class Pool {
 public:
  static Pool& shared() {
    // At least 4 threads, also when the core count is unknown and reported as 0.
    static Pool* pool = new Pool(std::max(4u, std::thread::hardware_concurrency()));
    return *pool;
  }

  void submit(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      if (!closed_) {
        jobs_.push_back(std::move(job));
        ++outstanding_;
      }
    }
    // A refused job goes here, outside the lock: its captures may submit again as they go.
    job = nullptr;
    cv_.notify_one();
  }

  // Counts queued and running jobs alike, so a pool job that called this would wait for itself
  // forever.
  void waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return outstanding_ == 0; });
  }

  bool close(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    closed_ = true;
    return idle_.wait_for(lock, limit, [&] { return outstanding_ == 0; });
  }

 private:
  explicit Pool(unsigned n) {
    for (unsigned i = 0; i < n; ++i) std::thread([this] { work(); }).detach();
  }

  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // Nothing here catches, so a job that throws ends the process.
      job();
      // Captures are released before the job is counted as done, so an idle pool holds none of
      // them.
      job = nullptr;
      {
        std::lock_guard lock(mutex_);
        if (--outstanding_ == 0) idle_.notify_all();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  std::size_t outstanding_ = 0;
  bool closed_ = false;
};

class MainQueue final : public DispatchQueue {
 public:
  MainQueue() : DispatchQueue(kMainLabel) {}
  void async(Task task) override {
    RunLoop::main().post([this, task = std::move(task)] {
      LabelScope scope(&label());
      task();
    });
  }
};

class GlobalQueue final : public DispatchQueue {
 public:
  GlobalQueue() : DispatchQueue(kGlobalLabel) {}
  void async(Task task) override {
    Pool::shared().submit([this, task = std::move(task)] {
      LabelScope scope(&label());
      task();
    });
  }
};

// Tasks run one at a time, in the order posted, on whichever pool thread drains the queue.
class SerialQueue final : public DispatchQueue {
 public:
  explicit SerialQueue(std::string label) : DispatchQueue(std::move(label)) {}

  void async(Task task) override {
    bool start = false;
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      // Set under the lock that guards the push: of several posts in a row only the first starts a
      // drain, so two threads never run this queue's tasks at once.
      if (!draining_) start = draining_ = true;
    }
    if (start) Pool::shared().submit([this] { drainQueue(); });
  }

 private:
  void drainQueue() {
    LabelScope scope(&label());
    for (;;) {
      Task task;
      {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) {
          // Cleared under the same lock as the empty test. A task posted just before is seen by
          // this loop, one posted just after starts a new drain, and none is stranded between.
          draining_ = false;
          return;
        }
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      // Runs unlocked, so a task may post to its own queue.
      task();
    }
  }

  std::mutex mutex_;
  std::deque<Task> tasks_;
  bool draining_ = false;
};

}  // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
  static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<MainQueue>());
  return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
  static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<GlobalQueue>());
  return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(const std::string& label) {
  static auto* mutex = new std::mutex;
  // The map keeps its queues for good, which is why a drain job can hold a bare `this`.
  static auto* queues = new std::map<std::string, std::shared_ptr<DispatchQueue>>;
  std::lock_guard lock(*mutex);
  auto& queue = (*queues)[label];
  if (!queue) queue = std::make_shared<SerialQueue>(label);
  return queue;
}

std::string DispatchQueue::currentLabel() {
  if (tCurrentLabel) return *tCurrentLabel;
  if (RunLoop::main().isCurrentThread()) return kMainLabel;
  return {};
}

// Goes by label, so no serial queue may be given the main queue's.
bool DispatchQueue::isMain() const { return label_ == kMainLabel; }

void DispatchQueue::sync(Task task) {
  if (isCurrent()) {
    task();
    return;
  }
  // The main thread would block the very loop it waits for, so it runs the task itself.
  if (isMain() && RunLoop::main().isCurrentThread()) {
    task();
    return;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  // Capturing by reference works because this frame stays until the task has finished. Two queues
  // that `sync` onto each other at the same time would both wait forever.
  async([&] {
    task();
    done.set_value();
  });
  finished.wait();
}

void DispatchQueue::after(Clock::Duration delay, Task task) {
  auto self = shared_from_this();
  // `self` keeps the queue alive until the timer fires, and `mutable` lets the task be moved on
  // instead of copied. On other queues the delay is a minimum, as the task still waits its turn
  // there.
  RunLoop::main().scheduleAfter(delay, [self, task = std::move(task)]() mutable {
    if (self->isMain()) {
      LabelScope scope(&self->label());
      task();
    } else {
      self->async(std::move(task));
    }
  });
}

void DispatchQueue::waitForBackgroundWork() { Pool::shared().waitIdle(); }

bool DispatchQueue::shutdown(std::chrono::milliseconds limit) { return Pool::shared().close(limit); }

}  // namespace kit
