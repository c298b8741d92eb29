#pragma once

// Cameras, pictures and screens for the camera tests.

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "kit/graphics/Image.h"
#include "kit/media/CaptureDevice.h"
#include "kit/media/SyntheticCaptureDevice.h"

namespace cameratest {

// A synthetic back and front camera installed as the machine's cameras.
struct Cameras {
  std::shared_ptr<kit::SyntheticCaptureDevice> back =
      std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Back);
  std::shared_ptr<kit::SyntheticCaptureDevice> front =
      std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Front);
  Cameras() { kit::CaptureDevice::setDevices({back, front}); }
};

// The middle of the red mark as fractions of the picture's upright size; (-1, -1) without red.
inline std::pair<double, double> redMark(const kit::ImagePtr& image) {
  double sx = 0, sy = 0, n = 0;
  const int w = image->pixelWidth(), h = image->pixelHeight();
  for (int y = 0; y < h; y += 2) {
    for (int x = 0; x < w; x += 2) {
      const kit::Color c = image->getPixel(x, y);
      if (c.red8() > 200 && c.green8() < 60 && c.blue8() < 60) sx += x, sy += y, ++n;
    }
  }
  if (n == 0) return {-1, -1};
  return {sx / n / w, sy / n / h};
}

// How many white pixels the middle row crosses: the target's width.
inline int targetWidth(const kit::ImagePtr& image) {
  int count = 0;
  const int y = image->pixelHeight() / 2;
  for (int x = 0; x < image->pixelWidth(); ++x) {
    const kit::Color c = image->getPixel(x, y);
    const bool whiteOrBlack = (c.red8() > 230 && c.green8() > 230 && c.blue8() > 230) ||
                              (c.red8() < 20 && c.green8() < 20 && c.blue8() < 20);
    count += whiteOrBlack;
  }
  return count;
}

}  // namespace cameratest

#include <gtest/gtest.h>

#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "Harness.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewController.h"

#include "Settle.h"

namespace cameratest {

// A running app's frame around a camera screen: synthetic cameras, the navigation utility's hooks
// and a navigation stack whose first screen is a plain one, so screens can be pushed over it.
class CameraScreenTest : public ::testing::Test {
 protected:
  explicit CameraScreenTest(testsupport::App::Options options = {}) : app(options) {}
  void SetUp() override {
    WJUtility::resetShared();
    // Installed once per process; a second call only logs that it is refused.
    WJUtility::sharedInstance()->setupAOPHooks();
    first = std::make_shared<kit::ViewController>();
    navigation = std::make_shared<kit::NavigationController>(first);
    app.setRoot(navigation);
    WJUtility::sharedInstance()->setCurrentNavigationController(navigation);
  }
  void TearDown() override {
    WJUtility::sharedInstance()->setCurrentNavigationController(nullptr);
    // Saves and decodes still running must not land in the next test.
    kit::DispatchQueue::waitForBackgroundWork();
    app.drain();
  }

  void push(const std::shared_ptr<kit::ViewController>& screen) {
    navigation->pushViewController(screen, true);
    app.advance(1);
  }

  // Until `done` holds, the clock moving on in small steps (see testsupport::settle).
  bool settle(const std::function<bool()>& done, int steps = 200) { return testsupport::settle(app, done, steps); }

  testsupport::App app;
  Cameras cameras;
  std::shared_ptr<kit::ViewController> first;
  std::shared_ptr<kit::NavigationController> navigation;
};

}  // namespace cameratest
