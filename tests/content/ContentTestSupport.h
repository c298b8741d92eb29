#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <memory>
#include <string>

#include "app/MainStoryboard.h"
#include "core/StatusOverlayBridge.h"
#include "core/WJUtility.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/testing/Harness.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Image.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Touch.h"
#include "kit/ui/Window.h"

#include "WholeAppTest.h"

namespace contenttest {

// The app's scenes on the sample server, online unless the test says otherwise; the server's
// faults, fixed replies and request log are cleared first.
class ContentTest : public testsupport::WholeAppTest {
 protected:
  using testsupport::WholeAppTest::WholeAppTest;
  // The storyboard's first screen stack in the window.
  void showInitialScene() {
    app.setRoot(kit::Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController());
  }
  // A screen pushed on a navigation stack in the window.
  void showPushed(const std::shared_ptr<kit::ViewController>& screen) {
    app.setRoot(std::make_shared<kit::NavigationController>(screen));
  }
  // The top screen when it is of the class named `identifier`.
  std::shared_ptr<BaseViewController> topScreenNamed(const std::string& identifier) {
    auto screen = std::dynamic_pointer_cast<BaseViewController>(app.topViewController());
    if (!screen) return nullptr;
    const BaseViewController& object = *screen;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name && identifier == name.get() ? screen : nullptr;
  }
  // A cap on replies and decodes, not a time the screen should take: generous (and the harness
  // makes it longer still under the sanitizers).
  void waitFor(const std::function<bool()>& done, const char* what) {
    ASSERT_TRUE(app.runUntil(done, std::chrono::seconds(15))) << what;
  }
  // A finger put down at `from` and moved to `to` in `steps` moves `seconds` apart, then lifted;
  // the list then glides and bounces as it will, for two seconds.
  void stroke(kit::Point from, kit::Point to, int steps, double seconds) {
    auto window = app.window();
    window->sendTouch(1, kit::TouchPhase::Began, from);
    for (int i = 1; i <= steps; ++i) {
      app.advance(seconds);
      const double f = static_cast<double>(i) / steps;
      window->sendTouch(1, kit::TouchPhase::Moved, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
    }
    window->sendTouch(1, kit::TouchPhase::Ended, to);
    app.advance(2);
  }

  // Where a view is in the window, in points.
  static kit::Rect windowFrame(const kit::View& view) { return view.convertRect(view.bounds(), nullptr); }

  // How many pixels of a window picture inside `rect` (window points) `match` their colour.
  static int countPixels(const kit::Image& shot, const kit::Rect& rect, const std::function<bool(const kit::Color&)>& match) {
    const double scale = shot.scale();
    int count = 0;
    for (int y = static_cast<int>(rect.minY() * scale); y < static_cast<int>(rect.maxY() * scale); ++y) {
      for (int x = static_cast<int>(rect.minX() * scale); x < static_cast<int>(rect.maxX() * scale); ++x) {
        if (x < 0 || y < 0 || x >= shot.pixelWidth() || y >= shot.pixelHeight()) continue;
        if (match(kit::Color::fromPremultipliedARGB(shot.pixel(x, y)))) ++count;
      }
    }
    return count;
  }

  static bool isRed(const kit::Color& c) { return c.r > 0.8 && c.g < 0.25 && c.b < 0.25; }
  static bool isWhite(const kit::Color& c) { return c.r > 0.97 && c.g > 0.97 && c.b > 0.97; }
};


}  // namespace contenttest
