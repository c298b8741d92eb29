#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "kit/foundation/Clock.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Animator.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/Window.h"

namespace screentest {

inline kit::Clock::Duration secs(double s) {
  return std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(s));
}

// A manual clock, a clean main loop and a 375 x 667 key window whose root is a navigation
// controller holding `Root`, already on screen.
template <typename Root>
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<kit::ManualClock>();
    kit::Clock::setCurrent(clock);
    kit::RunLoop::main().reset();
    kit::Animator::shared().reset();
    kit::Screen::main().reset();
    kit::StatusOverlay::reset();
    root = std::make_shared<Root>();
    navigation = std::make_shared<kit::NavigationController>(root);
    window = std::make_shared<kit::Window>(kit::Rect(0, 0, 375, 667));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    advance(1);
  }
  void TearDown() override {
    window.reset();
    navigation.reset();
    root.reset();
    kit::StatusOverlay::reset();
    kit::RunLoop::main().reset();
    kit::Animator::shared().reset();
    kit::Clock::setCurrent(nullptr);
  }

  void advance(double seconds) { kit::RunLoop::main().advance(secs(seconds)); }
  // A tap in the middle of the view, where the person sees it.
  void tap(const kit::View& view) {
    const kit::Rect b = view.bounds();
    window->tap(view.convertPoint({b.x() + b.width() / 2, b.y() + b.height() / 2}, nullptr));
  }

  std::shared_ptr<kit::ManualClock> clock;
  std::shared_ptr<Root> root;
  std::shared_ptr<kit::NavigationController> navigation;
  std::shared_ptr<kit::Window> window;
};

}  // namespace screentest
