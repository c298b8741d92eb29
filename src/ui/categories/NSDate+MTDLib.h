#pragma once

#include <string>

#include "kit/foundation/Clock.h"

// Date texts in the default time zone. "Now" is `kit::Clock::current()->wallNow()`.
namespace MTDLib {

// The date as "yyyy-MM-dd hh-mm-ss" (12-hour clock, hyphens between the time fields), through one
// formatter shared by the process; safe from any thread.
std::string apiDateString(kit::Clock::WallTime date);
// Now as "yyyy-MM-dd HH:mm:ss".
std::string locationDate();
// Now as "yyyy-MM-dd".
std::string locationDateYMD();
// Whole days from the date to now ("%d", cut toward zero; negative for a future date). A text of
// more than 9 characters is read as "yyyy-MM-dd HH:mm:ss", a shorter one as "yyyy-MM-dd"; when
// that fails the other pattern is tried, so "2024-01-05" reads as a date. A text that neither
// reads gives "0", as a date of now would.
std::string dateStringToEndTimestrampString(const std::string& dateText);

}  // namespace MTDLib
