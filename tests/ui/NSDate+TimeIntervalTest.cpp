/*
 * Checks how a count of seconds is split into calendar components from the clock's now, and how it
 * is written as a clock text, against fixed expected values.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "kit/foundation/Clock.h"
#include "ui/categories/NSDate+TimeInterval.h"

using namespace std::chrono;

TEST(NSDateTimeInterval, ComponentsCountFromNow) {
  // 2024-01-31 00:00 in Shanghai: a month from now is pinned to the end of February.
  auto clock = std::make_shared<kit::ManualClock>(kit::Clock::WallTime(seconds(1706630400)));
  kit::Clock::setCurrent(clock);
  EXPECT_EQ(TimeInterval::componetsWithTimeInterval(3725), (kit::DateComponents{0, 0, 0, 1, 2, 5}));
  // 31 days and 61 s after 31 January is 2 March 00:01:01: one month reaches 29 February, two more
  // days reach 2 March.
  EXPECT_EQ(TimeInterval::componetsWithTimeInterval(31 * 86400.0 + 61), (kit::DateComponents{0, 1, 2, 0, 1, 1}));
  EXPECT_EQ(TimeInterval::componetsWithTimeInterval(-86400), (kit::DateComponents{0, 0, -1, 0, 0, 0}));
  // EXPECT does not leave the test on failure, so the clock is cleared even then.
  kit::Clock::setCurrent(nullptr);
}

TEST(NSDateTimeInterval, DurationTexts) {
  struct Case {
    double seconds;
    const char* text;
  };
  const std::vector<Case> cases = {
      {3725, "1:02:05"},
      {65, "1:05"},
      {0, "0:00"},
      {0.5, "0:01"},         // halves away from zero
      {59.4, "0:59"},
      {59.5, "1:00"},        // never "0:60"
      {3599.6, "1:00:00"},
      {36000, "10:00:00"},
      {90000, "25:00:00"},   // hours go on past a day
      {-65, "-1:05"},
      {-0.4, "0:00"},
      {NAN, "0:00"},
      {INFINITY, "0:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeInterval::timeDescriptionOfTimeInterval(c.seconds), c.text) << c.seconds;
}
