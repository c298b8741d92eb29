/*
 * Reads and prints loosely typed JSON-style values. Lookups by key or index never fail: they hand
 * back a shared null, a shared empty container, nullopt or the caller's fallback. The keyed
 * getters find an entry, check that it is a scalar and pass it to a conversion, which dispatches
 * on the stored type and sends strings to the matching text parser. The parsers read a leading
 * part of the text and clamp numbers that do not fit. Descriptions are built by two functions that
 * call each other for nested containers.
 */
#include "kit/foundation/Value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kit {
namespace {

// Gives functions that return a reference something to refer to when nothing was found; it lives
// until the process ends.
const Value& sharedNull() {
  static const Value null;
  return null;
}

// Written out instead of using `std::isspace`, whose answer depends on the locale and which must
// not be given a negative `char`.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view skipSpace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  return text.substr(i);
}

std::string formatDouble(double d) {
  char buffer[64];
  // "%.16g" in the C locale, whatever the process locale is.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 16);
  return std::string(buffer, result.ptr);
}

// Texts inside an array or dictionary description are quoted unless they are plain words.
bool needsQuotes(const std::string& text) {
  // Without quotes an empty text would leave nothing to see in the list.
  if (text.empty()) return true;
  for (const unsigned char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '.' || c == '$' || c == '/' || c == ':' || c == '-';
    // Bytes of non-ASCII letters also end up here, so such texts are quoted.
    if (!plain) return true;
  }
  return false;
}

void appendQuotedIfNeeded(std::string& out, const std::string& text) {
  if (!needsQuotes(text)) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      // Other characters, including the bytes of UTF-8 sequences, pass through unescaped.
      default: out += c;
    }
  }
  out += '"';
}

void appendDescription(std::string& out, const Value& value, int depth);

// Only strings inside a container get quotes. A string described on its own stays bare, and
// `optionalStringForKey` relies on that to return the text itself.
void appendNested(std::string& out, const Value& value, int depth) {
  if (value.is_string()) {
    appendQuotedIfNeeded(out, value.get_ref<const std::string&>());
  } else {
    appendDescription(out, value, depth);
  }
}

// The caller has already placed the cursor where the value starts, so the opening bracket gets no
// indentation. Entries are indented by four spaces per level and the closing bracket lines up with
// the line that opened it. An empty array prints as the two brackets on separate lines.
void appendDescription(std::string& out, const Value& value, int depth) {
  const std::string indent(static_cast<std::size_t>(depth) * 4, ' ');
  const std::string inner(static_cast<std::size_t>(depth + 1) * 4, ' ');
  switch (value.type()) {
    case Value::value_t::null: out += "<null>"; break;
    case Value::value_t::discarded: out += "(null)"; break;
    case Value::value_t::boolean: out += value.get<bool>() ? "1" : "0"; break;
    case Value::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    case Value::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case Value::value_t::number_float: out += formatDouble(value.get<double>()); break;
    case Value::value_t::string: out += value.get_ref<const std::string&>(); break;
    case Value::value_t::binary: {
      static constexpr char kHex[] = "0123456789abcdef";
      const auto& bytes = value.get_binary();
      out += '<';
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Groups of four bytes: the five bytes 1 to 5 print as <01020304 05>.
        if (i > 0 && i % 4 == 0) out += ' ';
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0xf];
      }
      out += '>';
      break;
    }
    case Value::value_t::array: {
      out += "(\n";
      for (std::size_t i = 0; i < value.size(); ++i) {
        out += inner;
        appendNested(out, value[i], depth + 1);
        // Array elements are separated by commas, with none after the last, while each dictionary
        // entry ends in a semicolon.
        if (i + 1 < value.size()) out += ',';
        out += '\n';
      }
      out += indent;
      out += ')';
      break;
    }
    case Value::value_t::object: {
      out += "{\n";
      for (const auto& [key, entry] : value.items()) {
        out += inner;
        appendQuotedIfNeeded(out, key);
        out += " = ";
        appendNested(out, entry, depth + 1);
        out += ";\n";
      }
      out += indent;
      out += '}';
      break;
    }
  }
}

