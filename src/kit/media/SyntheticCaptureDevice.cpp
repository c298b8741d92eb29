/*
 * Both outputs come from scene(): makeFrameSource draws one cycle of small frames and lets a
 * PictureFrameSource loop them, while captureStill draws frame 0 large, zooms it and re-stores it
 * sideways. captureStill can block its calling thread between holdStills() and releaseStills(), so
 * the release has to come from another thread.
 */
#include "kit/media/SyntheticCaptureDevice.h"

#include <vector>

#include "kit/graphics/Context.h"
#include "kit/media/PictureCaptureDevice.h"
#include "kit/media/PictureFrameSource.h"

namespace kit {

SyntheticCaptureDevice::SyntheticCaptureDevice(CaptureDevicePosition position, std::string name)
    : CaptureDevice(name.empty() ? (position == CaptureDevicePosition::Front ? "Synthetic front camera"
                                                                             : "Synthetic back camera")
                                 : std::move(name),
                    position) {
  // Like every camera this machine can have: a test that needs a flash gives it one.
  setHasFlash(false);
}

Color SyntheticCaptureDevice::backgroundColor(CaptureDevicePosition position) {
  return position == CaptureDevicePosition::Front ? Color::fromRGBA8(200, 120, 60) : Color::fromRGBA8(40, 90, 160);
}

ImagePtr SyntheticCaptureDevice::scene(CaptureDevicePosition position, int width, int height, int index) {
  if (width <= 0 || height <= 0) return nullptr;
  Context context(width, height, 1);
  const double w = width, h = height;
  context.fillRect(Rect(0, 0, w, h), backgroundColor(position));
  // The mark: top-left only, wider than tall.
  context.fillRect(Rect(w * 0.08, h * 0.08, w * 0.2, h * 0.1), Color::red());
  // The target: a white square with a black middle, a quarter of the width across.
  const double t = w * 0.25;
  context.fillRect(Rect((w - t) / 2, (h - t) / 2, t, t), Color::white());
  context.fillRect(Rect((w - t / 2) / 2, (h - t / 2) / 2, t / 2, t / 2), Color::black());
  // The frame index: a bar that steps along the bottom.
  const int step = ((index % kFramesPerCycle) + kFramesPerCycle) % kFramesPerCycle;
  // step stays within 0 to 7 even for a negative index: -1 % 8 is -1, and adding 8 gives 7. In a
  // frame 240 wide each step moves the bar 30 pixels.
  context.fillRect(Rect(w * step / kFramesPerCycle, h * 0.92, w / kFramesPerCycle, h * 0.04), Color::green());
  auto image = context.makeImage();
  return image ? image->withAlphaFlag(false) : nullptr;
}

bool SyntheticCaptureDevice::canOpen(std::string* error) const {
  if (!inputFails_) return true;
  if (error) *error = "the camera cannot be opened";
  return false;
}

std::shared_ptr<CaptureFrameSource> SyntheticCaptureDevice::makeFrameSource() {
  std::vector<ImagePtr> frames;
  // Drawn once up front; at 33 ms a frame, the eight frames repeat every 264 ms.
  for (int i = 0; i < kFramesPerCycle; ++i) frames.push_back(scene(position(), kFrameWidth, kFrameHeight, i));
  return std::make_shared<PictureFrameSource>(std::move(frames), std::chrono::milliseconds(33));
}

void SyntheticCaptureDevice::holdStills() {
  std::lock_guard lock(holdMutex_);
  held_ = true;
}

void SyntheticCaptureDevice::releaseStills() {
  {
    std::lock_guard lock(holdMutex_);
    // Changed under the mutex so that a waiter cannot test the old value and then sleep through
    // the notification.
    held_ = false;
  }
  holdChanged_.notify_all();
}

ImagePtr SyntheticCaptureDevice::captureStill(double factor) {
  // Counted before the wait, so a test can see that a still was asked for while it is held.
  ++stills_;
  {
    std::unique_lock lock(holdMutex_);
    holdChanged_.wait(lock, [this] { return !held_; });
  }
  // Read after the wait, so a failure set while the still is held applies to it.
  if (captureFails_) return nullptr;
  auto upright = PictureCaptureDevice::zoomed(scene(position(), kStillWidth, kStillHeight, 0), factor);
  if (!upright) return nullptr;
  // Stored as the sensor lies: a landscape bitmap that orientation Right turns upright.
  const int bw = kStillHeight, bh = kStillWidth;
  const AffineTransform toUpright = orientationTransform(ImageOrientation::Right, bw, bh);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(bw) * bh);
  for (int y = 0; y < bh; ++y) {
    for (int x = 0; x < bw; ++x) {
      // Samples at pixel centres. A quarter turn reverses one axis, where a coordinate of 0 would
      // map to the far edge, one past the last pixel; 0.5 maps half a pixel inside it.
      const Point p = toUpright.apply(Point{x + 0.5, y + 0.5});
      pixels[static_cast<std::size_t>(y) * bw + x] = upright->pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }
  }
  return Image::fromPixels(bw, bh, std::move(pixels), 1, ImageOrientation::Right, false);
}

}  // namespace kit
