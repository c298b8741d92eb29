/*
 * Shows a moment on up to five wheels and builds a new moment when one is turned. date_ is the
 * single source: fieldsOf splits it into calendar fields in the picker's zone, syncWheels puts
 * each wheel on its field, and an adapter answers the picker view's questions about rows and
 * labels. A turn runs the other way, through wheelTurned, dateOf and clamped back to date_, and
 * then syncs the wheels again. A change of mode, limits, locale or zone must also end in
 * syncWheels, or the wheels and the value drift apart.
 */
#include "kit/ui/DatePicker.h"

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <chrono>

#include "kit/foundation/DateFormat.h"
#include "kit/foundation/Log.h"
#include "kit/ui/PickerView.h"

namespace kit {

namespace {

constexpr int kDefaultFirstYear = 1900;
constexpr int kDefaultLastYear = 2100;

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

UDate toUDate(Clock::WallTime t) {
  return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

Clock::WallTime fromUDate(UDate ms) {
  return Clock::WallTime(std::chrono::duration_cast<Clock::WallTime::duration>(
      std::chrono::milliseconds(static_cast<std::int64_t>(ms))));
}

std::unique_ptr<icu::TimeZone> zoneFor(const std::string& id) {
  const std::string resolved = id.empty() ? DateFormat::defaultTimeZone() : id;
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(resolved)));
}

// Takes months from 1 to 12; anything else would read outside the table. 2000 is a leap year
// through the 400 rule and 1900 is not, so their Februaries have 29 and 28 days.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

// Formatters of the wheels' labels in the picker's locale; each label formats a moment in UTC
// that carries the wanted field, so the zone never shifts a label.
struct DatePicker::Labels {
  explicit Labels(const std::string& localeId) : locale(localeId.c_str()) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    auto make = [&](const char* skeleton) {
      UErrorCode s = U_ZERO_ERROR;
      icu::UnicodeString pattern = generator && U_SUCCESS(status) ? generator->getBestPattern(skeleton, s) : skeleton;
      if (U_FAILURE(s)) pattern = skeleton;
      // Reset because ICU calls do nothing when handed a failed status; an error from the pattern
      // lookup would otherwise stop the formatter from being built.
      s = U_ZERO_ERROR;
      auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, s);
      if (U_FAILURE(s)) {
        Log::line("DatePicker: no date format for locale " + localeId);
        // A null formatter is allowed: format() then writes the plain number.
        return std::unique_ptr<icu::SimpleDateFormat>();
      }
      format->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
      return format;
    };
    year = make("y");
    month = make("MMM");
    day = make("d");
    hour = make("HH");
    minute = make("mm");
  }

  // `number` is what the label says when the locale has no format.
  std::string format(const std::unique_ptr<icu::SimpleDateFormat>& formatter, int number, int y, int mo, int d, int h,
                     int mi) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone("UTC"), status);
    calendar.clear();
    // ICU months count from 0, so March goes in as 2.
    calendar.set(y, mo - 1, d, h, mi, 0);
    const UDate when = calendar.getTime(status);
    if (!formatter || U_FAILURE(status)) return std::to_string(number);
    icu::UnicodeString text;
    formatter->format(when, text);
    return utf8(text);
  }

  icu::Locale locale;
  std::unique_ptr<icu::SimpleDateFormat> year, month, day, hour, minute;
};

// The picker's data source and delegate; lives as long as the date picker.
class DatePicker::Wheels : public PickerViewDataSource, public PickerViewDelegate {
 public:
  explicit Wheels(DatePicker& owner) : owner_(owner) {}
  std::int64_t numberOfComponentsInPickerView(PickerView&) override { return owner_.componentCount(); }
  std::int64_t numberOfRowsInComponent(PickerView&, std::int64_t component) override {
    return owner_.rowsIn(owner_.fieldOf(component));
  }
  std::string titleForRow(PickerView&, std::int64_t row, std::int64_t component) override {
    return owner_.titleFor(owner_.fieldOf(component), row);
  }
  void didSelectRow(PickerView&, std::int64_t row, std::int64_t component) override { owner_.wheelTurned(row, component); }

 private:
  DatePicker& owner_;
};

DatePicker::DatePicker(const Rect& frame)
    : Control(frame),
      date_(Clock::current()->wallNow()),
      labels_(std::make_unique<Labels>(locale_)),
      wheels_(std::make_shared<Wheels>(*this)),
      picker_(std::make_shared<PickerView>(Rect({0, 0}, frame.size))) {
  addSubview(picker_);
  // The adapter is attached before the first syncWheels, which asks the picker for row counts and
  // titles.
  picker_->setDelegate(wheels_);
  picker_->setDataSource(wheels_);
  syncWheels(false);
}