// Converts with clamping, because casting a NaN or an out-of-range double to an integer is
// undefined behaviour in C++.
std::int64_t saturatingInt(double d) {
  if (std::isnan(d)) return 0;
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  constexpr double kLimit = 9223372036854775808.0;
  if (d >= kLimit) return std::numeric_limits<std::int64_t>::max();
  // The lower limit itself equals the smallest integer, so including it in the test changes
  // nothing.
  if (d <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
  return static_cast<std::int64_t>(d);
}

// For a decimal literal too large or too small for a double: whether its magnitude is >= 1.
bool literalIsLarge(std::string_view literal) {
  // Works out the power of ten of the first nonzero digit; the magnitude is at least 1 exactly
  // when that power is not negative. The literal comes without a sign.
  std::int64_t exponent = 0;
  const auto e = literal.find_first_of("eE");
  if (e != std::string_view::npos) {
    std::string_view digits = literal.substr(e + 1);
    bool negative = false;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
      negative = digits[0] == '-';
      digits.remove_prefix(1);
    }
    for (const char c : digits) {
      // Capped at each step so that a very long exponent cannot overflow the 64-bit integer.
      exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
    }
    if (negative) exponent = -exponent;
    literal = literal.substr(0, e);
  }
  const auto point = literal.find('.');
  const std::string_view whole = literal.substr(0, point);
  const auto firstNonZero = whole.find_first_not_of('0');
  if (firstNonZero != std::string_view::npos) {
    // Each digit after the first nonzero one raises the power by one: "12e-400" gives -400 + 1 =
    // -399, so it is small.
    return exponent + static_cast<std::int64_t>(whole.size() - firstNonZero - 1) >= 0;
  }
  if (point == std::string_view::npos) return false;
  const std::string_view fraction = literal.substr(point + 1);
  const auto leading = fraction.find_first_not_of('0');
  if (leading == std::string_view::npos) return false;
  // A first nonzero digit at index 2 of the fraction stands for 10 to the -3: "0.001e400" gives
  // 400 - 3 = 397, so it is large.
  return exponent - static_cast<std::int64_t>(leading + 1) >= 0;
}

}  // namespace

Value dataValue(Bytes bytes) { return Value::binary(std::move(bytes)); }

std::string jsonText(const Value& value, int indent) {
  // Invalid UTF-8 is replaced by U+FFFD, where the default handler would throw. Valid non-ASCII
  // text is kept as it is, and a negative indent gives a single line.
  return value.dump(indent, ' ', false, Value::error_handler_t::replace);
}

std::string describe(const Value& value) {
  std::string out;
  appendDescription(out, value, 0);
  return out;
}

// A missing value prints as "(null)", while a null that is present prints as "<null>".
std::string describe(const Value* value) { return value ? describe(*value) : std::string("(null)"); }

// Skips spaces, one sign and leading zeros, then lets a single character decide. "YES", "true" and
// "007" are true; "no", "-0" and the empty text are false, and so is "0.5", where the deciding
// character is the point.
bool boolValue(std::string_view text) {
  text = skipSpace(text);
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i == text.size()) return false;
  const char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// Reads the digits after optional spaces and one sign, and stops at the first other character:
