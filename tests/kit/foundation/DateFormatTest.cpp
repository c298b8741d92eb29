#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/DateFormat.h"
#include "kit/foundation/Log.h"

using namespace std::chrono;
using kit::Clock;
using kit::DateFormat;

namespace {

// 2024-03-05 13:07:09.750 UTC, i.e. 21:07:09 in Shanghai (the tests' TZ).
const Clock::WallTime kWhen = Clock::WallTime(seconds(1709644029) + milliseconds(750));

Clock::WallTime utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
  return sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss);
}

// Every test leaves the process default zone as TZ gave it.
class DateFormatTest : public ::testing::Test {
 protected:
  void TearDown() override {
    DateFormat::setDefaultTimeZone({});
    Clock::setCurrent(nullptr);
  }
};

}  // namespace

TEST_F(DateFormatTest, FormatsInTheDefaultZoneFromTz) {
  EXPECT_EQ(DateFormat::defaultTimeZone(), "Asia/Shanghai");
  struct Case {
    const char* pattern;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"yyyy-MM-dd", "2024-03-05"},
      {"yyyy-MM-dd HH:mm:ss", "2024-03-05 21:07:09"},
      {"yyyy-MM-dd hh-mm-ss", "2024-03-05 09-07-09"},  // 12-hour clock
      {"yyyy-MM-dd HH:mm:ss.SSS", "2024-03-05 21:07:09.750"},
      {"yyyy年MM月dd日", "2024年03月05日"},
      {"EEE, MMM d ''yy", "Tue, Mar 5 '24"},  // fixed English names whatever the machine's locale
  };
  for (const auto& c : cases) EXPECT_EQ(DateFormat::formatDate(c.pattern, kWhen), c.expected) << c.pattern;
  // Before the epoch, seconds still count down from the right instant.
  EXPECT_EQ(DateFormat::formatDate("yyyy-MM-dd HH:mm:ss", Clock::WallTime(milliseconds(-1))),
            "1970-01-01 07:59:59");
}

TEST_F(DateFormatTest, ParsesWholeValidTextsOnly) {
  DateFormat dateTime("yyyy-MM-dd HH:mm:ss");
  EXPECT_EQ(dateTime.parse("2024-03-05 21:07:09"), utc(2024, 3, 5, 13, 7, 9));
  EXPECT_EQ(DateFormat::parseDate("yyyy-MM-dd", "2024-03-05"), utc(2024, 3, 4, 16));
  EXPECT_EQ(DateFormat::parseDate("yyyy-MM-dd hh-mm-ss", "2024-03-05 09-07-09"), utc(2024, 3, 5, 1, 7, 9));

  const std::vector<std::string> unreadable = {
      "",
      "2024-03-05",              // the date alone is not enough for this pattern
      "2024-03-05 21:07:09 and more",
      "2024-02-30 10:00:00",     // no such day
      "2024-03-05 25:00:00",
      "2024-13-01 00:00:00",
      "2024-03-0\xFF 21:07:09",  // not UTF-8
      "abcd-ef-gh ij:kl:mn",
      "9999-01-01 00:00:00",     // beyond what a WallTime holds
  };
  for (const auto& text : unreadable) EXPECT_EQ(dateTime.parse(text), std::nullopt) << text;
}

TEST_F(DateFormatTest, ExplicitZoneAndDefaultZoneSetter) {
  DateFormat utcFormat("yyyy-MM-dd HH:mm", "UTC");
  DateFormat local("yyyy-MM-dd HH:mm");
  EXPECT_EQ(utcFormat.format(kWhen), "2024-03-05 13:07");
  EXPECT_EQ(local.format(kWhen), "2024-03-05 21:07");

  {
    kit::LogCapture log;
    EXPECT_FALSE(utcFormat.setTimeZone("Mars/Olympus_Mons"));
    EXPECT_FALSE(DateFormat::setDefaultTimeZone("Nowhere/At_All"));
    EXPECT_TRUE(log.contains("unknown time zone: Mars/Olympus_Mons"));
  }
  EXPECT_EQ(utcFormat.format(kWhen), "2024-03-05 13:07");
  EXPECT_EQ(local.timeZone(), "Asia/Shanghai");

  // A formatter that follows the default sees a change made after it was first used.
  ASSERT_TRUE(DateFormat::setDefaultTimeZone("America/New_York"));
  EXPECT_EQ(local.format(kWhen), "2024-03-05 08:07");
  EXPECT_EQ(local.timeZone(), "America/New_York");
  EXPECT_EQ(utcFormat.format(kWhen), "2024-03-05 13:07");
  ASSERT_TRUE(DateFormat::setDefaultTimeZone({}));
  EXPECT_EQ(local.format(kWhen), "2024-03-05 21:07");

  // In a zone with daylight saving, a wall time that does not exist does not parse.
  DateFormat newYork("yyyy-MM-dd HH:mm", "America/New_York");
  EXPECT_EQ(newYork.parse("2024-03-10 01:30"), utc(2024, 3, 10, 6, 30));
  EXPECT_EQ(newYork.parse("2024-03-10 03:30"), utc(2024, 3, 10, 7, 30));
  EXPECT_EQ(newYork.parse("2024-03-10 02:30"), std::nullopt);
}

