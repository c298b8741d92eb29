#include "core/D3Util.h"

#include <array>

#include "kit/foundation/UserDefaults.h"

bool D3Util::isEmptyString(const kit::Value* value) {
  if (!value || value->is_null() || value->is_discarded()) return true;
  // Only a text can format as "" or "(null)"; numbers, bools, data and containers never do.
  if (!value->is_string()) return false;
  const auto& text = value->get_ref<const std::string&>();
  return text.empty() || text == "(null)";
}

bool D3Util::isEmptyString(const std::optional<std::string>& text) {
  return !text || text->empty() || *text == "(null)";
}

bool D3Util::isLogin() {
  const kit::Value userId = kit::UserDefaults::standard().objectForKey("userid");
  return !isEmptyString(userId);
}

bool D3Util::isConnectNetwork() { return kit::UserDefaults::standard().boolForKey("networkStatus"); }

bool D3Util::isConnectWifi() { return kit::UserDefaults::standard().boolForKey("networkStatusWifi"); }

namespace {

// Bytes that can start a line break: LF, VT, FF, CR, and the lead bytes of NEL (C2 85) and of
// the line and paragraph separators (E2 80 A8, E2 80 A9).
constexpr std::array<bool, 256> kMayStartBreak = [] {
  std::array<bool, 256> table{};
  for (int c = 0x0A; c <= 0x0D; ++c) table[c] = true;
  table[0xC2] = true;
  table[0xE2] = true;
  return table;
}();

// The length in bytes of the line break at `p`, or 0.
std::size_t breakLength(const unsigned char* p, const unsigned char* end) {
  if (!kMayStartBreak[*p]) return 0;
  if (*p <= 0x0D) return 1;
  if (*p == 0xC2) return end - p >= 2 && p[1] == 0x85 ? 2 : 0;
  return end - p >= 3 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9) ? 3 : 0;
}

}  // namespace

std::string D3Util::ReplacingNewLineAndWhitespaceCharactersFromJson(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    const auto* const lineStart = p;
    while (p < end && breakLength(p, end) == 0) ++p;
    out.append(reinterpret_cast<const char*>(lineStart), static_cast<std::size_t>(p - lineStart));

    bool sawBreak = false;
    while (p < end) {
      const std::size_t n = breakLength(p, end);
      if (n == 0) break;
      p += n;
      sawBreak = true;
    }
    if (sawBreak && !out.empty() && p < end) out += '|';
  }
  return out;
}