// "12abc" gives 12 and "abc" gives 0. Numbers that do not fit are clamped to the nearest limit.
std::int64_t intValue(std::string_view text) {
  text = skipSpace(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate as a negative number so the minimum fits.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    const int digit = text[i] - '0';
    // Tests before multiplying, since signed overflow is undefined. The division rounds toward
    // zero, which makes the bound exact: from -922337203685477580 a digit 8 still fits and gives
    // the minimum, while a digit 9 is refused.
    if (value < (kMin + digit) / 10) {
      // The flag stays set, so later digits cannot turn the result back into an ordinary number.
      overflow = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (overflow) return negative ? kMin : std::numeric_limits<std::int64_t>::max();
  if (negative) return value;
  // The minimum has no positive counterpart: "9223372036854775808" without a minus sign ends here
  // and gives the maximum.
  return value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
}

// Reads the longest decimal number at the start of the text, so "1.5x" gives 1.5 and " -.5" gives
// -0.5. Text that does not start with a number gives 0.
double doubleValue(std::string_view text) {
  text = skipSpace(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    // The sign is handled here because `std::from_chars` does not accept a leading plus.
    text.remove_prefix(1);
  }
  // Decimal notation only: no "inf", "nan" or hexadecimal, and no second sign.
  if (text.empty() || !(isDigit(text[0]) || (text[0] == '.' && text.size() > 1 && isDigit(text[1])))) return 0;
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // `std::from_chars` reports overflow and underflow with the same code and leaves `value`
  // untouched, so the literal itself must tell them apart: "1e400" becomes infinity and "1e-400"
  // becomes 0.
  if (result.ec == std::errc::result_out_of_range) {
    const std::string_view literal(text.data(), static_cast<std::size_t>(result.ptr - text.data()));
    value = literalIsLarge(literal) ? HUGE_VAL : 0.0;
  } else if (result.ec != std::errc()) {
    value = 0;
  }
  return negative ? -value : value;
}

bool boolValue(const Value& value) {
  switch (value.type()) {
    case Value::value_t::boolean: return value.get<bool>();
    case Value::value_t::number_integer: return value.get<std::int64_t>() != 0;
    case Value::value_t::number_unsigned: return value.get<std::uint64_t>() != 0;
    case Value::value_t::number_float: return value.get<double>() != 0;  // NaN is true, as on the platform
    case Value::value_t::string: return boolValue(std::string_view(value.get_ref<const std::string&>()));
    // Null, data, arrays and dictionaries count as false; the integer and double versions give 0
    // for them.
    default: return false;
  }
}

std::int64_t intValue(const Value& value) {
  switch (value.type()) {
    case Value::value_t::boolean: return value.get<bool>() ? 1 : 0;
    case Value::value_t::number_integer: return value.get<std::int64_t>();
    case Value::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      // Unsigned values above the signed maximum are clamped, as a plain cast would turn them
      // negative.
      return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                 ? std::numeric_limits<std::int64_t>::max()
                 : static_cast<std::int64_t>(u);
    }
    case Value::value_t::number_float: return saturatingInt(value.get<double>());
    case Value::value_t::string: return intValue(std::string_view(value.get_ref<const std::string&>()));
    default: return 0;
  }
}

double doubleValue(const Value& value) {
  switch (value.type()) {
    case Value::value_t::boolean: return value.get<bool>() ? 1 : 0;
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    case Value::value_t::number_integer: return static_cast<double>(value.get<std::int64_t>());
    case Value::value_t::number_unsigned: return static_cast<double>(value.get<std::uint64_t>());
    case Value::value_t::number_float: return value.get<double>();
    case Value::value_t::string: return doubleValue(std::string_view(value.get_ref<const std::string&>()));
    default: return 0;
  }
}

// The test the keyed getters apply before converting; an entry that fails it is treated as absent.
bool isScalar(const Value& value) { return value.is_string() || value.is_number() || value.is_boolean(); }

// Null if `dict` is not a dictionary or lacks the key. A stored null value gives a valid pointer,
// so this is the way to tell the two apart. The pointer leads into `dict` and must not be used
// after the entry is removed.
const Value* findValue(const Value& dict, std::string_view key) {
  if (!dict.is_object()) return nullptr;
  const auto it = dict.find(key);
  return it == dict.end() ? nullptr : &*it;
}

const Value& valueForKey(const Value& dict, std::string_view key) {
  const Value* found = findValue(dict, key);
  return found ? *found : sharedNull();
}

const Value& valueAtIndex(const Value& array, std::size_t index) {
  // The bounds check is needed because indexing a constant array past its end is undefined.
  if (!array.is_array() || index >= array.size()) return sharedNull();
  return array[index];
}

std::optional<std::string> optionalStringForKey(const Value& dict, std::string_view key) {
  const Value* found = findValue(dict, key);
  if (!found || !isScalar(*found)) return std::nullopt;
  // Numbers and bools come back as their text, with true as "1" and not "true".
  return describe(*found);
}

std::string stringForKey(const Value& dict, std::string_view key, std::string_view fallback) {
  auto text = optionalStringForKey(dict, key);
  return text ? std::move(*text) : std::string(fallback);
}

bool boolForKey(const Value& dict, std::string_view key, bool fallback) {
  const Value* found = findValue(dict, key);
  // The fallback covers only an absent or non-scalar entry. Text that does not parse still goes
  // through the conversion, so "abc" gives false here and 0 in the two getters below, whatever the
  // fallback.
  return found && isScalar(*found) ? boolValue(*found) : fallback;
}

std::int64_t intForKey(const Value& dict, std::string_view key, std::int64_t fallback) {
  const Value* found = findValue(dict, key);
  return found && isScalar(*found) ? intValue(*found) : fallback;
}

double doubleForKey(const Value& dict, std::string_view key, double fallback) {
  const Value* found = findValue(dict, key);
  return found && isScalar(*found) ? doubleValue(*found) : fallback;
}

const Value& arrayForKey(const Value& dict, std::string_view key) {
  // Shared and constant, so a caller can loop over the result without a check and the reference
  // stays valid when the key is missing.
  static const Value empty = Value::array();
  const Value* found = findValue(dict, key);
  return found && found->is_array() ? *found : empty;
}

const Value& dictionaryForKey(const Value& dict, std::string_view key) {
  static const Value empty = Value::object();
  const Value* found = findValue(dict, key);
  // An entry of another kind is treated like a missing one and gives the empty dictionary.
  return found && found->is_object() ? *found : empty;
}

}  // namespace kit
