#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Clock.h"

namespace kit {

// Calendar components of a span of time: the whole years, then months, days, hours, minutes and
// seconds that fit, largest first, counted on the Gregorian calendar in the default time zone.
// All are negative (or zero) for a span that runs backwards.
struct DateComponents {
  long year = 0;
  long month = 0;
  long day = 0;
  long hour = 0;
  long minute = 0;
  long second = 0;

  bool operator==(const DateComponents&) const = default;
};

// Formats and parses local dates with ICU date patterns ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss",
// "yyyy-MM-dd hh-mm-ss", ...). The locale is fixed to POSIX English on the Gregorian calendar so
// that date texts (sent to the server, used as defaults keys) are the same on every machine; the
// time zone is the process default unless the formatter is given one.
//
// Parsing is strict: the whole text must match the pattern and every field must be in range
// ("2024-02-30" does not parse). A pattern that does not compile formats as "" and parses
// nothing (logged). A formatter may be shared between threads.
class DateFormat {
 public:
  explicit DateFormat(std::string pattern, std::string timeZoneId = {});
  ~DateFormat();
  DateFormat(DateFormat&&) noexcept;
  DateFormat& operator=(DateFormat&&) noexcept;

  std::string pattern() const;
  void setPattern(std::string pattern);
  // An Olson id such as "Asia/Shanghai" or "UTC"; empty follows the process default. An unknown
  // id is refused (false, logged) and the zone is left as it was.
  bool setTimeZone(std::string timeZoneId);
  // The id of the zone in force (the default's when none was set).
  std::string timeZone() const;

  std::string format(Clock::WallTime date) const;
  std::optional<Clock::WallTime> parse(std::string_view text) const;

  // One-off use of a pattern in the default zone.
  static std::string formatDate(std::string_view pattern, Clock::WallTime date);
  static std::optional<Clock::WallTime> parseDate(std::string_view pattern, std::string_view text);
  // `Clock::current()->wallNow()` in the pattern.
  static std::string formatNow(std::string_view pattern);

  // The process default zone: the TZ environment variable (as ICU reads it when dates are first
  // used) unless set here. Empty goes back to TZ; an unknown id is refused (false, logged).
  static bool setDefaultTimeZone(std::string timeZoneId);
  static std::string defaultTimeZone();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The calendar components between `from` and `seconds` later (earlier when negative), in the
// default time zone. A span that is not finite or beyond a million years gives all zeros.
DateComponents calendarComponents(Clock::WallTime from, double seconds);

}  // namespace kit
