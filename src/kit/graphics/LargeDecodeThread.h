#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace kit {

// The one thread that runs the decodes needing tens of megabytes of working memory (a progressive
// camera photo keeps every coefficient of the file, whatever size it is read at). Run on whichever
// thread asks, each such decode would map and fault in its buffers afresh, which on some machines
// costs more than the decode itself; here the memory one decode used serves the next. It goes back
// to the system once the thread has had nothing to do for a moment.
class LargeDecodeThread {
 public:
  static LargeDecodeThread& shared();

  // Runs `work` on the thread, after the work asked for before it, and returns when it is done
  // (throwing what it threw). Called from the thread itself, runs it in place.
  void run(const std::function<void()>& work);

  // Whether the memory of the last decodes went back to the system (nothing asked for since).
  bool isResting();

  // Memory the process keeps for reuse while decodes follow each other (malloc's settings).
  static constexpr std::size_t kKeptBytes = 64u << 20;

 private:
  LargeDecodeThread();
  void loop();

  struct Job {
    const std::function<void()>* work;
    bool done = false;
    std::exception_ptr failure;
  };

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<Job*> jobs_;
  bool ranSinceRest_ = false;
};

}  // namespace kit
