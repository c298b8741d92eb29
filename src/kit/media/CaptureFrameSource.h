#pragma once

#include <functional>

#include "kit/graphics/Image.h"

namespace kit {

// Where live camera pictures come from: once started, each new frame goes to the frame handler on
// the main queue until the source is stopped. Main thread only.
class CaptureFrameSource {
 public:
  using FrameHandler = std::function<void(const ImagePtr& frame)>;

  virtual ~CaptureFrameSource() = default;

  void setFrameHandler(FrameHandler handler) { handler_ = std::move(handler); }
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;

 protected:
  // For implementations: hands one frame to the handler.
  void deliver(const ImagePtr& frame) {
    if (handler_) handler_(frame);
  }

 private:
  FrameHandler handler_;
};

}  // namespace kit
