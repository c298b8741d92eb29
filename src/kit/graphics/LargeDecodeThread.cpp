#include "kit/graphics/LargeDecodeThread.h"

#include <malloc.h>

#include <cstdlib>
#include <thread>

namespace kit {

namespace {

thread_local bool tOnDecodeThread = false;

// Outside large decodes, buffers of a few megabytes and more are mapped for each use and unmapped
// when freed: left to itself, malloc raises its mapping threshold after the first such free and
// keeps the next ones in each thread's heap, and a grid of camera photos read on many threads then
// holds a hundred megabytes more than it uses.
void mapLargeBlocks() {
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 10);
}

// While a large decode runs, its buffers come from the decode thread's heap and stay there when
// freed, for the next one. The settings are the process's: kept to the decode's own time, the
// other threads' big blocks are hardly ever caught by them.
void keepLargeBlocks() {
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(LargeDecodeThread::kKeptBytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(LargeDecodeThread::kKeptBytes));
}

// Called on the decode thread once it rests. What it kept lies at the top of its own heap, which
// malloc_trim leaves alone (it trims the main heap's top and the free blocks inside every heap);
// a block freed there makes malloc give the top back.
void giveBackKeptBlocks() {
  void* volatile block = malloc(1 << 20);  // volatile: a compiler may drop an unused malloc and free
  free(block);
  malloc_trim(0);
}

// How long the thread waits for more work before the kept memory goes back.
constexpr auto kRestAfter = std::chrono::seconds(1);

}  // namespace

LargeDecodeThread& LargeDecodeThread::shared() {
  // Never destroyed: the thread waits for work for the life of the process.
  static LargeDecodeThread* thread = new LargeDecodeThread;
  return *thread;
}

LargeDecodeThread::LargeDecodeThread() {
  mapLargeBlocks();
  std::thread([this] { loop(); }).detach();
}

void LargeDecodeThread::run(const std::function<void()>& work) {
  if (tOnDecodeThread) {
    work();
    return;
  }
  Job job{&work, false, nullptr};
  std::unique_lock lock(mutex_);
  jobs_.push_back(&job);
  wake_.notify_one();
  finished_.wait(lock, [&] { return job.done; });
  if (job.failure) std::rethrow_exception(job.failure);
}

bool LargeDecodeThread::isResting() {
  std::lock_guard lock(mutex_);
  return jobs_.empty() && !ranSinceRest_;
}

void LargeDecodeThread::loop() {
  tOnDecodeThread = true;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (jobs_.empty()) {
      if (ranSinceRest_) {
        if (!wake_.wait_for(lock, kRestAfter, [&] { return !jobs_.empty(); })) {
          ranSinceRest_ = false;
          lock.unlock();
          giveBackKeptBlocks();
          lock.lock();
        }
        continue;
      }
      wake_.wait(lock, [&] { return !jobs_.empty(); });
    }
    Job* job = jobs_.front();
    jobs_.pop_front();
    ranSinceRest_ = true;
    lock.unlock();
    std::exception_ptr failure;
    keepLargeBlocks();
    try {
      (*job->work)();
    } catch (...) {
      failure = std::current_exception();
    }
    mapLargeBlocks();
    lock.lock();
    job->failure = failure;
    job->done = true;
    finished_.notify_all();
  }
}

}  // namespace kit
