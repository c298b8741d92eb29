/*
 * A repeating timer calls next(), which hands one picture to deliver() and steps on. stop() leaves
 * the position alone, so a restart continues with the following picture instead of the first.
 */
#include "kit/media/PictureFrameSource.h"

#include "kit/foundation/Log.h"
#include "kit/foundation/Timer.h"

namespace kit {

PictureFrameSource::PictureFrameSource(std::vector<ImagePtr> pictures, Clock::Duration interval)
    : pictures_(std::move(pictures)), interval_(interval) {
  // Keeps null frames from being delivered, and position_ indexes only real pictures.
  std::erase(pictures_, nullptr);
}

std::shared_ptr<PictureFrameSource> PictureFrameSource::fromFiles(const std::vector<std::string>& paths,
                                                                  Clock::Duration interval) {
  std::vector<ImagePtr> pictures;
  for (const auto& path : paths) {
    if (auto picture = Image::fromFile(path)) {
      pictures.push_back(std::move(picture));
    } else {
      Log::line("PictureFrameSource: cannot read a picture from " + path);
    }
  }
  return std::make_shared<PictureFrameSource>(std::move(pictures), interval);
}

// Needed because the timer's callback holds a bare this, which must not fire after destruction.
PictureFrameSource::~PictureFrameSource() { stop(); }

void PictureFrameSource::start() {
  if (timer_) return;
  // The timer holds no reference to the source: a source that goes away takes its timer with it.
  timer_ = Timer::scheduled(interval_, true, [this](Timer&) { next(); });
}

void PictureFrameSource::stop() {
  if (!timer_) return;
  timer_->invalidate();
  timer_.reset();
}

bool PictureFrameSource::isRunning() const { return timer_ != nullptr; }

void PictureFrameSource::next() {
  if (pictures_.empty()) return;
  const ImagePtr frame = pictures_[position_];
  // Wraps at the end: with three pictures the positions run 0, 1, 2, 0.
  position_ = (position_ + 1) % pictures_.size();
  deliver(frame);
}

}  // namespace kit
