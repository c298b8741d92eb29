#include "ui/categories/NSDate+TimeInterval.h"

#include <cmath>
#include <cstdio>

#include "kit/foundation/Clock.h"

namespace TimeInterval {

kit::DateComponents componetsWithTimeInterval(double seconds) {
  return kit::calendarComponents(kit::Clock::current()->wallNow(), seconds);
}

std::string timeDescriptionOfTimeInterval(double seconds) {
  // Splitting the plain number of seconds, rather than calendar components, keeps a duration the
  // same length whatever day it starts on (no daylight-saving hours, no days dropped), and
  // rounding before splitting never shows "0:60".
  if (!std::isfinite(seconds)) return "0:00";
  constexpr double kLimit = 1e15;  // far beyond any media duration, well inside long long
  const long long total = std::llround(std::fmin(std::fabs(seconds), kLimit));
  const long long h = total / 3600;
  const long long m = total % 3600 / 60;
  const long long s = total % 60;
  const char* sign = seconds < 0 && total > 0 ? "-" : "";
  char buffer[64];
  if (h >= 1) {
    std::snprintf(buffer, sizeof buffer, "%s%lld:%02lld:%02lld", sign, h, m, s);
  } else {
    std::snprintf(buffer, sizeof buffer, "%s%lld:%02lld", sign, m, s);
  }
  return buffer;
}

}  // namespace TimeInterval
