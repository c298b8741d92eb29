#include "ui/categories/NSDate+MTDLib.h"

#include <chrono>

#include "kit/foundation/DateFormat.h"

namespace MTDLib {
namespace {

constexpr const char* kDateTime = "yyyy-MM-dd HH:mm:ss";
constexpr const char* kDate = "yyyy-MM-dd";

}  // namespace

std::string apiDateString(kit::Clock::WallTime date) {
  // Made once on first use; the formatter locks itself, so any thread may use it.
  static const kit::DateFormat formatter("yyyy-MM-dd hh-mm-ss");
  return formatter.format(date);
}

std::string locationDate() { return kit::DateFormat::formatNow(kDateTime); }

std::string locationDateYMD() { return kit::DateFormat::formatNow(kDate); }

std::string dateStringToEndTimestrampString(const std::string& dateText) {
  const bool withTime = dateText.size() > 9;
  auto date = kit::DateFormat::parseDate(withTime ? kDateTime : kDate, dateText);
  if (!date) date = kit::DateFormat::parseDate(withTime ? kDate : kDateTime, dateText);
  if (!date) return "0";
  // In milliseconds: nanoseconds between two far-apart dates would overflow.
  const auto ms = [](kit::Clock::WallTime t) {
    return std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch()).count();
  };
  const long long seconds = (ms(kit::Clock::current()->wallNow()) - ms(*date)) / 1000;  // toward zero
  return std::to_string(static_cast<int>(seconds / 86400));
}

}  // namespace MTDLib
