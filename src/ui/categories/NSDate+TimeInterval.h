#pragma once

#include <string>

#include "kit/foundation/DateFormat.h"

// Durations as calendar components and as clock-style texts.
namespace TimeInterval {

// The years, months, days, hours, minutes and seconds from now to `seconds` later, on the
// Gregorian calendar in the default time zone (now is `kit::Clock::current()->wallNow()`).
kit::DateComponents componetsWithTimeInterval(double seconds);

// "m:ss" below an hour, "h:mm:ss" from an hour on: 65 s gives "1:05", 3725 s gives "1:02:05".
// The duration is rounded to whole seconds first (halves away from zero), hours keep counting
// past a day ("25:00:00"), a negative duration gets a leading "-" and one that is not finite
// reads "0:00".
std::string timeDescriptionOfTimeInterval(double seconds);

}  // namespace TimeInterval
