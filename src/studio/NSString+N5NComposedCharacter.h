#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "kit/ui/TextRange.h"

// Counting, addressing and editing UTF-8 text in composed characters (what a reader sees as one
// character) for the vertical text view, whose caret must never land inside a surrogate pair, a
// combined sequence or a flag. Composed indexes count characters; the decomposed indexes they map
// to are UTF-16 units.
//
// A flag is two regional indicator letters; the pair is one character only for CN, DE, ES, FR,
// GB, IT, JP, KR, RU and US, otherwise each letter is a character of its own ("X U S" is X, then
// the US flag).
namespace N5NComposedCharacter {

// "Not found": the largest signed 64-bit value.
inline constexpr std::size_t kNotFound = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());

std::size_t composedLength(std::string_view text);
// 0 for 0; the UTF-16 length for the composed length; kNotFound beyond it; otherwise where
// character `index` begins.
std::size_t decomposedIndexFromComposedIndex(std::string_view text, std::size_t index);
// (kNotFound, 0) when the range starts beyond the end. A range that runs past the end is cut at
// the end, so edits never run off the text.
kit::TextRange decomposedRangeFromComposedRange(std::string_view text, kit::TextRange range);
std::string substringInComposedRange(std::string_view text, kit::TextRange range);

// The edits do nothing when the range or index lies beyond the end.
void replaceCharactersInComposedRange(std::string& text, kit::TextRange range, std::string_view replacement);
void insertStringAtComposedIndex(std::string& text, std::string_view insertion, std::size_t index);
void deleteCharactersInComposedRange(std::string& text, kit::TextRange range);

}  // namespace N5NComposedCharacter
