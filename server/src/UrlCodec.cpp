/*
 * Decodes percent escapes and splits form-encoded text into keys and values. Both decoders share
 * one loop and differ only in what "+" means. The form parser cuts at "&" and "=" before it
 * decodes, so an escaped "%26" or "%3D" stays inside its key or value.
 */
#include "UrlCodec.h"

namespace filmframe::server {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decoded(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plusIsBlank) {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, an "A". Stepping over both digits means nothing is decoded
      // twice: "%2541" becomes "%41".
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string urlDecode(std::string_view text) { return decoded(text, true); }

std::string pathDecode(std::string_view text) { return decoded(text, false); }

std::vector<std::pair<std::string, std::string>> parseFormEncoded(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> items;
  std::size_t start = 0;
  // With <=, an empty text or one ending in "&" gets a last, empty round, which adds nothing; end
  // + 1 then passes the size and ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(start, end - start);
    if (!item.empty()) {
      // Only the first "=" separates: "a=b=c" gives "a" and "b=c".
      const std::size_t eq = item.find('=');
      if (eq == std::string_view::npos) {
        items.emplace_back(urlDecode(item), std::string());
      } else {
        items.emplace_back(urlDecode(item.substr(0, eq)), urlDecode(item.substr(eq + 1)));
      }
    }
    start = end + 1;
  }
  return items;
}

std::map<std::string, std::string> formEncodedMap(std::string_view text) {
  std::map<std::string, std::string> map;
  for (auto& [key, value] : parseFormEncoded(text)) map[key] = std::move(value);
  return map;
}

}  // namespace filmframe::server
