#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace filmframe::server {

// JSON the server reads (data files, fixed replies sent to the control paths) nests no deeper
// than this: writing a value out recurses once per level, and a value nested a hundred thousand
// deep would overflow the stack of the worker that answers with it.
inline constexpr int kDeepestJson = 128;

// `text` parsed, or nothing when it is not JSON or nests deeper than kDeepestJson.
std::optional<nlohmann::json> parseJsonText(std::string_view text);

}  // namespace filmframe::server
