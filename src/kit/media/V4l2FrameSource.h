#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "kit/graphics/Geometry.h"
#include "kit/media/CaptureFrameSource.h"

namespace kit {

class LatestFrameRelay;

// Live frames of a video capture node: a capture thread takes and converts the frames, and only
// the newest reaches the frame handler on the main thread (a slow main thread skips frames, it
// does not queue them). A camera that cannot be opened or goes away leaves a log line and no
// frames. start(), stop() and the handler on the main thread.
class V4l2FrameSource : public CaptureFrameSource {
 public:
  // `relay` (one of its own when null) also tells others the newest frame.
  V4l2FrameSource(std::string node, Size wanted, std::shared_ptr<LatestFrameRelay> relay = nullptr);
  ~V4l2FrameSource() override;
  V4l2FrameSource(const V4l2FrameSource&) = delete;
  V4l2FrameSource& operator=(const V4l2FrameSource&) = delete;

  void start() override;
  // Waits for the capture thread to let the camera go.
  void stop() override;
  bool isRunning() const override { return thread_.joinable(); }

  // The newest frame taken (any thread; null before the first).
  ImagePtr latestFrame() const;

 private:
  void capture();

  std::string node_;
  Size wanted_;
  const std::shared_ptr<LatestFrameRelay> relay_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace kit
