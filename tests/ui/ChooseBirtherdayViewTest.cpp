/*
 * Runs a birthday sheet under a pinned clock and time zone, from slide-in to confirm, cancel or
 * backdrop tap. Every test gets a fresh sheet from the fixture, whose callback appends each
 * confirmed pair of age and date to a shared list. Time moves only when a test advances it, so
 * checks made before and after a quarter-second step see the start and the end of a slide. The age
 * and date helpers are also called directly with seconds since 1970 as text.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../kit/ui/UiTestSupport.h"
#include "kit/foundation/DateFormat.h"
#include "kit/ui/Button.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScreenChecker.h"
#include "ui/categories/UIView+MTDLib.h"
#include "ui/sheets/ChooseBirtherdayView.h"

using namespace std::chrono;
using WallTime = kit::Clock::WallTime;

namespace {

// 2024-03-05 21:07:09.750 in Shanghai.
const WallTime kNow = WallTime(seconds(1709644029) + milliseconds(750));
// Timestamps passed as text hold whole seconds, so a converted date is compared with this value
// and not with kNow, which lies 750 ms later.
const WallTime kNowWhole = WallTime(seconds(1709644029));
constexpr long long kYear = 365LL * 86400;

class ChooseBirtherdayViewTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The clock is pinned before the sheet exists, so its "today" is 2024-03-05 on whatever day
    // the tests run.
    clock->setWallTime(kNow);
    ASSERT_TRUE(kit::DateFormat::setDefaultTimeZone("Asia/Shanghai"));
    sheet = ChooseBirtherdayView::viewFromNib();
    ASSERT_TRUE(sheet);
    sheet->setFrame(kit::Screen::main().bounds());
    sheet->setChangeDate([this](const std::string& age, const std::string& date) { results.push_back({age, date}); });
  }
  void TearDown() override {
    // The zone was set through a static call, so it does not go away with the fixture's members.
    kit::DateFormat::setDefaultTimeZone("");
    UiTest::TearDown();
  }
  void show() {
    sheet->showInView(window);
    advance(0.25);
  }
  // The sheet counts as shown until it leaves the window, which happens when the slide-out ends
  // and not when closing starts.
  bool shown() const { return sheet->superviewPtr() == window.get(); }

  std::shared_ptr<ChooseBirtherdayView> sheet;
  std::vector<std::vector<std::string>> results;
};

}  // namespace

TEST_F(ChooseBirtherdayViewTest, ShowingDimsTheBackdropAndSlidesThePanelOntoTheBottomEdge) {
  sheet->showInView(window);
  EXPECT_TRUE(shown());
  EXPECT_DOUBLE_EQ(sheet->bgView()->alpha(), ChooseBirtherdayView::kBackdropAlpha);
  // The panel's own frame holds the final place as soon as showInView returns; the presentation
  // values below follow the animation.
  EXPECT_DOUBLE_EQ(MTDLib::bottom(*sheet->functionView()), 667);
  // On screen the panel starts just below the visible area.
  EXPECT_DOUBLE_EQ(sheet->functionView()->presentationFrame().y(), 667);
  EXPECT_DOUBLE_EQ(sheet->bgView()->presentationAlpha(), 0);
  advance(0.25);
  EXPECT_DOUBLE_EQ(sheet->functionView()->presentationFrame().y(), 667 - ChooseBirtherdayView::kPanelHeight);
}

// The bar's "取消" and "确定" read on the panel's white.
TEST_F(ChooseBirtherdayViewTest, TheBarsTitlesStandOutFromThePanel) {
  show();
  // Collecting the findings as text, and not just counting them, makes a failure print which
  // titles are too faint.
  std::vector<std::string> faint;
  for (const auto& finding : kit::ScreenChecker(window).check()) {
    if (finding.kind == kit::ScreenFinding::Kind::LowContrast) faint.push_back(finding.line());
  }
  EXPECT_EQ(faint, std::vector<std::string>{});
}

TEST_F(ChooseBirtherdayViewTest, ConfirmingNowGivesTodayAndAgeOneAndClosesTheSheet) {
  show();
  // The button's place on the window is read next, so pending layout has to be done first or the
  // tap could miss.
  window->layoutIfNeeded();
  const kit::Rect done = sheet->chooseBtn()->convertRect(sheet->chooseBtn()->bounds(), nullptr);
  window->tap(done.center());
  EXPECT_EQ(results, (std::vector<std::vector<std::string>>{{"1", "2024-03-05"}}));
  EXPECT_TRUE(shown());  // until the slide-out ends
  EXPECT_DOUBLE_EQ(MTDLib::top(*sheet->functionView()), 667);
  advance(0.25);
  EXPECT_FALSE(shown());
}

TEST_F(ChooseBirtherdayViewTest, AgeCountsWhole365DayPeriodsPlusOne) {
  struct Case {
    long long secondsFromNow;
    const char* age;
  };
  // 3653 days hold 10 whole periods of 365, so the age is 10 + 1 = 11. The later date has one
  // second to spare: measured from kNow it is still 0.25 s past a full period.
  const Case cases[] = {
      {0, "1"},
      {-kYear, "2"},          // exactly 365 days before the whole second of now
      {-kYear + 1, "1"},      // one second less
      {-364 * 86400LL, "1"},
      {-10 * kYear - 3 * 86400, "11"},  // leap days are not counted
      {kYear + 1, "2"},       // a later date counts the same way
  };
  const long long now = duration_cast<seconds>(kNowWhole.time_since_epoch()).count();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondsFromNow);
    EXPECT_EQ(sheet->dateStringToEndTimestrampString(std::to_string(now + c.secondsFromNow)), c.age);
  }
  EXPECT_EQ(sheet->dateFromTimestrampString("1709644029"), kNowWhole);
  // Text that is no number gives the clock's zero point, 1970, and does not throw.
  EXPECT_EQ(sheet->dateFromTimestrampString("not a number"), WallTime());
}

TEST_F(ChooseBirtherdayViewTest, SecondsBeyondTheClocksReachStopAtItsEnds) {
  // Counted in nanoseconds, the clock ends some 292 years either side of 1970.
  const WallTime latest = sheet->dateFromTimestrampString("99999999999999999");
  // Ten billion seconds are about 317 years and get cut to the limit; nine billion are about 285
  // years and still fit.
  EXPECT_EQ(latest, sheet->dateFromTimestrampString("10000000000"));
  EXPECT_GT(latest, sheet->dateFromTimestrampString("9000000000"));
  const WallTime earliest = sheet->dateFromTimestrampString("-99999999999999999");
  EXPECT_LT(earliest, sheet->dateFromTimestrampString("-9000000000"));
  EXPECT_EQ(sheet->dateStringToEndTimestrampString("99999999999999999"),
            sheet->dateStringToEndTimestrampString("10000000000"));
  EXPECT_EQ(sheet->dateStringToEndTimestrampString("-99999999999999999"),
            sheet->dateStringToEndTimestrampString("-10000000000"));
}

TEST_F(ChooseBirtherdayViewTest, ConfirmingAPickedDateGivesItsAgeAndDayInTheDeviceZone) {
  show();
  // 1990-01-02 01:30 in Shanghai is still 1 January in UTC.
  const WallTime picked = *kit::DateFormat::parseDate("yyyy-MM-dd HH:mm:ss", "1990-01-02 01:30:00");
  sheet->dateView()->setDate(picked);
  sheet->choose();
  // The zone changes after the date was picked, so the second result shows that the day is worked
  // out on confirming. The age does not depend on the zone.
  ASSERT_TRUE(kit::DateFormat::setDefaultTimeZone("UTC"));
  sheet->choose();
  // 12481 days lie between: 34 whole 365-day periods.
  EXPECT_EQ(results, (std::vector<std::vector<std::string>>{{"35", "1990-01-02"}, {"35", "1990-01-01"}}));
}

TEST_F(ChooseBirtherdayViewTest, DateTextsAlwaysHaveTenCharacters) {
  const WallTime early = *kit::DateFormat::parseDate("yyyy-MM-dd", "2024-01-05");
  EXPECT_EQ(sheet->stringFromDate(early), "2024-01-05");
  // The zero time is 08:00 on 1 January 1970 in Shanghai, so the day is the same there as in UTC.
  EXPECT_EQ(sheet->stringFromDate(WallTime()), "1970-01-01");
}

TEST_F(ChooseBirtherdayViewTest, CancelAndBackdropTapCloseWithoutACallback) {
  show();
  sheet->cancel();
  advance(0.25);
  EXPECT_FALSE(shown());

  // The first sheet has already closed, so the backdrop tap gets a sheet and a callback flag of
  // its own.
  auto second = ChooseBirtherdayView::viewFromNib();
  second->setFrame(kit::Screen::main().bounds());
  bool called = false;
  second->setChangeDate([&](const std::string&, const std::string&) { called = true; });
  second->showInView(window);
  advance(0.25);
  window->tap({100, 100});  // the backdrop, above the panel
  advance(0.25);
  EXPECT_EQ(second->superviewPtr(), nullptr);
  EXPECT_FALSE(called);
  EXPECT_TRUE(results.empty());
}

TEST_F(ChooseBirtherdayViewTest, ConfirmingWithoutACallbackStillCloses) {
  // With the callback taken away, confirming must skip the call and still run the slide-out.
  sheet->setChangeDate(nullptr);
  show();
  sheet->choose();
  advance(0.25);
  EXPECT_FALSE(shown());
}

TEST_F(ChooseBirtherdayViewTest, EachDrawingMovesTheLatestDateToNow) {
  show();
  // Read after show(), which has already advanced the time.
  const WallTime drawn = clock->wallNow();
  kit::renderToImage(*sheet);
  sheet->dateView()->setDate(drawn + hours(24 * 3));
  EXPECT_EQ(sheet->dateView()->date(), drawn);
  // Passing time alone does not move the limit: a date three days ahead is still cut to the first
  // drawing's time, and to 30 hours later only after the next drawing.
  clock->advance(hours(30));
  sheet->dateView()->setDate(drawn + hours(24 * 3));
  EXPECT_EQ(sheet->dateView()->date(), drawn);  // not redrawn yet
  kit::renderToImage(*sheet);
  sheet->dateView()->setDate(drawn + hours(24 * 3));
  EXPECT_EQ(sheet->dateView()->date(), drawn + hours(30));
}
