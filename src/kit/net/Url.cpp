/*
 * Resolves links against a base address, extracts schemes and decodes data URLs, working on text
 * alone without any network access. `split` cuts the base into parts, and `resolveUrl` joins those
 * the link does not supply itself with the link. `dataUrlBytes` relies on `urlScheme` to recognise
 * its input, then passes the payload through the percent decoder and, if the header says so, the
 * base64 decoder.
 */
#include "kit/net/Url.h"

#include <cctype>
#include <optional>
#include <vector>

#include "kit/foundation/Text.h"

namespace kit {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct UrlParts {
  std::string scheme;     // "http"
  std::string authority;  // "host:port"
  std::string path;       // "/a/b"
  std::string query;      // "?x=1" or ""
};

// Gives the index of the colon. A slash or other foreign character before it means a relative
// reference, so "a/b:c" has no scheme, while "host:80" counts as having the scheme "host".
std::optional<std::size_t> schemeEnd(std::string_view url) {
  if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return std::nullopt;
  for (std::size_t i = 1; i < url.size(); ++i) {
    const char c = url[i];
    if (c == ':') return i;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return std::nullopt;
}

UrlParts split(std::string_view url) {
  UrlParts parts;
  // The fragment goes first, so a "/" or "?" inside it can't be taken for the path or query.
  url = url.substr(0, url.find('#'));
  if (auto end = schemeEnd(url)) {
    parts.scheme = lower(url.substr(0, *end));
    url.remove_prefix(*end + 1);
  }
  if (url.starts_with("//")) {
    url.remove_prefix(2);
    const std::size_t stop = url.find_first_of("/?");
    parts.authority = std::string(url.substr(0, stop));
    url = stop == std::string_view::npos ? std::string_view() : url.substr(stop);
  }
  const std::size_t q = url.find('?');
  parts.path = std::string(url.substr(0, q));
  if (q != std::string_view::npos) parts.query = std::string(url.substr(q));
  return parts;
}

// Resolves "." and ".." segments.
std::string normalizePath(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  const bool trailing = path.ends_with("/") || path.ends_with("/.") || path.ends_with("/..");
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    if (segment == "..") {
      // A ".." at the root has nothing to remove and is dropped. Empty segments vanish too, so
      // "/a//b/../c/" becomes "/a/c/".
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& s : segments) out += "/" + s;
  if (out.empty() || trailing) out += "/";
  return out;
}

}  // namespace

std::string resolveUrl(const std::string& base, const std::string& rawHref) {
  const std::string href = text::trim(rawHref);
  if (schemeEnd(href)) return href;
  const UrlParts b = split(base);
  const std::string origin = (b.scheme.empty() ? std::string() : b.scheme + ":") + "//" + b.authority;
  if (href.starts_with("//")) return (b.scheme.empty() ? std::string() : b.scheme + ":") + href;
  const std::string basePath = b.path.empty() ? "/" : b.path;
  if (href.empty()) return origin + basePath + b.query;
  if (href[0] == '#') return origin + basePath + b.query + href;
  if (href[0] == '?') return origin + basePath + href;

  std::string rest = href, suffix;
  if (const std::size_t cut = rest.find_first_of("?#"); cut != std::string::npos) {
    suffix = rest.substr(cut);
    rest.erase(cut);
  }
  std::string path;
  if (rest.starts_with("/")) {
    path = rest;
  } else {
    path = basePath.substr(0, basePath.rfind('/') + 1) + rest;
  }
  return origin + normalizePath(path) + suffix;
}

std::string urlScheme(std::string_view url) {
  url = url.substr(0, url.find_first_of("/?#"));
  const std::string trimmed = text::trim(url);
  if (auto end = schemeEnd(trimmed)) return lower(std::string_view(trimmed).substr(0, *end));
  return {};
}

namespace {

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

std::optional<std::string> base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3 / 4);
  unsigned buffer = 0;
  int bits = 0;
  bool ended = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      ended = true;
      continue;
    }
    const int value = base64Value(c);
    // Data after a "=" is refused, as is any character without a base64 value; missing padding is
    // accepted.
    if (value < 0 || ended) return std::nullopt;
    buffer = (buffer << 6) | unsigned(value);
    bits += 6;
    // At most one byte is complete after each character. "SGk" gives "H" after two characters with
    // 4 bits left over, "i" after the third, and the last 2 bits are dropped.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

// Bytes as they are: a data URL may carry any, not only UTF-8 text.
std::string percentDecodeBytes(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it stays as it is, so "100%" comes through unchanged.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> dataUrlBytes(std::string_view url) {
  const std::string trimmed = text::trim(url);
  if (urlScheme(trimmed) != "data") return std::nullopt;
  const std::size_t comma = trimmed.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const std::string header = lower(std::string_view(trimmed).substr(0, comma));
  const std::string_view payload = std::string_view(trimmed).substr(comma + 1);
  // The payload is percent-decoded first because its "+", "/" or "=" may arrive escaped: "SGk%3D"
  // becomes "SGk=" and then "Hi". Only the header was lowered for this comparison; the payload
  // keeps its case, which base64 depends on.
  if (header.ends_with(";base64")) return base64Decode(percentDecodeBytes(payload));
  return percentDecodeBytes(payload);
}

}  // namespace kit
