#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/media/CaptureFrameSource.h"

namespace kit {

class Timer;

// A camera stand-in for tests and machines without a camera: plays a list of pictures as frames,
// one every `interval` on the Clock, starting again with the first after the last. Without
// pictures it runs and delivers nothing, like a camera pointed at nothing. Main thread only.
class PictureFrameSource : public CaptureFrameSource {
 public:
  static constexpr Clock::Duration kDefaultInterval = std::chrono::milliseconds(100);

  explicit PictureFrameSource(std::vector<ImagePtr> pictures = {}, Clock::Duration interval = kDefaultInterval);
  // Pictures read from files; a file that cannot be read is left out with a log line.
  static std::shared_ptr<PictureFrameSource> fromFiles(const std::vector<std::string>& paths,
                                                       Clock::Duration interval = kDefaultInterval);
  ~PictureFrameSource() override;
  PictureFrameSource(const PictureFrameSource&) = delete;
  PictureFrameSource& operator=(const PictureFrameSource&) = delete;

  const std::vector<ImagePtr>& pictures() const { return pictures_; }

  // The first frame comes one interval after the start.
  void start() override;
  void stop() override;
  bool isRunning() const override;

 private:
  void next();

  std::vector<ImagePtr> pictures_;
  Clock::Duration interval_;
  std::size_t position_ = 0;
  std::shared_ptr<Timer> timer_;
};

}  // namespace kit
