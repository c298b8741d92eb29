#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kit {

// `href` as a browser resolves it against the page at `base`: absolute URLs as they are,
// "//host", "/path", "?query", "#fragment" and relative paths with "." and ".." segments.
// Surrounding white space of `href` is dropped.
std::string resolveUrl(const std::string& base, const std::string& href);

// The URL's scheme in lower case ("http", "data", "javascript"); "" when it has none.
std::string urlScheme(std::string_view url);

// The bytes a "data:" URL carries, base64 or percent-encoded; nothing when `url` is no data URL
// or its base64 is broken.
std::optional<std::string> dataUrlBytes(std::string_view url);

}  // namespace kit
