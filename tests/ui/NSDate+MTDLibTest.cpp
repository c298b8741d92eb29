#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "kit/foundation/Clock.h"
#include "ui/categories/NSDate+MTDLib.h"

using namespace std::chrono;

namespace {

// 2024-03-05 21:07:09.750 in Shanghai, the tests' zone.
const kit::Clock::WallTime kSampleTime = kit::Clock::WallTime(seconds(1709644029) + milliseconds(750));

class NSDateMTDLib : public ::testing::Test {
 protected:
  void SetUp() override { kit::Clock::setCurrent(clock); }
  void TearDown() override { kit::Clock::setCurrent(nullptr); }
  std::shared_ptr<kit::ManualClock> clock = std::make_shared<kit::ManualClock>(kSampleTime);
};

}  // namespace

TEST_F(NSDateMTDLib, DateTextsOfNowAndOfADate) {
  EXPECT_EQ(MTDLib::locationDate(), "2024-03-05 21:07:09");
  EXPECT_EQ(MTDLib::locationDateYMD(), "2024-03-05");
  clock->advance(3h);
  EXPECT_EQ(MTDLib::locationDateYMD(), "2024-03-06");

  EXPECT_EQ(MTDLib::apiDateString(kSampleTime), "2024-03-05 09-07-09");  // 12-hour clock
  EXPECT_EQ(MTDLib::apiDateString(kSampleTime - 12h), "2024-03-05 09-07-09");
  EXPECT_EQ(MTDLib::apiDateString(kit::Clock::WallTime(seconds(1709568000))), "2024-03-05 12-00-00");  // midnight
}

TEST_F(NSDateMTDLib, SharedApiFormatterFromManyThreads) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        const bool first = (i + static_cast<int>(t)) % 2 == 0;
        const auto text = MTDLib::apiDateString(first ? kSampleTime : kSampleTime + 24h * 365 + 5h);
        if (text != (first ? "2024-03-05 09-07-09" : "2025-03-06 02-07-09")) ++wrong[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int w : wrong) EXPECT_EQ(w, 0);
}

TEST_F(NSDateMTDLib, WholeDaysFromADateTextToNow) {
  struct Case {
    std::string text;
    std::string days;
  };
  const std::vector<Case> cases = {
      {"2024-03-04 09:07:09", "1"},    // a day and a half ago
      {"2024-03-03 21:07:10", "1"},    // a second short of two days
      {"2024-03-03 21:07:09", "2"},
      {"2024-03-06 09:07:09", "0"},    // half a day ahead: toward zero
      {"2024-03-07 21:07:09", "-1"},   // 0.75 s short of two days ahead (now has 750 ms)
      {"2024-03-07 21:07:10", "-2"},
      {"1970-01-01 08:00:00", "19787"},
      {"1700-01-01 00:00:00", "118402"},  // far enough back that nanoseconds would overflow
      {"2024-03-01", "4"},             // 10 characters: not a date and time, read as a date
      {"2024-03-01 99:00:00", "0"},    // unreadable texts give 0
      {"yesterday", "0"},
      {"", "0"},
      {"2024-03-0\xFF 00:00:00", "0"},
      {"2024-02-30 00:00:00", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(MTDLib::dateStringToEndTimestrampString(c.text), c.days) << c.text;
}
