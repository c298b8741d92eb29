/*
 * Gives view tests a controlled world: a clock that moves only when told, shared services reset
 * around each test, and a fresh window. Tests derive from UiTest and send touches through the
 * window, and advance moves time through the main loop so that timers and animations run without
 * real waiting. The printers for points, sizes and rectangles make failed comparisons readable.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "kit/foundation/Clock.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Animator.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Responder.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

#include <ostream>

// Readable failure messages for geometry.
namespace kit {
// GoogleTest finds these printers by the argument's type, so they must stay in the same namespace
// as the geometry types.
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const Size& s, std::ostream* os) { *os << s.width << " x " << s.height; }
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
}  // namespace kit

namespace uitest {

// The cast drops any fraction smaller than one tick of the steady clock.
inline std::chrono::steady_clock::duration secs(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

// A manual clock, a clean main loop and a 375 x 667 window for every test.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<kit::ManualClock>();
    kit::Clock::setCurrent(clock);
    kit::RunLoop::main().reset();
    kit::Animator::shared().reset();
    kit::Keyboard::shared().reset();
    kit::NotificationCenter::defaultCenter().reset();
    kit::Screen::main().reset();
    window = std::make_shared<kit::Window>(kit::Rect(0, 0, 375, 667));
  }
  void TearDown() override {
    // The first responder is shared between tests, so it gives up its role while the window still
    // exists.
    if (auto first = kit::Responder::firstResponder()) first->resignFirstResponder();
    window.reset();
    kit::RunLoop::main().reset();
    kit::Animator::shared().reset();
    kit::Keyboard::shared().reset();
    kit::NotificationCenter::defaultCenter().reset();
    // The manual clock is removed last, so the resets above still run with it in place.
    kit::Clock::setCurrent(nullptr);
  }

  void advance(double seconds) { kit::RunLoop::main().advance(secs(seconds)); }

  void down(int id, kit::Point p) { window->sendTouch(id, kit::TouchPhase::Began, p); }
  void move(int id, kit::Point p) { window->sendTouch(id, kit::TouchPhase::Moved, p); }
  void up(int id, kit::Point p) { window->sendTouch(id, kit::TouchPhase::Ended, p); }
  // One finger from `from` to `to` in `steps` moves, `stepSeconds` apart, lifted at the end.
  void drag(kit::Point from, kit::Point to, int steps = 10, double stepSeconds = 0.016, bool lift = true) {
    down(1, from);
    for (int i = 1; i <= steps; ++i) {
      advance(stepSeconds);
      // Each position is computed from the start, not from the previous move, so rounding does not
      // add up. From 0 to 100 in 10 steps, the moves are at 10, 20 and so on up to 100.
      const double f = double(i) / steps;
      move(1, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
    }
    // Without the lift, finger 1 stays down at the end point, and the test has to end the touch
    // itself with up(1, ...).
    if (lift) up(1, to);
  }

  std::shared_ptr<kit::ManualClock> clock;
  std::shared_ptr<kit::Window> window;
};

}  // namespace uitest
