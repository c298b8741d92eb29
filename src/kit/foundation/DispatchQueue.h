#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "kit/foundation/Clock.h"

namespace kit {

// Where work runs: the main queue (the main run loop), serial queues by label (tasks one at a time,
// in order, on pool threads), and the global concurrent pool.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
 public:
  using Task = std::function<void()>;

  static std::shared_ptr<DispatchQueue> main();
  static std::shared_ptr<DispatchQueue> global();
  // The serial queue with this label; the same queue for the same label for the whole process.
  static std::shared_ptr<DispatchQueue> serial(const std::string& label);
  // The label of the queue running the calling code ("" on a thread that is no queue's).
  static std::string currentLabel();

  virtual ~DispatchQueue() = default;
  virtual void async(Task task) = 0;
  // Runs `task` and waits for it; runs it in place when called from this queue.
  void sync(Task task);
  // Runs `task` on this queue once `delay` has passed on `Clock::current()`.
  void after(Clock::Duration delay, Task task);

  const std::string& label() const { return label_; }
  bool isCurrent() const { return currentLabel() == label_; }
  bool isMain() const;

  // Waits until every task posted to the serial queues and the pool so far has run (tests).
  static void waitForBackgroundWork();
  // The app quitting: the serial queues and the pool take no more work from now on (what is
  // posted to them is dropped), and what was already posted runs to its end, waited for up to
  // `limit`. True when nothing runs any more; the process can then end without a worker thread
  // touching what its exit tears down. For good: the queues stay closed.
  static bool shutdown(std::chrono::milliseconds limit);

 protected:
  explicit DispatchQueue(std::string label) : label_(std::move(label)) {}

 private:
  std::string label_;
};

}  // namespace kit