// Defined here because the header only forward-declares Labels, and unique_ptr needs the full type
// to delete it.
DatePicker::~DatePicker() = default;

Size DatePicker::sizeThatFits(Size size) const { return picker_->sizeThatFits(size); }

void DatePicker::layoutSubviews() { picker_->setFrame(Rect({0, 0}, bounds().size)); }

void DatePicker::setDatePickerMode(DatePickerMode mode) {
  if (mode != DatePickerMode::Time && mode != DatePickerMode::Date && mode != DatePickerMode::DateAndTime) {
    Log::line("DatePicker: unknown mode " + std::to_string(static_cast<std::int64_t>(mode)) + ", showing the date");
    mode = DatePickerMode::Date;
  }
  mode_ = mode;
  // The mode decides both the number of wheels and the field behind each one, so all are reloaded
  // before rows are selected; date_ stays as it was.
  picker_->reloadAllComponents();
  syncWheels(false);
}

void DatePicker::setDate(Clock::WallTime date, bool animated) {
  date_ = clamped(date);
  syncWheels(animated);
}

void DatePicker::setMinimumDate(std::optional<Clock::WallTime> date) {
  minimumDate_ = date;
  // Passing the current value through setDate pulls it inside the new limit and refreshes the year
  // range.
  setDate(date_, false);
}

void DatePicker::setMaximumDate(std::optional<Clock::WallTime> date) {
  maximumDate_ = date;
  setDate(date_, false);
}

void DatePicker::setLocale(std::string locale) {
  locale_ = locale.empty() ? "en_US" : std::move(locale);
  labels_ = std::make_unique<Labels>(locale_);
  picker_->reloadAllComponents();
  syncWheels(false);
}

bool DatePicker::setTimeZone(std::string timeZoneId) {
  // A throwaway DateFormat tests the id first, so a refused zone leaves the picker unchanged.
  // Accepting one keeps the moment and only changes how the wheels read it.
  if (!timeZoneId.empty() && !DateFormat("y").setTimeZone(timeZoneId)) return false;
  timeZone_ = std::move(timeZoneId);
  syncWheels(false);
  return true;
}

Clock::WallTime DatePicker::clamped(Clock::WallTime date) const {
  // With limits that cross, the maximum wins: a picker never offers a moment after it.
  if (minimumDate_ && date < *minimumDate_) date = *minimumDate_;
  // Checked second so that it overrides: with a minimum of 10 May and a maximum of 5 May, 7 May
  // goes to 10 May and then to 5 May.
  if (maximumDate_ && date > *maximumDate_) date = *maximumDate_;
  return date;
}

std::int64_t DatePicker::componentCount() const {
  switch (mode_) {
    case DatePickerMode::Time: return 2;
    case DatePickerMode::Date: return 3;
    case DatePickerMode::DateAndTime: return 5;
  }
  return 0;
}

DatePicker::Field DatePicker::fieldOf(std::int64_t component) const {
  // Field is ordered from Year to Minute, so Time starts at 3: component 0 is Hour and 1 is
  // Minute. The other modes count from 0, and the clamp keeps a stray index within the enum.
  const std::int64_t first = mode_ == DatePickerMode::Time ? 3 : 0;
  return static_cast<Field>(std::clamp<std::int64_t>(first + component, 0, 4));
}

DatePicker::Fields DatePicker::fieldsOf(Clock::WallTime date) const {
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(zoneFor(timeZone_).release(), status);
  calendar.setTime(toUDate(date), status);
  Fields f;
  f.year = calendar.get(UCAL_YEAR, status);
  // Counts years through zero, the form dateOf writes back as UCAL_EXTENDED_YEAR: 1 BC becomes 0
  // and 2 BC becomes -1.
  if (calendar.get(UCAL_ERA, status) == icu::GregorianCalendar::BC) f.year = 1 - f.year;
  f.month = calendar.get(UCAL_MONTH, status) + 1;
  f.day = calendar.get(UCAL_DATE, status);
  f.hour = calendar.get(UCAL_HOUR_OF_DAY, status);
  f.minute = calendar.get(UCAL_MINUTE, status);
  f.second = calendar.get(UCAL_SECOND, status);
  f.millisecond = calendar.get(UCAL_MILLISECOND, status);
  return f;
}

Clock::WallTime DatePicker::dateOf(const Fields& f) const {
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(zoneFor(timeZone_).release(), status);
  calendar.clear();
  calendar.set(UCAL_EXTENDED_YEAR, f.year);
  calendar.set(UCAL_MONTH, f.month - 1);
  calendar.set(UCAL_DATE, f.day);
  calendar.set(UCAL_HOUR_OF_DAY, f.hour);
  calendar.set(UCAL_MINUTE, f.minute);
  calendar.set(UCAL_SECOND, f.second);
  calendar.set(UCAL_MILLISECOND, f.millisecond);
  const UDate when = calendar.getTime(status);
  // On an ICU failure the old value stands, so a turn changes nothing.
  return U_FAILURE(status) ? date_ : fromUDate(when);
}

