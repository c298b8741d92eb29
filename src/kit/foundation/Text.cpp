/*
 * Turns UTF-8 text of any quality into code points, UTF-16 units and grapheme clusters, and
 * converts offsets and ranges between them. Lengths, offsets and trimming rest on one decoder that
 * walks the bytes and reports a bad sequence as U+FFFD; a mapping built on it gives ICU its UTF-16
 * input and carries ICU's positions back to bytes. The conversions walk the text afresh on each
 * call, so even a single lookup takes time linear in its length. The regex functions share a
 * locked cache of compiled patterns but build a matcher per call. URL escapes, an MD5 digest and
 * unbiased random numbers complete the set.
 */
#include "kit/foundation/Text.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <random>

#include <openssl/evp.h>
#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "kit/foundation/Log.h"

namespace kit::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// An invalid result carries U+FFFD as its code point, so callers that only count UTF-16 units or
// convert need not look at `valid`.
struct Decoded {
  char32_t codePoint;
  std::size_t length;  // bytes consumed, at least 1
  bool valid;
};

// Decodes the code point at `i` (i < text.size()). An ill-formed sequence is consumed as its
// maximal subpart: the lead byte plus the continuation bytes that could still have completed it.
Decoded decodeAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
  // C0 and C1 could only start overlong two-byte forms, so they end up in the last branch, along
  // with stray continuation bytes and F5 to FF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return {kReplacement, 1, false};
  }

  std::size_t k = i + 1;
  for (std::size_t n = 0; n < need; ++n, ++k) {
    if (k >= text.size()) return {kReplacement, k - i, false};
    const unsigned char c = byte(k);
    const unsigned char min = n == 0 ? lo : 0x80;
    const unsigned char max = n == 0 ? hi : 0xBF;
    // The offending byte is left unread, as it may start a character of its own: E2 82 41 gives
    // one bad sequence of length 2, then "A".
    if (c < min || c > max) return {kReplacement, k - i, false};
    cp = (cp << 6) | (c & 0x3F);
  }
  return {cp, need + 1, true};
}

std::size_t utf8Size(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }
std::size_t utf16Size(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

// Calls f(byteOffset, Decoded) for every code point.
template <typename F>
void forEachCodePoint(std::string_view text, F&& f) {
  // The loop ends because a decoded length is at least 1, even for a bad byte.
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decodeAt(text, i);
    f(i, d);
    i += d.length;
  }
}

// The UTF-16 form of a text together with the byte offset at which each unit's code point starts
// (one entry more than units, holding the byte length).
struct Mapped {
  std::u16string units;
  std::vector<std::size_t> byteAt;
};

// Example: "a" followed by U+1F600 gives three units and byteAt {0, 1, 1, 5}. Both halves of the
// pair point at byte 1, so a position between them maps back to the start of the character.
Mapped mapText(std::string_view text) {
  Mapped m;
  m.units.reserve(text.size());
  m.byteAt.reserve(text.size() + 1);
  forEachCodePoint(text, [&](std::size_t at, const Decoded& d) {
    if (d.codePoint >= 0x10000) {
      // 0xD7C0 is 0xD800 less 0x40, which folds in the subtraction of 0x10000: U+1F600 gives
      // 0xD7C0 + 0x7D = 0xD83D, then 0xDC00 | 0x200 = 0xDE00.
      m.units += static_cast<char16_t>(0xD7C0 + (d.codePoint >> 10));
      m.units += static_cast<char16_t>(0xDC00 | (d.codePoint & 0x3FF));
      m.byteAt.push_back(at);
      m.byteAt.push_back(at);
    } else {
      m.units += static_cast<char16_t>(d.codePoint);
      m.byteAt.push_back(at);
    }
  });
  m.byteAt.push_back(text.size());
  return m;
}

// Makes a read-only alias without copying: `units` must outlive the result and stay unchanged. The
// `false` says the buffer is not declared to be NUL-terminated.
icu::UnicodeString aliasOf(const std::u16string& units) {
  return icu::UnicodeString(false, units.data(), static_cast<int32_t>(units.size()));
}