TEST_F(DateFormatTest, BrokenPatternFormatsNothingAndIsLogged) {
  kit::LogCapture log;
  // ICU on its own would drop the unknown letters and the unterminated quote without a word.
  for (const char* pattern : {"yyyy-MM-dd ii", "yyyy-MM-dd 'at", "yyyy-MM-dd T HH"}) {
    DateFormat broken(pattern);
    EXPECT_EQ(broken.format(kWhen), "") << pattern;
    EXPECT_EQ(broken.parse("2024-03-05"), std::nullopt) << pattern;
  }
  EXPECT_TRUE(log.contains("date pattern does not compile (U_INVALID_FORMAT_ERROR): yyyy-MM-dd ii"));
  DateFormat mended("yyyy-MM-dd 'at' ii");
  mended.setPattern("yyyy-MM-dd 'at' HH 'o''clock'");
  EXPECT_EQ(mended.format(kWhen), "2024-03-05 at 21 o'clock");
}

TEST_F(DateFormatTest, NowComesFromTheCurrentClock) {
  auto clock = std::make_shared<kit::ManualClock>(utc(2023, 12, 31, 15, 59, 59));
  Clock::setCurrent(clock);
  EXPECT_EQ(DateFormat::formatNow("yyyy-MM-dd HH:mm:ss"), "2023-12-31 23:59:59");
  clock->advance(1s);
  EXPECT_EQ(DateFormat::formatNow("yyyy-MM-dd"), "2024-01-01");
}

TEST_F(DateFormatTest, SharedFormatterFromManyThreads) {
  const DateFormat shared("yyyy-MM-dd HH:mm:ss");
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        const auto when = kWhen + hours(static_cast<int>(t) * 1000 + i);
        const auto back = shared.parse(shared.format(when));
        if (back != floor<seconds>(when)) ++wrong[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int w : wrong) EXPECT_EQ(w, 0);
}

TEST_F(DateFormatTest, CalendarComponentsCountLargestUnitsFirst) {
  struct Case {
    Clock::WallTime from;
    double seconds;
    kit::DateComponents expected;
  };
  const auto jan31 = utc(2024, 1, 30, 16);  // 2024-01-31 00:00 in Shanghai
  const std::vector<Case> cases = {
      {kWhen, 0, {}},
      {kWhen, 3725, {0, 0, 0, 1, 2, 5}},
      {kWhen, 65.9, {0, 0, 0, 0, 1, 5}},  // partial seconds do not count
      {kWhen, 90061, {0, 0, 1, 1, 1, 1}},
      {kWhen, -65, {0, 0, 0, 0, -1, -5}},
      // Jan 31 plus a month is pinned to Feb 29: a month reached early, and then days.
      {jan31, 29 * 86400.0, {0, 1, 0, 0, 0, 0}},
      {jan31, 31 * 86400.0, {0, 1, 2, 0, 0, 0}},
      {jan31, 28 * 86400.0, {0, 0, 28, 0, 0, 0}},
      {jan31, 366 * 86400.0, {1, 0, 0, 0, 0, 0}},
      {kWhen, NAN, {}},
      {kWhen, INFINITY, {}},
      {kWhen, 1e300, {}},
  };
  for (const auto& c : cases) {
    const auto got = kit::calendarComponents(c.from, c.seconds);
    EXPECT_EQ(got, c.expected) << c.seconds << " -> " << got.year << "y " << got.month << "m " << got.day
                               << "d " << got.hour << "h " << got.minute << "m " << got.second << "s";
  }
}
