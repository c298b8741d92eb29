#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text helpers. Texts are UTF-8 in std::string. Every function accepts any bytes: a byte sequence
// that is not well-formed UTF-8 reads as one U+FFFD per maximal ill-formed subsequence (the
// Unicode "best practice", as ICU converters do it), so such a sequence counts as one code point,
// one UTF-16 unit and one grapheme of its own, and offsets still refer to the bytes given.
namespace kit::text {

inline constexpr std::size_t npos = static_cast<std::size_t>(-1);

// A half-open span of offsets: [location, location + length).
struct Range {
  std::size_t location = 0;
  std::size_t length = 0;

  std::size_t end() const { return location + length; }
  bool operator==(const Range&) const = default;
};

inline constexpr Range kNotFound{npos, 0};

// ---- Encodings -----------------------------------------------------------------------------

bool isValidUtf8(std::string_view text);
// The text with each ill-formed byte sequence replaced by U+FFFD; valid text comes back unchanged.
std::string validUtf8(std::string_view text);

std::u16string toUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string fromUtf16(std::u16string_view text);
// Appends the UTF-8 form of one code point; a surrogate or a value past U+10FFFF appends U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);

// Lengths of the text as valid UTF-8 (bad sequences count as the three bytes of U+FFFD), as UTF-16
// units, and in code points.
std::size_t utf8Length(std::string_view text);
std::size_t utf16Length(std::string_view text);
std::size_t codePointCount(std::string_view text);

// ---- Grapheme clusters ---------------------------------------------------------------------
// User-perceived characters as ICU's extended grapheme cluster rules define them (combining
// marks, Hangul syllables, emoji sequences and regional-indicator pairs stay together).

struct Grapheme {
  Range bytes;  // in the given text
  Range utf16;  // in the text's UTF-16 form
};

std::vector<Grapheme> graphemes(std::string_view text);
std::size_t graphemeCount(std::string_view text);

// Offset conversions. An offset equal to the text's length maps to the other length; an offset
// beyond it maps to npos. An offset that falls inside a code point (or, for grapheme indexes,
// inside a cluster) maps to where that code point (cluster) begins.
std::size_t utf16OffsetFromByteOffset(std::string_view text, std::size_t byteOffset);
std::size_t byteOffsetFromUtf16Offset(std::string_view text, std::size_t utf16Offset);
std::size_t utf16OffsetFromGraphemeIndex(std::string_view text, std::size_t index);
std::size_t byteOffsetFromGraphemeIndex(std::string_view text, std::size_t index);
std::size_t graphemeIndexFromUtf16Offset(std::string_view text, std::size_t utf16Offset);
std::size_t graphemeIndexFromByteOffset(std::string_view text, std::size_t byteOffset);

// Range conversions. A range that starts beyond the end gives kNotFound; one that starts inside
// but runs past the end is cut at the end. A UTF-16 or byte range maps to the smallest grapheme
// range that covers it.
Range utf16RangeFromGraphemeRange(std::string_view text, Range graphemeRange);
Range byteRangeFromGraphemeRange(std::string_view text, Range graphemeRange);
Range graphemeRangeFromUtf16Range(std::string_view text, Range utf16Range);
Range graphemeRangeFromByteRange(std::string_view text, Range byteRange);
// The graphemes in `graphemeRange` (cut as above; empty when it starts beyond the end).
std::string substringByGraphemes(std::string_view text, Range graphemeRange);

// ---- Character classes and trimming --------------------------------------------------------

// Space separators (Zs) and tab.
bool isWhitespace(char32_t c);
// U+000A-U+000D, U+0085, and the line and paragraph separators (Zl, Zp).
bool isNewline(char32_t c);
bool isWhitespaceOrNewline(char32_t c);
// Any Unicode decimal digit (Nd): "0"-"9", "٣", "３", ...
bool isDecimalDigit(char32_t c);

// The text without leading and trailing whitespace and newlines. Ill-formed bytes are never
// trimmed and are kept as they are.
std::string trim(std::string_view text);
// The text without the leading and trailing code points for which `drop` holds.
std::string trimIf(std::string_view text, const std::function<bool(char32_t)>& drop);

// ---- Regular expressions (ICU syntax: \d is any Unicode decimal digit) ---------------------
// A pattern that does not compile matches nothing (logged once). Matching gives up, as no match,
// after a bounded amount of work, so a pathological pattern cannot hang the caller.

// True when the whole text matches.
bool regexMatches(std::string_view text, std::string_view pattern);
// The byte range of the first match, or nullopt.
std::optional<Range> regexFind(std::string_view text, std::string_view pattern);
// Every match, left to right, replaced by `replacement` taken literally (no "$1" references).
std::string regexReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);

// ---- URL escapes ---------------------------------------------------------------------------

// Percent-escapes (uppercase hex) every byte of the text's UTF-8 form except the unreserved
// characters A-Z a-z 0-9 - . _ ~. Ill-formed bytes are escaped as U+FFFD.
std::string urlEncode(std::string_view text);
// Replaces each "%XY" escape by its byte; a "%" not followed by two hex digits and "+" stay as
// they are. Escapes that decode to ill-formed UTF-8 give U+FFFD.
std::string urlDecode(std::string_view text);

// ---- Digests and random texts --------------------------------------------------------------

// MD5 of the bytes as 32 lowercase hexadecimal digits.
std::string md5Hex(std::string_view bytes);

// Uniform in [0, bound) from the system's random source, without modulo bias; 0 when bound is 0.
std::uint32_t randomBelow(std::uint32_t bound);
// `length` characters, each drawn uniformly from `alphabet` (single-byte characters).
std::string randomText(std::size_t length, std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz");

}  // namespace kit::text
