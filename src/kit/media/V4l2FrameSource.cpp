#include "kit/media/V4l2FrameSource.h"

#include <chrono>

#include "kit/foundation/Log.h"
#include "kit/foundation/MainThread.h"
#include "kit/media/LatestFrameRelay.h"
#include "kit/media/V4l2Stream.h"

namespace kit {

V4l2FrameSource::V4l2FrameSource(std::string node, Size wanted, std::shared_ptr<LatestFrameRelay> relay)
    : node_(std::move(node)), wanted_(wanted), relay_(relay ? std::move(relay) : std::make_shared<LatestFrameRelay>()) {}

V4l2FrameSource::~V4l2FrameSource() { stop(); }

void V4l2FrameSource::start() {
  KIT_ASSERT_MAIN_THREAD();
  if (thread_.joinable()) return;
  relay_->open([this](const ImagePtr& frame) { deliver(frame); });
  stopping_ = false;
  thread_ = std::thread([this] { capture(); });
}

void V4l2FrameSource::stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  thread_.join();
  // Frames already on their way to the main thread must not reach a source that stopped.
  relay_->close();
}

ImagePtr V4l2FrameSource::latestFrame() const { return relay_->latest(); }

void V4l2FrameSource::capture() {
  std::string error;
  auto stream = V4l2Stream::open(node_, wanted_, &error);
  if (!stream) {
    Log::line("camera: " + node_ + " gives no pictures (" + error + ")");
    return;
  }
  while (!stopping_) {
    // A short wait, so a stop is noticed soon even when the camera sends nothing.
    ImagePtr frame = stream->nextFrame(std::chrono::milliseconds(200), &error);
    if (frame) {
      relay_->post(std::move(frame));
    } else if (!error.empty()) {
      Log::line("camera: " + node_ + " stopped giving pictures (" + error + ")");
      return;
    }
  }
}

}  // namespace kit