// Cluster boundaries in UTF-16 units: 0, ..., length (just 0 for an empty text).
std::vector<std::size_t> graphemeBoundaries(const std::u16string& units) {
  std::vector<std::size_t> bounds{0};
  if (units.empty()) return bounds;
  // Making a break iterator loads rule data; each thread keeps one.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) it.reset();
    return it;
  }();
  if (!iterator) {
    // Without ICU's rule data every code point stands alone.
    for (std::size_t i = 1; i <= units.size(); ++i) {
      // Skips the position between the halves of a surrogate pair, so the pair stays one entry.
      if (i < units.size() && U16_IS_TRAIL(units[i]) && U16_IS_LEAD(units[i - 1])) continue;
      bounds.push_back(i);
    }
    return bounds;
  }
  const icu::UnicodeString alias = aliasOf(units);
  iterator->setText(alias);
  // The boundary at 0 is already in `bounds`; the last result before DONE is the length of the
  // text.
  for (int32_t b = iterator->next(); b != icu::BreakIterator::DONE; b = iterator->next()) {
    bounds.push_back(static_cast<std::size_t>(b));
  }
  // The iterator must not keep pointing at our buffer.
  static const icu::UnicodeString kEmpty;
  iterator->setText(kEmpty);
  return bounds;
}

// The index of the cluster that contains `offset` among `bounds` (offset < bounds.back()).
std::size_t clusterContaining(const std::vector<std::size_t>& bounds, std::size_t offset) {
  // upper_bound finds the first boundary past `offset`, and the one before it opens the cluster.
  // With bounds {0, 2, 3}, offset 1 gives cluster 0 and offset 2 gives cluster 1.
  auto it = std::upper_bound(bounds.begin(), bounds.end(), offset);
  return static_cast<std::size_t>(it - bounds.begin()) - 1;
}

// ---- Regex -------------------------------------------------------------------------------

// Roughly a few seconds of matching on a slow machine; see RegexMatcher::setTimeLimit.
constexpr int32_t kRegexTimeLimit = 2000;

// Looks the pattern up, or compiles and stores it, holding the lock throughout so that two threads
// cannot compile the same pattern at once. A null result means the pattern does not compile.
std::shared_ptr<const icu::RegexPattern> compiled(std::string_view pattern) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const icu::RegexPattern>, std::less<>> cache;
  std::lock_guard lock(mutex);
  if (auto it = cache.find(pattern); it != cache.end()) return it->second;

  UErrorCode status = U_ZERO_ERROR;
  UParseError where{};
  const std::u16string units = toUtf16(pattern);
  // The pattern text is copied here, not aliased, because `units` is gone when this function
  // returns while the compiled pattern stays in the cache.
  std::shared_ptr<const icu::RegexPattern> result(
      icu::RegexPattern::compile(icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())), 0, where,
                                 status));
  if (U_FAILURE(status)) {
    result.reset();
    Log::line("regex pattern does not compile (" + std::string(u_errorName(status)) + " at offset " +
              std::to_string(where.offset) + "): " + validUtf8(pattern));
  }
  // The app uses a handful of fixed patterns; a runaway caller must not grow this forever.
  if (cache.size() >= 256) cache.clear();
  // A failed pattern is stored as null too, so it is not compiled and logged again while its entry
  // lasts.
  cache.emplace(std::string(pattern), result);
  return result;
}

// The matcher refers to `alias`, which refers to `mapped.units`: the three never move.
struct Matcher {
  explicit Matcher(std::string_view text) : mapped(mapText(text)), alias(aliasOf(mapped.units)) {}
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  // The byte range of the current match, or nullopt when ICU reports a failure.
  std::optional<Range> matchBytes() {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t start = matcher->start(status);
    const int32_t end = matcher->end(status);
    if (U_FAILURE(status) || start < 0 || end < start) return std::nullopt;
    const std::size_t b0 = mapped.byteAt[static_cast<std::size_t>(start)];
    const std::size_t b1 = mapped.byteAt[static_cast<std::size_t>(end)];
    return Range{b0, b1 - b0};
  }

  // The declaration order matters: `alias` is built from `mapped.units`, and members are destroyed
  // in reverse, so the matcher goes before the text it reads.
  const Mapped mapped;
  const icu::UnicodeString alias;
  std::unique_ptr<icu::RegexMatcher> matcher;
};

// Maps the text only once the pattern is known to compile. The ICU matcher is attached after the
// object is on the heap, because it keeps a reference to `alias`, which must stay at its address.
std::unique_ptr<Matcher> matcherFor(std::string_view text, std::string_view pattern) {
  auto compiledPattern = compiled(pattern);
  if (!compiledPattern) return nullptr;
  auto m = std::make_unique<Matcher>(text);
  UErrorCode status = U_ZERO_ERROR;
  m->matcher.reset(compiledPattern->matcher(m->alias, status));
  if (U_FAILURE(status) || !m->matcher) return nullptr;
  m->matcher->setTimeLimit(kRegexTimeLimit, status);
  return m;
}

