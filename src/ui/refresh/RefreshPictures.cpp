/*
 * Shared animation and timing for the refresh controls: one function loads the frames, one starts
 * or stops them by state, and one delays the end of a refresh that was shorter than a second.
 */
#include "ui/refresh/RefreshPictures.h"

#include <chrono>

#include "kit/foundation/Clock.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Timer.h"
#include "kit/graphics/NamedImage.h"

namespace refreshpictures {

namespace {

// A missing picture is logged: the control then animates the frames that are there.
kit::ImagePtr pictureNamed(const std::string& name) {
  auto image = kit::NamedImage::named(name);
  if (!image) kit::Log::line("refresh picture missing: " + name);
  return image;
}

}  // namespace

void setUpAnimation(kit::ImageView& view, const std::string& still, const std::vector<std::string>& frames,
                    double cycleSeconds) {
  view.setImage(pictureNamed(still));
  std::vector<kit::ImagePtr> images;
  for (const auto& name : frames) {
    // Missing frames are left out, and the rest share the same cycle time.
    if (auto image = pictureNamed(name)) images.push_back(std::move(image));
  }
  view.setAnimationImages(std::move(images));
  view.setAnimationDuration(cycleSeconds);
  // 0 repeats the loop until stopAnimating().
  view.setAnimationRepeatCount(0);
}

void followState(kit::ImageView& view, kit::RefreshState state) {
  switch (state) {
    case kit::RefreshState::Idle:
    case kit::RefreshState::Pulling:
    case kit::RefreshState::NoMoreData:
      view.stopAnimating();
      break;
    case kit::RefreshState::Refreshing:
      view.startAnimating();
      break;
    // Any other state leaves the animation as it is.
    default:
      break;
  }
}

double nowSince1970() {
  return std::chrono::duration<double>(kit::Clock::current()->wallNow().time_since_epoch()).count();
}

void endAfterMinimumTime(double begintime, std::shared_ptr<void> keepAlive, std::function<void()> end) {
  // Begun at 100.0 and ended at 100.3 leaves a wait of 0.7 s; a begintime still at 0 is long past,
  // so the end comes at once.
  const double elapsed = nowSince1970() - begintime;
  if (elapsed >= 1) {
    end();
    return;
  }
  const auto wait = std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(1 - elapsed));
  // The callback's copy of keepAlive holds the owner that `end` points into.
  kit::Timer::scheduled(wait, false, [keepAlive = std::move(keepAlive), end = std::move(end)](kit::Timer&) { end(); });
}

}  // namespace refreshpictures
