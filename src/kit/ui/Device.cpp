/*
 * Keeps the orientation and the status bar flag in two process-wide atomics, so a read from
 * another thread needs no lock. Of the writers, only setOrientation posts a notification.
 */
#include "kit/ui/Device.h"

#include <atomic>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Screen.h"

namespace kit {

namespace {
// Read by camera work on other threads.
std::atomic<DeviceOrientation> gOrientation{DeviceOrientation::Portrait};
std::atomic<bool> gStatusBarHidden{false};
}  // namespace

DeviceOrientation Device::orientation() { return gOrientation; }

void Device::setOrientation(DeviceOrientation orientation) {
  // The exchange stores the new value and fetches the old one in a single step, so setting the
  // same orientation again posts nothing.
  if (gOrientation.exchange(orientation) == orientation) return;
  NotificationCenter::defaultCenter().post(kOrientationDidChangeNotification);
}

void Device::setOrientation(int value) {
  setOrientation(value >= 0 && value <= 6 ? static_cast<DeviceOrientation>(value) : DeviceOrientation::Unknown);
}

double Device::uprightRotationDegrees(DeviceOrientation o) {
  switch (o) {
    case DeviceOrientation::PortraitUpsideDown: return 180;
    case DeviceOrientation::LandscapeLeft: return -90;
    case DeviceOrientation::LandscapeRight: return 90;
    default: return 0;
  }
}

bool Device::isStatusBarHidden() { return gStatusBarHidden; }
void Device::setStatusBarHidden(bool hidden) { gStatusBarHidden = hidden; }

Rect Device::applicationFrame() {
  const Rect screen = Screen::main().bounds();
  if (gStatusBarHidden) return screen;
  // The frame starts 20 lower and is 20 shorter, so its bottom edge stays on the screen's.
  return Rect(screen.x(), screen.y() + kStatusBarHeight, screen.width(), screen.height() - kStatusBarHeight);
}

void Device::reset() {
  // Plain stores, so observers hear nothing of a reset.
  gOrientation = DeviceOrientation::Portrait;
  gStatusBarHidden = false;
}

}  // namespace kit
