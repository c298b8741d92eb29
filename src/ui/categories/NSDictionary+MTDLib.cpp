/*
 * Reads values of a wanted type out of a dictionary and answers with the caller's default when the
 * entry is missing or of another kind. The scalar readers share one filter that lets texts,
 * numbers and bools through, and convert what passes. The array and dictionary readers use the
 * class-checked lookup instead, which converts nothing.
 */
#include "ui/categories/NSDictionary+MTDLib.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace MTDLib {
namespace {

bool isTextOrNumber(const kit::Value& v) { return v.is_string() || v.is_number() || v.is_boolean(); }

// The entry when it is a text or a number, else nullptr.
const kit::Value* readable(const kit::Value& dict, std::string_view key) {
  const kit::Value* found = kit::findValue(dict, key);
  return found && isTextOrNumber(*found) ? found : nullptr;
}

bool isOfClass(const kit::Value& v, ValueClass c) {
  switch (c) {
    case ValueClass::Text: return v.is_string();
    case ValueClass::Number: return v.is_number() || v.is_boolean();
    case ValueClass::Array: return v.is_array();
    case ValueClass::Dictionary: return v.is_object();
    case ValueClass::Data: return v.is_binary();
    case ValueClass::Null: return v.is_null();
  }
  // Reached only when c holds a value outside the enum, for example one cast from an integer; such
  // a class matches no value.
  return false;
}

}  // namespace

// A null entry counts as found and is returned as null, not replaced by the default. The overload
// with a class turns null away unless ValueClass::Null is asked for.
kit::Value objectForKey(const kit::Value& dict, std::string_view key, const kit::Value& defalutObj) {
  const kit::Value* found = kit::findValue(dict, key);
  return found ? *found : defalutObj;
}

// The class is tested on the stored value without conversion: the text "5" asked for as Number
// gives the default, while intValueForKey() would read it as 5.
kit::Value objectForKey(const kit::Value& dict, std::string_view key, ValueClass ofClass, const kit::Value& defaultObj) {
  const kit::Value* found = kit::findValue(dict, key);
  return found && isOfClass(*found, ofClass) ? *found : defaultObj;
}

std::int32_t intValueForKey(const kit::Value& dict, std::string_view key, std::int32_t defaultValue) {
  const kit::Value* found = readable(dict, key);
  if (!found) return defaultValue;
  const std::int64_t v = kit::intValue(*found);
  // Clamping happens in 64 bits, before the narrowing cast: 3000000000 becomes 2147483647, where a
  // bare cast would wrap to -1294967296.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

float floatValueForKey(const kit::Value& dict, std::string_view key, float defaultValue) {
  const kit::Value* found = readable(dict, key);
  if (!found) return defaultValue;
  const double v = kit::doubleValue(*found);
  // Beyond float's range the value is an infinity, as the hardware conversion would give.
  if (std::fabs(v) > std::numeric_limits<float>::max() && std::isfinite(v)) {
    return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  }
  // An infinity or a NaN also arrives here, since the range test above handles finite values only,
  // and the cast carries it over unchanged.
  return static_cast<float>(v);
}

std::int64_t longValueForKey(const kit::Value& dict, std::string_view key, std::int64_t defaultValue) {
  const kit::Value* found = readable(dict, key);
  return found ? kit::intValue(*found) : defaultValue;
}

std::int64_t longlongValueForKey(const kit::Value& dict, std::string_view key, std::int64_t defaultValue) {
  return longValueForKey(dict, key, defaultValue);
}

std::string stringValueForKey(const kit::Value& dict, std::string_view key, const std::string& defaultValue) {
  const kit::Value* found = readable(dict, key);
  if (!found) return defaultValue;
  return found->is_string() ? found->get<std::string>() : kit::describe(*found);
}

// A text that merely spells an array, such as "[1,2]", is not parsed and gives the default.
kit::Value arrayValueForKey(const kit::Value& dict, std::string_view key, const kit::Value& defaultValue) {
  return objectForKey(dict, key, ValueClass::Array, defaultValue);
}

kit::Value dictionaryValueForKey(const kit::Value& dict, std::string_view key, const kit::Value& defalutValue) {
  return objectForKey(dict, key, ValueClass::Dictionary, defalutValue);
}

}  // namespace MTDLib
