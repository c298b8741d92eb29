#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/foundation/Value.h"

// Typed dictionary lookups with a default. "Absent" means the dictionary holds nothing under the
// key; a receiver that is not a dictionary holds nothing at all. A null entry is present (it is
// what the server sent) but is neither a text nor a number.
namespace MTDLib {

// The kinds of value `objectForKey(dict, key, ofClass, ...)` can ask for. Bools are numbers.
enum class ValueClass { Text, Number, Array, Dictionary, Data, Null };

// The value, or the default when absent.
kit::Value objectForKey(const kit::Value& dict, std::string_view key, const kit::Value& defalutObj);
// The value when present and of the class, else the default.
kit::Value objectForKey(const kit::Value& dict, std::string_view key, ValueClass ofClass, const kit::Value& defaultObj);
// The integer value of a text ("12abc" -> 12) or a number, saturated to 32 bits; else the default.
std::int32_t intValueForKey(const kit::Value& dict, std::string_view key, std::int32_t defaultValue);
float floatValueForKey(const kit::Value& dict, std::string_view key, float defaultValue);
std::int64_t longValueForKey(const kit::Value& dict, std::string_view key, std::int64_t defaultValue);
std::int64_t longlongValueForKey(const kit::Value& dict, std::string_view key, std::int64_t defaultValue);
// A text unchanged, a number as its decimal text (true as "1"), else the default.
std::string stringValueForKey(const kit::Value& dict, std::string_view key, const std::string& defaultValue);
// The value when it is an array, else the default.
kit::Value arrayValueForKey(const kit::Value& dict, std::string_view key, const kit::Value& defaultValue);
// The value when it is a dictionary, else the default.
kit::Value dictionaryValueForKey(const kit::Value& dict, std::string_view key, const kit::Value& defalutValue);

}  // namespace MTDLib
