#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace filmframe::server {

// Form encoding as browsers and the app's HTTP client write it: "%XX" escapes and "+" for a
// blank. A broken escape is kept as it is.
std::string urlDecode(std::string_view text);

// A URL path's "%XX" escapes decoded; a "+" stays a plus there.
std::string pathDecode(std::string_view text);

// "a=1&b=x+y" → {("a", "1"), ("b", "x y")}, in order; a key without "=" gets the empty value.
std::vector<std::pair<std::string, std::string>> parseFormEncoded(std::string_view text);

// The same, as a map in which a repeated key keeps its last value.
std::map<std::string, std::string> formEncodedMap(std::string_view text);

}  // namespace filmframe::server