int DatePicker::firstYear() const {
  if (minimumDate_) return fieldsOf(*minimumDate_).year;
  // With no minimum the range stretches to include the value: a date in 1850 starts the wheel at
  // 1850 instead of 1900.
  return std::min(kDefaultFirstYear, fieldsOf(date_).year);
}

int DatePicker::lastYear() const {
  if (maximumDate_) return std::max(firstYear(), fieldsOf(*maximumDate_).year);
  return std::max(kDefaultLastYear, fieldsOf(date_).year);
}

std::int64_t DatePicker::rowsIn(Field field) const {
  switch (field) {
    // Both end years count: 1900 to 2100 gives 201 rows.
    case Field::Year: return lastYear() - firstYear() + 1;
    case Field::Month: return 12;
    case Field::Day: {
      const Fields f = fieldsOf(date_);
      return daysInMonth(f.year, f.month);
    }
    case Field::Hour: return 24;
    case Field::Minute: return 60;
  }
  return 0;
}

std::string DatePicker::titleFor(Field field, std::int64_t row) const {
  const int r = static_cast<int>(row);
  switch (field) {
    case Field::Year: return labels_->format(labels_->year, firstYear() + r, firstYear() + r, 1, 1, 12, 0);
    case Field::Month: return labels_->format(labels_->month, r + 1, 2000, r + 1, 1, 12, 0);
    // January has 31 days, so every row of the day wheel names a real date: row 30 is 31 January.
    case Field::Day: return labels_->format(labels_->day, r + 1, 2000, 1, r + 1, 12, 0);
    case Field::Hour: return labels_->format(labels_->hour, r, 2000, 1, 1, r, 0);
    case Field::Minute: return labels_->format(labels_->minute, r, 2000, 1, 1, 0, r);
  }
  return {};
}

void DatePicker::syncWheels(bool animated) {
  const Fields f = fieldsOf(date_);
  for (std::int64_t c = 0; c < componentCount(); ++c) {
    const Field field = fieldOf(c);
    // The year range and the month's length follow the value and the limits.
    const bool stale = (field == Field::Day && picker_->numberOfRowsInComponent(c) != rowsIn(field)) ||
                       (field == Field::Year && (picker_->numberOfRowsInComponent(c) != rowsIn(field) ||
                                                 picker_->titleForRow(0, c) != titleFor(field, 0)));
    // The first title is compared too because the year range can shift while its length stays the
    // same: 2000 to 2010 and 2005 to 2015 both have 11 rows. Reloading comes before selecting, so
    // the selection works on the current rows.
    if (stale) picker_->reloadComponent(c);
    std::int64_t row = 0;
    switch (field) {
      case Field::Year: row = f.year - firstYear(); break;
      case Field::Month: row = f.month - 1; break;
      case Field::Day: row = f.day - 1; break;
      case Field::Hour: row = f.hour; break;
      case Field::Minute: row = f.minute; break;
    }
    if (picker_->selectedRowInComponent(c) != row) picker_->selectRow(row, c, animated);
  }
}

void DatePicker::wheelTurned(std::int64_t row, std::int64_t component) {
  auto keep = weak_from_this().lock();
  // Starts from the full value, so fields without a wheel, seconds and milliseconds included,
  // survive the turn.
  Fields f = fieldsOf(date_);
  const int r = static_cast<int>(row);
  switch (fieldOf(component)) {
    // Read while date_ still holds the old value, because the row was counted from that range.
    // With no minimum and a value in 1850, row 10 means 1860; afterwards the range starts at 1860
    // and that year is row 0.
    case Field::Year: f.year = firstYear() + r; break;
    case Field::Month: f.month = r + 1; break;
    case Field::Day: f.day = r + 1; break;
    case Field::Hour: f.hour = r; break;
    case Field::Minute: f.minute = r; break;
  }
  // 31 March turned to February lands on February's last day.
  f.day = std::min(f.day, daysInMonth(f.year, f.month));
  const Clock::WallTime before = date_;
  date_ = clamped(dateOf(f));
  syncWheels(true);
  // Compared after clamping: with the value already at a maximum on 10 May, turning to 20 May
  // swings the day wheel back to row 9 and sends nothing.
  if (date_ != before) sendActionsForControlEvents(ControlEvents::ValueChanged);
}

}  // namespace kit
