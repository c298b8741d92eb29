#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/foundation/Value.h"

namespace kit {

// Parameters written the way a web form sends them, for GET queries, form bodies and the fields
// of a multipart body.
//
// A dictionary is flattened into (name, text) pairs, keys in ascending order at every level:
// nested dictionaries become "key[sub]", array elements "key[]"; empty dictionaries and arrays
// give nothing. Leaves are written as their text: texts as they are, integers in decimal, bools as
// "1"/"0", doubles at up to 16 significant digits ("12.5", "3"); null gives a name without a value.
// Anything but a dictionary (or null) has no names and gives no pairs.
struct FormField {
  std::string name;
  std::string value;
  bool hasValue = true;
};
std::vector<FormField> formFields(const Value& params);

// "name=value&..." from `formFields`, every name and value percent-escaped.
std::string formUrlEncode(const Value& params);

// Percent-escapes everything but letters, digits, "-", ".", "_", "~" and, as query text allows,
// "/". A "?" is escaped although a query may hold one: servers that split the target at every "?"
// refuse the request. UTF-8 bytes are escaped one by one ("中" -> "%E4%B8%AD"); space is "%20".
std::string percentEscape(std::string_view text);

// The URL with the query appended: "?query" or, when the URL has a query already, "&query".
// An empty query leaves the URL as it is (no dangling "?").
std::string appendQuery(const std::string& url, const std::string& query);

}  // namespace kit
