#include "ReplyFuzz.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/ApiRetObj.h"
#include "core/D3Util.h"
#include "core/ReplyProcessor.h"
#include "kit/foundation/Value.h"

namespace {

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF), the slow and obvious way.
bool isUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    int extra = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

// The cleanup spelled out step by step: lines joined with "|", then every "|" and tab removed.
std::string referenceClean(std::string_view text) {
  std::string joined = D3Util::ReplacingNewLineAndWhitespaceCharactersFromJson(text);
  std::erase_if(joined, [](char c) { return c == '|' || c == '\t'; });
  return joined;
}

}  // namespace

std::string checkReplyProcessing(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);

  const std::optional<std::string> cleaned = ReplyProcessor::clean(body);
  if (cleaned.has_value() != isUtf8(body)) return cleaned ? "clean accepted broken UTF-8" : "clean refused UTF-8";
  if (!cleaned) {
    if (!ReplyProcessor::process(body).is_null()) return "process parsed a body clean refused";
    return {};
  }
  if (*cleaned != referenceClean(body)) return "clean differs from joining lines and removing bars and tabs";
  if (cleaned->find_first_of("|\t\r\n\v\f") != std::string::npos) return "clean left a separator";

  const kit::Value reply = ReplyProcessor::process(body);
  if (ReplyProcessor::nestsDeeperThan(reply)) return "parse let a too deep reply through";
  if (!reply.is_null() && !reply.is_structured()) return "a reply whose top level is no container";
  // JSON never holds a raw NUL byte; a body with one is refused, not read up to it.
  if (body.find('\0') != std::string_view::npos && !reply.is_null()) return "a body with a NUL byte parsed";

  std::optional<ApiError> error;
  const auto envelope = ApiRetObj::processResultDic(reply, &error);
  if (!reply.is_object()) {
    if (envelope || error) return "an envelope from a reply that is no dictionary";
    return {};
  }
  if (!envelope) return "no envelope from a dictionary";
  if (envelope->isSuccess() == error.has_value()) return "the error does not follow the code";
  if (error) {
    if (error->code != 0) return "a refusal with a code";
    // The server's "comment" as it came (an empty one included); the fallback only without one.
    const std::optional<std::string> comment = kit::optionalStringForKey(reply, "comment");
    if (error->domain != comment.value_or(ApiRetObj::kFallbackMessage)) return "a refusal not worded by its comment";
  }
  // What the screens do with a reply: read it and describe parts of it.
  (void)kit::describe(reply);
  (void)kit::stringForKey(reply, "comment");
  (void)kit::arrayForKey(reply, "allRecord");
  return {};
}
