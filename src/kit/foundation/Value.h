#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kit {

// The dynamic value the app passes around: dictionaries (keys sorted), arrays, texts, numbers,
// bools, data (the binary type) and null. Server replies, query dictionaries, notification user
// info and stored defaults are all Values.
using Value = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// A Value holding `bytes` as data.
Value dataValue(Bytes bytes);

// The value as JSON text (`indent` as nlohmann's dump). Texts that are not valid UTF-8 (cut from
// a server reply or a notification) get U+FFFD in place of the broken bytes instead of throwing.
std::string jsonText(const Value& value, int indent = -1);

// The text a "%@" format gives the value:
//   missing (nullptr) -> "(null)", null -> "<null>", text -> itself, true/false -> "1"/"0",
//   integers in decimal, doubles at up to 16 significant digits without trailing zeros
//   (12.5 -> "12.5", 3.0 -> "3"), data -> "<0a1b2c3d 4e>", arrays -> "(\n    1,\n    2\n)",
//   dictionaries -> "{\n    key = value;\n}" (nested ones indented, texts with spaces or
//   punctuation quoted).
std::string describe(const Value& value);
std::string describe(const Value* value);

// Reading a value as a bool, an integer or a double the way texts and numbers of the original
// platform read themselves:
//  - texts: leading white space is skipped, then the leading number is read and the rest ignored
//    ("12.5x" -> 12.5, "" and "abc" -> 0); a bool text is true when, after an optional sign and
//    leading zeros, it starts with Y, y, T, t or a digit 1-9 ("YES", "true", "y", "007").
//  - numbers: non-zero is true; doubles convert to integers toward zero, saturating.
//  - bools: 1 and 0.
//  - null, missing, arrays, dictionaries and data: false / 0.
bool boolValue(const Value& value);
std::int64_t intValue(const Value& value);
double doubleValue(const Value& value);
bool boolValue(std::string_view text);
std::int64_t intValue(std::string_view text);
double doubleValue(std::string_view text);

// Lookups that never throw: a missing key, a container of another type or an out-of-range index
// all read as absent.
//
// The entry under `key`, or nullptr when `dict` is not a dictionary or has no such key.
const Value* findValue(const Value& dict, std::string_view key);
// The entry under `key`, or a shared null value.
const Value& valueForKey(const Value& dict, std::string_view key);
// The element at `index`, or a shared null value.
const Value& valueAtIndex(const Value& array, std::size_t index);

// Typed reads of one entry. A text is read as texts are (above); a number stored where a text is
// asked for reads as its "%@" text. `fallback` is the answer when the entry is missing, null or
// of a type that cannot be read as the one asked for.
std::string stringForKey(const Value& dict, std::string_view key, std::string_view fallback = {});
// nullopt when missing, null, or neither text, number nor bool.
std::optional<std::string> optionalStringForKey(const Value& dict, std::string_view key);
bool boolForKey(const Value& dict, std::string_view key, bool fallback = false);
std::int64_t intForKey(const Value& dict, std::string_view key, std::int64_t fallback = 0);
double doubleForKey(const Value& dict, std::string_view key, double fallback = 0);
// The entry when it has that type, else a shared empty array / dictionary.
const Value& arrayForKey(const Value& dict, std::string_view key);
const Value& dictionaryForKey(const Value& dict, std::string_view key);

// True for text, numbers and bools: the values `stringForKey` can read.
bool isScalar(const Value& value);

}  // namespace kit
