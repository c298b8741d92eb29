#include "kit/graphics/DecodeBudget.h"

namespace kit {

DecodeBudget& DecodeBudget::shared() {
  // A progressive camera photo's coefficients (8000x8000 at full colour resolution: 384 MB) are
  // beyond it, so such a photo decodes alone; grid thumbnails of ordinary photos fit many times.
  static DecodeBudget budget(256u << 20);
  return budget;
}

void DecodeBudget::acquire(std::size_t bytes) {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return holders_ == 0 || used_ + bytes <= capacity_; });
  used_ += bytes;
  ++holders_;
}

void DecodeBudget::release(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    used_ -= bytes;
    --holders_;
  }
  freed_.notify_all();
}

std::size_t DecodeBudget::inUse() const {
  std::lock_guard lock(mutex_);
  return used_;
}

}  // namespace kit
