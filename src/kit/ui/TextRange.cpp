/*
 * Maps between UTF-8 bytes and UTF-16 units by walking the text one decoded character at a time.
 * Offsets, lengths and replacements use that walk directly, while the grapheme functions first
 * build a UTF-16 copy and let ICU find the boundaries. All share decode(), so they agree on how
 * malformed bytes count.
 */
#include "kit/ui/TextRange.h"

#include <unicode/ubrk.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <vector>

namespace kit::utf16 {
namespace {

struct Decoded {
  char32_t cp;
  std::size_t bytes;
};

// One character at `i`; a malformed or truncated sequence decodes as U+FFFD of one byte.
Decoded decode(std::string_view s, std::size_t i) {
  // Requires i < s.size(); the later bytes are bounds-checked by cont(), which must succeed before
  // at() reads them.
  const auto b0 = static_cast<unsigned char>(s[i]);
  const auto cont = [&](std::size_t k) {
    return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
  };
  const auto at = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
  if (b0 < 0x80) return {b0, 1};
  // Leads C0 and C1 are left out because they could only encode ASCII in two bytes. C3 A9 gives (3
  // << 6) | 0x29 = 0xE9.
  if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) return {(char32_t(b0 & 0x1F) << 6) | at(1), 2};
  if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
    const char32_t cp = (char32_t(b0 & 0x0F) << 12) | (at(1) << 6) | at(2);
    // Rejects overlong forms and surrogates, which then fall through to the one-byte U+FFFD.
    if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) return {cp, 3};
  }
  if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
    const char32_t cp = (char32_t(b0 & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
    if (cp >= 0x10000 && cp <= 0x10FFFF) return {cp, 4};
  }
  return {0xFFFD, 1};
}

std::size_t unitsOf(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

struct Utf16Text {
  // ICU reads this buffer in place, so it must outlive the iterator opened on it.
  std::vector<UChar> units;
};

Utf16Text toUtf16(std::string_view s) {
  Utf16Text out;
  for (std::size_t i = 0; i < s.size();) {
    const auto d = decode(s, i);
    if (d.cp >= 0x10000) {
      // U+1F600 leaves 0xF600, giving the pair D83D DE00.
      const char32_t v = d.cp - 0x10000;
      out.units.push_back(static_cast<UChar>(0xD800 + (v >> 10)));
      out.units.push_back(static_cast<UChar>(0xDC00 + (v & 0x3FF)));
    } else {
      out.units.push_back(static_cast<UChar>(d.cp));
    }
    i += d.bytes;
  }
  return out;
}

}  // namespace

std::size_t length(std::string_view utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto d = decode(utf8, i);
    n += unitsOf(d.cp);
    i += d.bytes;
  }
  return n;
}

std::size_t toUtf8Offset(std::string_view utf8, std::size_t unit) {
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto d = decode(utf8, i);
    // For an emoji followed by "b", unit 1 falls inside the pair and returns byte 0; unit 2
    // returns byte 4.
    if (n + unitsOf(d.cp) > unit) return i;
    n += unitsOf(d.cp);
    i += d.bytes;
  }
  return utf8.size();
}

std::size_t toUtf16Offset(std::string_view utf8, std::size_t byteOffset) {
  std::size_t n = 0;
  // An offset inside a character counts that character whole, so byte 1 of "é" gives 1.
  for (std::size_t i = 0; i < utf8.size() && i < byteOffset;) {
    const auto d = decode(utf8, i);
    n += unitsOf(d.cp);
    i += d.bytes;
  }
  return n;
}

std::string replace(std::string_view text, TextRange range, std::string_view replacement) {
  const std::size_t from = toUtf8Offset(text, range.location);
  // The maximum keeps the end from falling before the start if location + length wraps round. In
  // "a😀b", {1, 2} covers bytes 1 to 5.
  const std::size_t to = std::max(from, toUtf8Offset(text, range.location + range.length));
  std::string out;
  out.reserve(text.size() + replacement.size());
  out.append(text.substr(0, from));
  out.append(replacement);
  out.append(text.substr(to));
  return out;
}

TextRange characterBefore(std::string_view utf8, std::size_t caret) {
  const auto text = toUtf16(utf8);
  const auto total = static_cast<std::int32_t>(text.units.size());
  const auto end = static_cast<std::int32_t>(std::min<std::size_t>(caret, text.units.size()));
  if (end <= 0) return {0, 0};
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", text.units.data(), total, &status);
  std::int32_t start = end - 1;
  if (U_SUCCESS(status) && it) {
    // For "e" plus a combining accent and caret 2, the boundary is 0 and both units are returned.
    const std::int32_t prev = ubrk_preceding(it, end);
    if (prev != UBRK_DONE) start = prev;
  } else if (end >= 2 && (text.units[end - 1] & 0xFC00) == 0xDC00 && (text.units[end - 2] & 0xFC00) == 0xD800) {
    start = end - 2;
  }
  if (it) ubrk_close(it);
  return {static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
}

std::size_t characterCount(std::string_view utf8) {
  const auto text = toUtf16(utf8);
  if (text.units.empty()) return 0;
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* it =
      ubrk_open(UBRK_CHARACTER, "", text.units.data(), static_cast<std::int32_t>(text.units.size()), &status);
  if (U_FAILURE(status) || !it) {
    if (it) ubrk_close(it);
    return text.units.size();
  }
  std::size_t n = 0;
  // Each boundary after the start closes one cluster, so the steps equal the count.
  for (std::int32_t p = ubrk_first(it); (p = ubrk_next(it)) != UBRK_DONE;) ++n;
  ubrk_close(it);
  return n;
}

}  // namespace kit::utf16
