#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Clock.h"
#include "kit/ui/Control.h"

namespace kit {

class PickerView;

// Which wheels a date picker shows. The numbers are those screens pass around as plain integers.
enum class DatePickerMode : std::int64_t { Time = 0, Date = 1, DateAndTime = 2 };

// Picks a moment on wheels: year, month and day (Date), hour and minute (Time), or all five
// (DateAndTime), read in the picker's time zone. The wheels that are not shown keep their part of
// the value, so a date picker keeps the time of day it was given. The value always lies between
// the minimum and maximum date: setting either limit (or the value) clamps it, and a wheel turned
// past a limit swings back. A person turning a wheel sends ValueChanged when the value moved;
// changes made in code send nothing.
class DatePicker : public Control {
 public:
  explicit DatePicker(const Rect& frame = Rect());
  ~DatePicker() override;

  DatePickerMode datePickerMode() const { return mode_; }
  void setDatePickerMode(DatePickerMode mode);

  Clock::WallTime date() const { return date_; }
  void setDate(Clock::WallTime date, bool animated = false);
  const std::optional<Clock::WallTime>& minimumDate() const { return minimumDate_; }
  void setMinimumDate(std::optional<Clock::WallTime> date);
  const std::optional<Clock::WallTime>& maximumDate() const { return maximumDate_; }
  void setMaximumDate(std::optional<Clock::WallTime> date);

  // The locale the wheels' labels are written in ("zh_CN": "2024年", "3月", "5日"); "en_US" by default.
  const std::string& locale() const { return locale_; }
  void setLocale(std::string locale);
  // An Olson id; empty follows the process default zone. An unknown id is refused (false, logged).
  const std::string& timeZone() const { return timeZone_; }
  bool setTimeZone(std::string timeZoneId);

  // The wheels (for hosts and tests that drive them).
  const std::shared_ptr<PickerView>& pickerView() const { return picker_; }

  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;

 private:
  enum class Field { Year, Month, Day, Hour, Minute };
  struct Fields {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
  };
  class Wheels;
  struct Labels;

  Field fieldOf(std::int64_t component) const;
  std::int64_t componentCount() const;
  Fields fieldsOf(Clock::WallTime date) const;
  Clock::WallTime dateOf(const Fields& fields) const;
  Clock::WallTime clamped(Clock::WallTime date) const;
  int firstYear() const;
  int lastYear() const;
  std::int64_t rowsIn(Field field) const;
  std::string titleFor(Field field, std::int64_t row) const;
  void wheelTurned(std::int64_t row, std::int64_t component);
  // Puts the wheels on the value (reloading those whose rows depend on it).
  void syncWheels(bool animated);

  DatePickerMode mode_ = DatePickerMode::Date;
  Clock::WallTime date_;
  std::optional<Clock::WallTime> minimumDate_, maximumDate_;
  std::string locale_ = "en_US";
  std::string timeZone_;
  std::unique_ptr<Labels> labels_;
  std::shared_ptr<Wheels> wheels_;
  std::shared_ptr<PickerView> picker_;
};

}  // namespace kit