// Only these two limits are logged. An ordinary "not found" reaches here from regexFind with a
// success status and passes silently.
void logRegexFailure(UErrorCode status) {
  if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW) {
    Log::line(std::string("regex match abandoned: ") + u_errorName(status));
  }
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool fillRandom(void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on until the buffer is full. After another error the buffer may be partly written.
    const ssize_t got = getrandom(out, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

std::uint32_t random32() {
  std::uint32_t value = 0;
  if (fillRandom(&value, sizeof value)) return value;
  // Kernels without getrandom: the library's device-backed source.
  thread_local std::random_device device;
  return static_cast<std::uint32_t>(device());
}

}  // namespace

// ---- Encodings -----------------------------------------------------------------------------

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const Decoded d = decodeAt(text, i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

std::string validUtf8(std::string_view text) {
  if (isValidUtf8(text)) return std::string(text);
  std::string out;
  // Repaired text can grow, since the three bytes of U+FFFD may replace a single bad byte.
  out.reserve(text.size() + 8);
  forEachCodePoint(text, [&](std::size_t at, const Decoded& d) {
    if (d.valid) {
      out.append(text.substr(at, d.length));
    } else {
      appendUtf8(out, kReplacement);
    }
  });
  return out;
}

std::u16string toUtf16(std::string_view text) { return mapText(text).units; }

std::string fromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    char32_t cp = u;
    // A lead counts only when a trail follows; the pair is then one code point, and the extra
    // increment steps over the trail. A lone half falls to the next branch.
    if (U16_IS_LEAD(u) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
      cp = U16_GET_SUPPLEMENTARY(u, text[i + 1]);
      ++i;
    } else if (U16_IS_SURROGATE(u)) {
      cp = kReplacement;
    }
    appendUtf8(out, cp);
  }
  return out;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Example: U+20AC splits into the bit groups 2, 02 and 2C and gives E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t utf8Length(std::string_view text) {
  std::size_t n = 0;
  // A bad sequence counts as three bytes however long it was, so the result equals
  // validUtf8(text).size().
  forEachCodePoint(text, [&](std::size_t, const Decoded& d) { n += d.valid ? d.length : utf8Size(kReplacement); });
  return n;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t n = 0;
  forEachCodePoint(text, [&](std::size_t, const Decoded& d) { n += utf16Size(d.codePoint); });
  return n;
}

std::size_t codePointCount(std::string_view text) {
  std::size_t n = 0;
  forEachCodePoint(text, [&](std::size_t, const Decoded&) { ++n; });
  return n;
}

// ---- Grapheme clusters ---------------------------------------------------------------------

std::vector<Grapheme> graphemes(std::string_view text) {
  const Mapped m = mapText(text);
  const auto bounds = graphemeBoundaries(m.units);
  std::vector<Grapheme> out;
  out.reserve(bounds.size() - 1);
  // Neighbouring boundaries enclose one cluster. For "e", U+0301, "a" the bounds are {0, 2, 3},
  // which gives bytes {0, 3} and {3, 1} and units {0, 2} and {2, 1}.
  for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
    const std::size_t u0 = bounds[i], u1 = bounds[i + 1];
    const std::size_t b0 = m.byteAt[u0], b1 = m.byteAt[u1];
    out.push_back({{b0, b1 - b0}, {u0, u1 - u0}});
  }
  return out;
}

std::size_t graphemeCount(std::string_view text) {
  return graphemeBoundaries(mapText(text).units).size() - 1;
}

std::size_t utf16OffsetFromByteOffset(std::string_view text, std::size_t byteOffset) {
  if (byteOffset > text.size()) return npos;
  std::size_t units = 0;
  std::size_t result = npos;
  forEachCodePoint(text, [&](std::size_t at, const Decoded& d) {
    // The first code point that ends past `byteOffset` contains it: in "a", U+1F600, "b", byte 3
    // gives unit 1. Testing for npos keeps later code points from overwriting the answer.
    if (result == npos && byteOffset < at + d.length) result = units;
    units += utf16Size(d.codePoint);
  });
  // No code point ends past an offset equal to the byte length, so the total is the answer: byte 6
  // of that example gives 4.
  return result == npos ? units : result;
}

std::size_t byteOffsetFromUtf16Offset(std::string_view text, std::size_t utf16Offset) {
  std::size_t units = 0;
  std::size_t result = npos;
  forEachCodePoint(text, [&](std::size_t at, const Decoded& d) {
    const std::size_t next = units + utf16Size(d.codePoint);
    if (result == npos && utf16Offset < next) result = at;
    units = next;
  });
  if (result != npos) return result;
  return utf16Offset == units ? text.size() : npos;
}

