/*
 * Cuts the raw text of a form upload into parts held in memory. boundaryOf takes the boundary out
 * of the Content-Type header, and parse needs that text to find where each part starts and ends.
 * Both rely on parameter for "; key=value" items, and the helpers work on views into the caller's
 * text, so the strings handed back are the copies. A body that ends early yields nothing rather
 * than the parts read so far.
 */
#include "MultipartForm.h"

#include <strings.h>

namespace filmframe::server {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The value of `key` among a header's "; key=value" parameters, quotes removed.
std::optional<std::string> parameter(std::string_view header, std::string_view key) {
  std::size_t at = header.find(';');
  while (at != std::string_view::npos) {
    std::string_view rest = trimmed(header.substr(at + 1));
    const std::size_t end = rest.find(';');
    std::string_view item = rest.substr(0, end);
    const std::size_t eq = item.find('=');
    // Equal sizes turn the prefix test into a whole-word test: "names" does not pass for "name".
    if (eq != std::string_view::npos && trimmed(item.substr(0, eq)).size() == key.size() &&
        startsWithNoCase(trimmed(item.substr(0, eq)), key)) {
      std::string_view value = trimmed(item.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"') {
        // A quoted value may hold a ';' of its own.
        const std::size_t open = rest.find('"', eq + 1);
        const std::size_t close = rest.find('"', open + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return std::string(rest.substr(open + 1, close - open - 1));
      }
      return std::string(value);
    }
    if (end == std::string_view::npos) break;
    // Trimming may have moved the start of rest, so the next ';' is placed by pointer distance
    // from header. This works because trimmed returns a view into the same text.
    at = static_cast<std::size_t>(rest.data() - header.data()) + end;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> MultipartForm::boundaryOf(std::string_view contentType) {
  if (!startsWithNoCase(trimmed(contentType), "multipart/form-data")) return std::nullopt;
  auto boundary = parameter(contentType, "boundary");
  if (!boundary || boundary->empty() || boundary->size() > 200) return std::nullopt;
  return boundary;
}

std::optional<std::vector<MultipartForm::Part>> MultipartForm::parse(std::string_view body, std::string_view boundary) {
  const std::string delimiter = "--" + std::string(boundary);
  std::size_t at = body.find(delimiter);
  if (at == std::string_view::npos) return std::nullopt;
  std::vector<Part> parts;
  while (true) {
    // Here at points to a delimiter. With boundary "X" the delimiter is "--X": "--X--" ends the
    // form, "--X" and a line break open a part, and other text after it refuses the body.
    at += delimiter.size();
    if (body.substr(at, 2) == "--") return parts;  // the closing delimiter
    if (body.substr(at, 2) != "\r\n") return std::nullopt;
    at += 2;
    const std::size_t headEnd = body.find("\r\n\r\n", at);
    if (headEnd == std::string_view::npos) return std::nullopt;
    Part part;
    for (std::size_t line = at; line < headEnd;) {
      std::size_t end = body.find("\r\n", line);
      if (end == std::string_view::npos || end > headEnd) end = headEnd;
      const std::string_view header = body.substr(line, end - line);
      const std::size_t colon = header.find(':');
      if (colon != std::string_view::npos) {
        const std::string_view key = trimmed(header.substr(0, colon));
        const std::string_view value = trimmed(header.substr(colon + 1));
        if (key.size() == 19 && startsWithNoCase(key, "Content-Disposition")) {
          part.name = parameter(value, "name").value_or("");
          part.filename = parameter(value, "filename").value_or("");
        } else if (key.size() == 12 && startsWithNoCase(key, "Content-Type")) {
          part.contentType = std::string(value);
        }
      }
      line = end + 2;
    }
    const std::size_t contentStart = headEnd + 4;
    // The line break before a delimiter belongs to the delimiter, so it is left out of the
    // content.
    const std::size_t next = body.find("\r\n" + delimiter, contentStart);
    if (next == std::string_view::npos) return std::nullopt;
    part.content = std::string(body.substr(contentStart, next - contentStart));
    parts.push_back(std::move(part));
    // Skips that line break, so at is on the delimiter again as the loop's start expects.
    at = next + 2;
  }
}

}  // namespace filmframe::server
