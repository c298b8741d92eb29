#include "kit/foundation/DateFormat.h"

#include <cmath>
#include <cstdint>
#include <mutex>

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "kit/foundation/Log.h"
#include "kit/foundation/Text.h"

namespace kit {
namespace {

// The zone set with `setDefaultTimeZone`; a generation count tells formatters that it changed.
struct DefaultZone {
  std::mutex mutex;
  std::string id;
  std::uint64_t generation = 1;
};

DefaultZone& defaultZone() {
  static DefaultZone zone;
  return zone;
}

std::uint64_t defaultGeneration() {
  auto& zone = defaultZone();
  std::lock_guard lock(zone.mutex);
  return zone.generation;
}

const icu::Locale& posixLocale() {
  static const icu::Locale locale("en_US_POSIX");
  return locale;
}

icu::UnicodeString unicode(std::string_view text) {
  const std::u16string units = text::toUtf16(text);
  return icu::UnicodeString(units.data(), static_cast<int32_t>(units.size()));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// A zone for an explicit id, or nullptr when ICU does not know it.
std::unique_ptr<icu::TimeZone> namedZone(const std::string& id) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(unicode(id)));
  if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
  return zone;
}

// The zone for `id`, or the process default when `id` is empty.
std::unique_ptr<icu::TimeZone> zoneFor(const std::string& id) {
  if (!id.empty()) return namedZone(id);
  std::string chosen;
  {
    auto& zone = defaultZone();
    std::lock_guard lock(zone.mutex);
    chosen = zone.id;
  }
  if (!chosen.empty()) {
    if (auto zone = namedZone(chosen)) return zone;
  }
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
}

// ICU's dates are milliseconds since the epoch, as a double.
UDate toUDate(Clock::WallTime t) {
  return static_cast<UDate>(
      std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

std::optional<Clock::WallTime> fromUDate(UDate ms) {
  using Duration = Clock::WallTime::duration;
  constexpr double kLimit = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    Duration::max()).count()) - 1.0;
  if (!std::isfinite(ms) || std::fabs(ms) > kLimit) return std::nullopt;
  return Clock::WallTime(std::chrono::duration_cast<Duration>(
      std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(ms)))));
}

// ICU silently drops letters it does not know and an unterminated quote; a pattern with either is
// a mistake that would quietly give wrong texts, so it is refused. Letters are ICU's pattern
// letters; text in quotes ('' is a quote) is literal.
bool patternIsWellFormed(std::string_view pattern) {
  constexpr std::string_view kLetters = "GyYuUrQqMLlwWdDFgEecahHKkmsSAzZOvVXxbB";
  bool quoted = false;
  for (const char c : pattern) {
    if (c == '\'') {
      quoted = !quoted;  // "''" toggles twice: a literal quote
    } else if (!quoted && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) &&
               kLetters.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return !quoted;
}

}  // namespace

struct DateFormat::Impl {
  mutable std::mutex mutex;
  std::string pattern;
  std::string zoneId;  // empty: the process default

  // Built on first use and again after a change of pattern or (default) zone.
  mutable std::unique_ptr<icu::SimpleDateFormat> format;
  mutable bool broken = false;
  mutable bool dirty = true;
  mutable std::uint64_t generation = 0;

  // The formatter for the current settings, or nullptr when the pattern does not compile.
  icu::SimpleDateFormat* ready() const {
    if (zoneId.empty() && generation != defaultGeneration()) dirty = true;
    if (!dirty) return broken ? nullptr : format.get();
    dirty = false;
    generation = defaultGeneration();
    UErrorCode status = U_ZERO_ERROR;
    if (patternIsWellFormed(pattern)) {
      format = std::make_unique<icu::SimpleDateFormat>(unicode(pattern), posixLocale(), status);
    } else {
      status = U_INVALID_FORMAT_ERROR;
    }
    broken = U_FAILURE(status);
    if (broken) {
      Log::line("date pattern does not compile (" + std::string(u_errorName(status)) + "): " +
                text::validUtf8(pattern));
      format.reset();
      return nullptr;
    }
    format->setLenient(false);
    if (auto zone = zoneFor(zoneId)) format->adoptTimeZone(zone.release());
    return format.get();
  }
};