std::size_t utf16OffsetFromGraphemeIndex(std::string_view text, std::size_t index) {
  const auto bounds = graphemeBoundaries(mapText(text).units);
  // An index equal to the cluster count is accepted and yields the text's length, as `bounds` has
  // one entry more than there are clusters.
  return index < bounds.size() ? bounds[index] : npos;
}

std::size_t byteOffsetFromGraphemeIndex(std::string_view text, std::size_t index) {
  const Mapped m = mapText(text);
  const auto bounds = graphemeBoundaries(m.units);
  return index < bounds.size() ? m.byteAt[bounds[index]] : npos;
}

std::size_t graphemeIndexFromUtf16Offset(std::string_view text, std::size_t utf16Offset) {
  const auto bounds = graphemeBoundaries(mapText(text).units);
  if (utf16Offset > bounds.back()) return npos;
  if (utf16Offset == bounds.back()) return bounds.size() - 1;
  return clusterContaining(bounds, utf16Offset);
}

std::size_t graphemeIndexFromByteOffset(std::string_view text, std::size_t byteOffset) {
  const std::size_t unit = utf16OffsetFromByteOffset(text, byteOffset);
  return unit == npos ? npos : graphemeIndexFromUtf16Offset(text, unit);
}

Range utf16RangeFromGraphemeRange(std::string_view text, Range graphemeRange) {
  const auto bounds = graphemeBoundaries(mapText(text).units);
  const std::size_t count = bounds.size() - 1;
  if (graphemeRange.location > count) return kNotFound;
  // Capping the length first keeps the addition from overflowing when the length is npos: with 3
  // clusters, {1, npos} gives min(3, 1 + 3) = 3.
  const std::size_t endIndex = std::min(count, graphemeRange.location + std::min(graphemeRange.length, count));
  const std::size_t start = bounds[graphemeRange.location];
  return {start, bounds[endIndex] - start};
}

Range byteRangeFromGraphemeRange(std::string_view text, Range graphemeRange) {
  const Mapped m = mapText(text);
  const auto bounds = graphemeBoundaries(m.units);
  const std::size_t count = bounds.size() - 1;
  if (graphemeRange.location > count) return kNotFound;
  const std::size_t endIndex = std::min(count, graphemeRange.location + std::min(graphemeRange.length, count));
  const std::size_t start = m.byteAt[bounds[graphemeRange.location]];
  return {start, m.byteAt[bounds[endIndex]] - start};
}

Range graphemeRangeFromUtf16Range(std::string_view text, Range utf16Range) {
  const auto bounds = graphemeBoundaries(mapText(text).units);
  const std::size_t total = bounds.back();
  if (utf16Range.location > total) return kNotFound;
  const std::size_t count = bounds.size() - 1;
  // The length is cut to what remains before it is added, so a huge length cannot wrap around.
  const std::size_t end = utf16Range.location + std::min(utf16Range.length, total - utf16Range.location);
  const std::size_t first = utf16Range.location == total ? count : clusterContaining(bounds, utf16Range.location);
  // The cluster that holds the last unit of the range, plus one; an empty range covers nothing.
  std::size_t last = first;
  // With bounds {0, 2, 3}, range {1, 1} stays in cluster 0 and gives {0, 1}, while {1, 2} reaches
  // unit 2 and gives {0, 2}.
  if (end > utf16Range.location) last = clusterContaining(bounds, end - 1) + 1;
  return {first, last - first};
}

Range graphemeRangeFromByteRange(std::string_view text, Range byteRange) {
  if (byteRange.location > text.size()) return kNotFound;
  const std::size_t end = byteRange.location + std::min(byteRange.length, text.size() - byteRange.location);
  const std::size_t u0 = utf16OffsetFromByteOffset(text, byteRange.location);
  // Round the end up to the end of the code point that holds the range's last byte.
  std::size_t u1 = u0;
  if (end > byteRange.location) {
    // Example: in "a", U+1F600, byte range {0, 2} ends inside the second character. Its last byte,
    // 1, lies at unit 1, and the character there spans 2 units, so u1 becomes 3 and both graphemes
    // are covered.
    const std::size_t lastUnit = utf16OffsetFromByteOffset(text, end - 1);
    const std::size_t lastByte = byteOffsetFromUtf16Offset(text, lastUnit);
    u1 = lastUnit + utf16Size(decodeAt(text, lastByte).codePoint);
  }
  return graphemeRangeFromUtf16Range(text, {u0, u1 - u0});
}

