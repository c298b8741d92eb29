#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "kit/graphics/Image.h"

namespace kit {

// Hands frames made on a capture thread to the main thread, newest only: a frame that arrives
// while the one before still waits for the main thread replaces it, so a busy main thread shows
// the latest picture late instead of a growing queue of old ones. post() and latest() from any
// thread; open(), close() and the sink on the main thread.
class LatestFrameRelay : public std::enable_shared_from_this<LatestFrameRelay> {
 public:
  using Sink = std::function<void(const ImagePtr& frame)>;

  // Frames posted from now on reach `sink`.
  void open(Sink sink);
  void post(ImagePtr frame);
  // The newest frame posted, delivered or not (any thread).
  ImagePtr latest() const;
  // No frame reaches the sink after this, not even one already on its way, and latest() is null
  // until the next post.
  void close();

 private:
  void deliver();

  mutable std::mutex mutex_;
  ImagePtr latest_;
  ImagePtr waiting_;
  bool scheduled_ = false;
  Sink sink_;  // main thread
};

}  // namespace kit
