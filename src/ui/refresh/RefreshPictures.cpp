#include "ui/refresh/RefreshPictures.h"

#include <chrono>
#include <filesystem>

#include "kit/foundation/Clock.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Timer.h"
#include "ui/categories/UIImage+Help.h"

namespace refreshpictures {

kit::ImagePtr pictureNamed(const std::string& name) {
  kit::ImagePtr image;
  if (std::filesystem::path(name).has_extension()) {
    image = Help::imageNoCache(name);
  } else {
    image = Help::imageNoCache(name + "@2x.png");
    if (!image) image = Help::imageNoCache(name + ".png");
  }
  if (!image) kit::Log::line("refresh picture missing: " + name);
  return image;
}

void setUpAnimation(kit::ImageView& view, const std::string& still, const std::vector<std::string>& frames,
                    double cycleSeconds) {
  view.setImage(pictureNamed(still));
  std::vector<kit::ImagePtr> images;
  for (const auto& name : frames) {
    if (auto image = pictureNamed(name)) images.push_back(std::move(image));
  }
  view.setAnimationImages(std::move(images));
  view.setAnimationDuration(cycleSeconds);
  view.setAnimationRepeatCount(0);
}

double nowSince1970() {
  return std::chrono::duration<double>(kit::Clock::current()->wallNow().time_since_epoch()).count();
}

void endAfterMinimumTime(double begintime, std::shared_ptr<void> keepAlive, std::function<void()> end) {
  const double elapsed = nowSince1970() - begintime;
  if (elapsed >= 1) {
    end();
    return;
  }
  const auto wait = std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(1 - elapsed));
  kit::Timer::scheduled(wait, false, [keepAlive = std::move(keepAlive), end = std::move(end)](kit::Timer&) { end(); });
}

}  // namespace refreshpictures