std::string substringByGraphemes(std::string_view text, Range graphemeRange) {
  const Range bytes = byteRangeFromGraphemeRange(text, graphemeRange);
  // This test must come before substr, which throws for a position past the end, as npos would be.
  if (bytes == kNotFound) return {};
  return std::string(text.substr(bytes.location, bytes.length));
}

// ---- Character classes and trimming --------------------------------------------------------

bool isWhitespace(char32_t c) {
  // Unicode classes tab as a control character, not a space separator, so it needs its own test.
  return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isNewline(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhitespaceOrNewline(char32_t c) { return isWhitespace(c) || isNewline(c); }

bool isDecimalDigit(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

std::string trimIf(std::string_view text, const std::function<bool(char32_t)>& drop) {
  // These starting values make a text with nothing to keep end up with begin >= end.
  std::size_t begin = text.size();
  std::size_t end = 0;
  forEachCodePoint(text, [&](std::size_t at, const Decoded& d) {
    // `drop` is asked about inner code points too, but skipping those does not move the outermost
    // kept positions: " a b " ends with begin 1 and end 4, so the inner space stays.
    if (d.valid && drop(d.codePoint)) return;
    begin = std::min(begin, at);
    end = at + d.length;
  });
  if (begin >= end) return {};
  return std::string(text.substr(begin, end - begin));
}

std::string trim(std::string_view text) { return trimIf(text, isWhitespaceOrNewline); }

// ---- Regular expressions -------------------------------------------------------------------

bool regexMatches(std::string_view text, std::string_view pattern) {
  auto m = matcherFor(text, pattern);
  if (!m) return false;
  UErrorCode status = U_ZERO_ERROR;
  const bool matched = m->matcher->matches(status);
  if (U_FAILURE(status)) {
    logRegexFailure(status);
    return false;
  }
  return matched;
}

std::optional<Range> regexFind(std::string_view text, std::string_view pattern) {
  auto m = matcherFor(text, pattern);
  if (!m) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  if (!m->matcher->find(0, status) || U_FAILURE(status)) {
    logRegexFailure(status);
    return std::nullopt;
  }
  return m->matchBytes();
}

std::string regexReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement) {
  auto m = matcherFor(text, pattern);
  if (!m) return std::string(text);
  std::string out;
  std::size_t copied = 0;  // bytes of `text` already handled
  UErrorCode status = U_ZERO_ERROR;
  // Example: "a1b22" with \d+ and "#" matches bytes {1, 1} and {3, 2}; `copied` goes 0, 2, 5 and
  // the result is "a#b#".
  while (m->matcher->find(status) && U_SUCCESS(status)) {
    const auto match = m->matchBytes();
    if (!match) return std::string(text);
    // Copied from the original bytes, not from the UTF-16 form, so ill-formed bytes between
    // matches stay as they were.
    out.append(text.substr(copied, match->location - copied));
    out.append(replacement);
    copied = match->end();
  }
  if (U_FAILURE(status)) {
    // A match that could not finish leaves the text as it was, not half replaced.
    logRegexFailure(status);
    return std::string(text);
  }
  out.append(text.substr(copied));
  return out;
}

// ---- URL escapes ---------------------------------------------------------------------------

std::string urlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string bytes = validUtf8(text);
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const char ch : bytes) {
    // Must be unsigned: a negative char would shift to a negative index into kHex.
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string urlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must be present, so a final "%4" stays as it is. Decoded bytes are not scanned
    // again: "%2541" gives "%41", not "A".
    if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  // Repair waits until everything is decoded, since one character may be spread over several
  // escapes, as in "%C3%A9".
  return validUtf8(out);
}

// ---- Digests and random texts --------------------------------------------------------------

std::string md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // On failure the caller gets an empty string, never a digest of another length.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1 || size != 16) {
    Log::line("MD5 digest unavailable");
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (unsigned int i = 0; i < size; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0F];
  }
  return out;
}

std::uint32_t randomBelow(std::uint32_t bound) {
  if (bound <= 1) return 0;
  // Draws below the largest multiple of `bound` are uniform modulo `bound`; the rest are redrawn.
  const std::uint32_t reject = static_cast<std::uint32_t>(-bound) % bound;  // 2^32 mod bound
  for (;;) {
    const std::uint32_t r = random32();
    if (r >= reject) return r % bound;
  }
}

std::string randomText(std::size_t length, std::string_view alphabet) {
  std::string out;
  // Without this return, randomBelow(0) would give 0 and index into an empty alphabet.
  if (alphabet.empty()) return out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    out += alphabet[randomBelow(static_cast<std::uint32_t>(alphabet.size()))];
  }
  return out;
}

}  // namespace kit::text
