/*
 * Keeps at most one delivery task pending: the post that finds none schedules it, and later posts
 * only swap the frame it will pick up. deliver() clears the flag while taking the frame, so the
 * next post schedules again.
 */
#include "kit/media/LatestFrameRelay.h"

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/MainThread.h"

namespace kit {

void LatestFrameRelay::open(Sink sink) {
  KIT_ASSERT_MAIN_THREAD();
  sink_ = std::move(sink);
}

void LatestFrameRelay::post(ImagePtr frame) {
  if (!frame) return;
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    latest_ = frame;
    waiting_ = std::move(frame);
    schedule = !scheduled_;
    scheduled_ = true;
  }
  if (schedule) DispatchQueue::main()->async([self = shared_from_this()] { self->deliver(); });
}

ImagePtr LatestFrameRelay::latest() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

void LatestFrameRelay::close() {
  KIT_ASSERT_MAIN_THREAD();
  sink_ = nullptr;
  std::lock_guard lock(mutex_);
  waiting_.reset();
  latest_.reset();
}

void LatestFrameRelay::deliver() {
  ImagePtr frame;
  {
    std::lock_guard lock(mutex_);
    frame = std::move(waiting_);
    waiting_.reset();
    scheduled_ = false;
  }
  // Called outside the lock, so a sink may call latest() without deadlocking.
  if (frame && sink_) sink_(frame);
}

}  // namespace kit
