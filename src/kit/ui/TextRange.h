#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

// A range of text in UTF-16 code units, as text delegates receive it (an emoji outside the basic
// plane counts 2, a Chinese character 1).
struct TextRange {
  std::size_t location = 0;
  std::size_t length = 0;
  std::size_t end() const { return location + length; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

namespace utf16 {

// Lengths and offsets of UTF-8 text counted in UTF-16 units. Malformed bytes count as one unit
// each, so any byte string gives a defined answer.
std::size_t length(std::string_view utf8);
// The byte offset where the `unit`-th UTF-16 unit begins (clamped to the text; an offset inside a
// surrogate pair moves to the start of its character).
std::size_t toUtf8Offset(std::string_view utf8, std::size_t unit);
std::size_t toUtf16Offset(std::string_view utf8, std::size_t byteOffset);
// `text` with `range` (clamped) replaced by `replacement`.
std::string replace(std::string_view text, TextRange range, std::string_view replacement);
// The user-perceived character (grapheme cluster) that ends at `caret`; empty at the start.
TextRange characterBefore(std::string_view utf8, std::size_t caret);
// Number of user-perceived characters.
std::size_t characterCount(std::string_view utf8);

}  // namespace utf16
}  // namespace kit
