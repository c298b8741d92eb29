#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Value.h"

// What happens to every API reply body before a screen sees it: read as UTF-8, every line break,
// every "|" and every tab removed (the server's texts may carry raw line breaks inside JSON
// strings, which would not parse otherwise), then parsed as JSON.
class ReplyProcessor {
 public:
  // Replies nested deeper than this are refused: nothing the server sends comes close, and the
  // values would later be copied and printed recursively.
  static constexpr std::size_t kMaxDepth = 512;

  // The body with its line breaks (LF, VT, FF, CR, NEL, LS, PS), "|" and tabs removed; nullopt
  // when the body is not valid UTF-8. The same as joining the lines with
  // `D3Util::ReplacingNewLineAndWhitespaceCharactersFromJson` and then removing every "|" and
  // tab, in one pass.
  static std::optional<std::string> clean(std::string_view body);

  // The JSON object or array of `text`; null when it does not parse, nests deeper than
  // `kMaxDepth`, or its top level is no container (`123`, `"abc"`, `true`, `null`).
  static kit::Value parse(std::string_view text);

  // The raw body a request hands on with the raw response format: a data value's bytes or a
  // text; empty for anything else. It points into `responseObject`.
  static std::string_view body(const kit::Value& responseObject);

  // `clean`, then `parse`: the processed reply, null when either step fails.
  static kit::Value process(std::string_view body);

  // Whether `value` nests deeper than `maxDepth` (for values parsed elsewhere). Iterative.
  static bool nestsDeeperThan(const kit::Value& value, std::size_t maxDepth = kMaxDepth);
};