DateFormat::DateFormat(std::string pattern, std::string timeZoneId) : impl_(std::make_unique<Impl>()) {
  impl_->pattern = std::move(pattern);
  setTimeZone(std::move(timeZoneId));
}

DateFormat::~DateFormat() = default;
DateFormat::DateFormat(DateFormat&&) noexcept = default;
DateFormat& DateFormat::operator=(DateFormat&&) noexcept = default;

std::string DateFormat::pattern() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->pattern;
}

void DateFormat::setPattern(std::string pattern) {
  std::lock_guard lock(impl_->mutex);
  if (pattern == impl_->pattern) return;
  impl_->pattern = std::move(pattern);
  impl_->dirty = true;
}

bool DateFormat::setTimeZone(std::string timeZoneId) {
  if (!timeZoneId.empty() && !namedZone(timeZoneId)) {
    Log::line("unknown time zone: " + text::validUtf8(timeZoneId));
    return false;
  }
  std::lock_guard lock(impl_->mutex);
  impl_->zoneId = std::move(timeZoneId);
  impl_->dirty = true;
  return true;
}

std::string DateFormat::timeZone() const {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->zoneId.empty()) return impl_->zoneId;
  return defaultTimeZone();
}

std::string DateFormat::format(Clock::WallTime date) const {
  std::lock_guard lock(impl_->mutex);
  auto* format = impl_->ready();
  if (!format) return {};
  icu::UnicodeString out;
  format->format(toUDate(date), out);
  return utf8(out);
}

std::optional<Clock::WallTime> DateFormat::parse(std::string_view text) const {
  const icu::UnicodeString input = unicode(text);
  std::lock_guard lock(impl_->mutex);
  auto* format = impl_->ready();
  if (!format) return std::nullopt;
  icu::ParsePosition position(0);
  const UDate date = format->parse(input, position);
  // Trailing text that the pattern does not cover makes the whole text unreadable.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  return fromUDate(date);
}

std::string DateFormat::formatDate(std::string_view pattern, Clock::WallTime date) {
  return DateFormat(std::string(pattern)).format(date);
}

std::optional<Clock::WallTime> DateFormat::parseDate(std::string_view pattern, std::string_view text) {
  return DateFormat(std::string(pattern)).parse(text);
}

std::string DateFormat::formatNow(std::string_view pattern) {
  return formatDate(pattern, Clock::current()->wallNow());
}

bool DateFormat::setDefaultTimeZone(std::string timeZoneId) {
  if (!timeZoneId.empty() && !namedZone(timeZoneId)) {
    Log::line("unknown time zone: " + text::validUtf8(timeZoneId));
    return false;
  }
  auto& zone = defaultZone();
  std::lock_guard lock(zone.mutex);
  zone.id = std::move(timeZoneId);
  ++zone.generation;
  return true;
}

std::string DateFormat::defaultTimeZone() {
  auto zone = zoneFor({});
  icu::UnicodeString id;
  zone->getID(id);
  return utf8(id);
}

DateComponents calendarComponents(Clock::WallTime from, double seconds) {
  constexpr double kMillionYears = 1e6 * 366 * 86400;
  if (!std::isfinite(seconds) || std::fabs(seconds) > kMillionYears) return {};
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(zoneFor({}).release(), posixLocale(), status);
  if (U_FAILURE(status)) return {};
  const UDate start = toUDate(from);
  const UDate end = start + seconds * 1000.0;
  calendar.setTime(start, status);

  DateComponents c;
  // Each difference moves the calendar on by what it counted, so the next field counts the rest.
  c.year = calendar.fieldDifference(end, UCAL_YEAR, status);
  c.month = calendar.fieldDifference(end, UCAL_MONTH, status);
  c.day = calendar.fieldDifference(end, UCAL_DATE, status);
  c.hour = calendar.fieldDifference(end, UCAL_HOUR_OF_DAY, status);
  c.minute = calendar.fieldDifference(end, UCAL_MINUTE, status);
  c.second = calendar.fieldDifference(end, UCAL_SECOND, status);
  if (U_FAILURE(status)) return {};
  return c;
}

}  // namespace kit
