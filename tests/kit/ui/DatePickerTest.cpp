/*
 * Turns the wheels of a date picker with simulated drags and reads the resulting moment back as
 * text. The fixture starts at 31 March 2024 in Shanghai time, a day that many months lack, and
 * counts ValueChanged events so that turns by finger can be told from changes made in code. Text
 * is converted to and from times in that same fixed zone, so the results do not depend on the
 * machine's own setting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "UiTestSupport.h"
#include "kit/foundation/DateFormat.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/PickerView.h"

using kit::DatePicker;
using kit::DatePickerMode;
using kit::PickerView;
using kit::Rect;
using WallTime = kit::Clock::WallTime;
using namespace std::chrono_literals;

namespace {

// The parse result is dereferenced unchecked, so the text must match the pattern in full, seconds
// included.
WallTime at(const std::string& text) {
  kit::DateFormat format("yyyy-MM-dd HH:mm:ss", "Asia/Shanghai");
  return *format.parse(text);
}

std::string text(WallTime t) { return kit::DateFormat("yyyy-MM-dd HH:mm:ss", "Asia/Shanghai").format(t); }

class DatePickerTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    picker = std::make_shared<DatePicker>(Rect(0, 100, 300, PickerView::kDefaultHeight));
    // A fatal failure here makes the test body be skipped, so no test runs in the wrong zone.
    ASSERT_TRUE(picker->setTimeZone("Asia/Shanghai"));
    picker->setDate(at("2024-03-31 09:15:42"));
    picker->addTarget([this](kit::Control&) { ++changes; }, kit::ControlEvents::ValueChanged);
    window->addSubview(picker);
    window->layoutIfNeeded();
  }
  // Turns the wheel `component` of `count` equal wheels by `rows` (positive: to later rows).
  void turn(std::int64_t component, std::int64_t count, double rows) {
    // Aims at the middle of the wheel. With three wheels across 300 points, component 1 gives 100
    // * 1.5 = 150.
    const double x = 300.0 / static_cast<double>(count) * (static_cast<double>(component) + 0.5);
    const double y = 100 + PickerView::kDefaultHeight / 2;
    // Later rows lie below, so the finger moves up to reach them; a negative count drags down.
    const double to = y - rows * PickerView::kDefaultRowHeight;
    // The finger stays down after the drag and rests for 0.3 seconds, so it lifts without speed
    // and does not fling the wheel past the wanted row. The last pause gives the wheel time to
    // settle before the value is read.
    drag({x, y}, {x, to}, 10, 0.016, false);
    advance(0.3);
    up(1, {x, to});
    advance(1);
  }
  std::shared_ptr<DatePicker> picker;
  int changes = 0;
};

}  // namespace

TEST_F(DatePickerTest, EachModeShowsItsWheelsOnTheValue) {
  // This one reference is read after each mode change, so the picker has to refill its wheel view
  // and not replace it.
  const auto& wheels = *picker->pickerView();
  EXPECT_EQ(wheels.numberOfComponents(), 3);
  EXPECT_EQ(wheels.titleForRow(wheels.selectedRowInComponent(0), 0), "2024");
  EXPECT_EQ(wheels.titleForRow(wheels.selectedRowInComponent(1), 1), "Mar");
  EXPECT_EQ(wheels.titleForRow(wheels.selectedRowInComponent(2), 2), "31");
  EXPECT_EQ(wheels.numberOfRowsInComponent(2), 31);

  picker->setDatePickerMode(DatePickerMode::Time);
  EXPECT_EQ(wheels.numberOfComponents(), 2);
  // Hour and minute rows are numbered by their value, so 09:15 selects rows 9 and 15. In the
  // combined mode the same two wheels follow the three date wheels.
  EXPECT_EQ(wheels.selectedRowInComponent(0), 9);
  EXPECT_EQ(wheels.selectedRowInComponent(1), 15);
  EXPECT_EQ(wheels.titleForRow(9, 0), "09");

  picker->setDatePickerMode(DatePickerMode::DateAndTime);
  EXPECT_EQ(wheels.numberOfComponents(), 5);
  EXPECT_EQ(wheels.selectedRowInComponent(3), 9);
  EXPECT_EQ(wheels.selectedRowInComponent(4), 15);

  // A mode number from outside the known ones shows the date.
  picker->setDatePickerMode(static_cast<DatePickerMode>(7));
  EXPECT_EQ(picker->datePickerMode(), DatePickerMode::Date);
  EXPECT_EQ(changes, 0);
}

TEST_F(DatePickerTest, LabelsFollowTheLocale) {
  picker->setLocale("zh_CN");
  const auto& wheels = *picker->pickerView();
  EXPECT_EQ(wheels.titleForRow(wheels.selectedRowInComponent(0), 0), "2024年");
  EXPECT_EQ(wheels.titleForRow(wheels.selectedRowInComponent(1), 1), "3月");
  EXPECT_EQ(wheels.titleForRow(wheels.selectedRowInComponent(2), 2), "31日");
  EXPECT_EQ(text(picker->date()), "2024-03-31 09:15:42");
}

TEST_F(DatePickerTest, TheWheelsReadTheValueInThePickersTimeZone) {
  ASSERT_TRUE(picker->setTimeZone("UTC"));  // 01:15 UTC on the same day
  picker->setDatePickerMode(DatePickerMode::Time);
  EXPECT_EQ(picker->pickerView()->selectedRowInComponent(0), 1);
  // An unknown zone is refused and the previous one stays in force.
  EXPECT_FALSE(picker->setTimeZone("Mars/Olympus"));
  EXPECT_EQ(picker->timeZone(), "UTC");
}

TEST_F(DatePickerTest, TheValueClampsToTheLimits) {
  // Setting a limit below the current value moves the value at once, without waiting for the next
  // setDate().
  picker->setMaximumDate(at("2024-03-01 00:00:00"));
  EXPECT_EQ(text(picker->date()), "2024-03-01 00:00:00");
  picker->setDate(at("2030-01-01 00:00:00"));
  EXPECT_EQ(text(picker->date()), "2024-03-01 00:00:00");
  picker->setMinimumDate(at("2020-06-01 12:00:00"));
  picker->setDate(at("2001-01-01 00:00:00"));
  EXPECT_EQ(text(picker->date()), "2020-06-01 12:00:00");
  // The year wheel runs from the minimum's year to the maximum's.
  EXPECT_EQ(picker->pickerView()->numberOfRowsInComponent(0), 5);
  EXPECT_EQ(picker->pickerView()->titleForRow(0, 0), "2020");
  // Clearing the maximum lets 2030 through, while the minimum stays set.
  picker->setMaximumDate(std::nullopt);
  picker->setDate(at("2030-01-01 00:00:00"));
  EXPECT_EQ(text(picker->date()), "2030-01-01 00:00:00");
  EXPECT_EQ(changes, 0);  // changes made in code send nothing
}

TEST_F(DatePickerTest, TurningAWheelChangesOnlyItsFieldAndSendsValueChanged) {
  turn(0, 3, -2);  // two years back
  EXPECT_EQ(text(picker->date()), "2022-03-31 09:15:42");
  EXPECT_EQ(changes, 1);
  // 31 March turned to February lands on its last day, and the day wheel shrinks.
  turn(1, 3, -1);
  EXPECT_EQ(text(picker->date()), "2022-02-28 09:15:42");
  // The day wheel is sized for the year now shown: 2022 is not a leap year, so February has 28
  // rows and row 27 is the 28th.
  EXPECT_EQ(picker->pickerView()->numberOfRowsInComponent(2), 28);
  EXPECT_EQ(picker->pickerView()->selectedRowInComponent(2), 27);
  EXPECT_EQ(changes, 2);
}

TEST_F(DatePickerTest, AWheelTurnedPastTheMaximumSwingsBack) {
  picker->setMaximumDate(at("2024-03-31 10:00:00"));
  turn(2, 3, -3);  // to the 28th: allowed
  EXPECT_EQ(text(picker->date()), "2024-03-28 09:15:42");
  EXPECT_EQ(changes, 1);
  // The turn asks for 28 May, which is past the limit. The value becomes the maximum itself, 31
  // March 10:00, and does not return to 28 March, so the wheels move to rows 2 and 30 and one
  // change is counted.
  turn(1, 3, 2);  // May would pass the maximum
  EXPECT_EQ(text(picker->date()), "2024-03-31 10:00:00");
  EXPECT_EQ(picker->pickerView()->selectedRowInComponent(1), 2);
  EXPECT_EQ(picker->pickerView()->selectedRowInComponent(2), 30);
  EXPECT_EQ(changes, 2);
  // A fifth of a row rolls back to the row it left. The value is the same, so no event is sent.
  turn(2, 3, 0.2);  // a nudge that stays on the day
  EXPECT_EQ(changes, 2);
}
