/*
 * Checks pausing and resuming of a repeating timer on a manually advanced clock. The fixture
 * installs the clock and resets the main run loop around each test. Firings are recorded with the
 * clock's time, so the tests can compare when they happened as well as how many there were.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/RunLoop.h"
#include "ui/categories/NSTimer+timer.h"

using namespace std::chrono_literals;

namespace {

class NSTimerTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Clock::setCurrent(clock);
    // The main run loop is shared by the whole process, so timers left from another test must go
    // first.
    kit::RunLoop::main().reset();
  }
  void TearDown() override {
    kit::RunLoop::main().reset();
    kit::Clock::setCurrent(nullptr);
  }
  std::shared_ptr<kit::Timer> repeating(kit::Clock::Duration interval) {
    return kit::Timer::scheduled(interval, true, [this](kit::Timer&) { firings.push_back(clock->now()); });
  }

  std::shared_ptr<kit::ManualClock> clock = std::make_shared<kit::ManualClock>();
  std::vector<kit::Clock::TimePoint> firings;
};

}  // namespace

TEST_F(NSTimerTimer, PausedTimerFiresAtOnceOnResumeAndThenKeepsItsInterval) {
  auto t = repeating(5s);
  kit::RunLoop::main().advance(5s);
  ASSERT_EQ(firings.size(), 1u);

  timer::pauseTimer(*t);
  EXPECT_TRUE(t->isValid());
  kit::RunLoop::main().advance(60s);
  EXPECT_EQ(firings.size(), 1u);

  const auto resumed = clock->now();
  timer::resumeTimer(*t);
  // Advancing by zero runs what is already due without moving the time, so this firing carries the
  // moment of resuming.
  kit::RunLoop::main().advance(0s);
  ASSERT_EQ(firings.size(), 2u);
  EXPECT_EQ(firings[1], resumed);
  kit::RunLoop::main().advance(10s);
  ASSERT_EQ(firings.size(), 4u);
  EXPECT_EQ(firings[2], resumed + 5s);
  EXPECT_EQ(firings[3], resumed + 10s);
  t->invalidate();
}

TEST_F(NSTimerTimer, InvalidatedTimerIsLeftAlone) {
  auto t = repeating(5s);
  t->invalidate();
  const auto date = t->fireDate();
  timer::pauseTimer(*t);
  EXPECT_EQ(t->fireDate(), date);
  timer::resumeTimer(*t);
  EXPECT_EQ(t->fireDate(), date);
  kit::RunLoop::main().advance(20s);
  EXPECT_TRUE(firings.empty());
  EXPECT_FALSE(t->isValid());
}
