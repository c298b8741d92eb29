#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/Log.h"
#include "kit/foundation/Text.h"

using namespace kit::text;

namespace {

// "e" + combining acute, a family emoji (four people joined by ZWJ), the Japanese flag, a CJK
// ideograph and a supplementary ideograph: five graphemes of very different sizes.
const std::string kE = "e\xCC\x81";                                      // 3 bytes, 2 units
const std::string kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
                            "\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6";  // 25 bytes, 11 units
const std::string kJapan = "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5";           // 8 bytes, 4 units
const std::string kHan = "\xE4\xB8\xAD";                                 // 中: 3 bytes, 1 unit
const std::string kSupp = "\xF0\xA0\x80\x8B";                            // 𠀋: 4 bytes, 2 units
const std::string kMixed = kE + kFamily + kJapan + kHan + kSupp;

}  // namespace

TEST(TextEncoding, IllFormedBytesBecomeOneReplacementPerMaximalSubpart) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {kMixed, kMixed},
      {"a\xFF" "b", "a" + fffd + "b"},
      {"\xC0\xAF", fffd + fffd},                    // overlong form: two bad bytes
      {"\xE4\xB8", fffd},                            // truncated at the end: one subpart
      {"\xE4\xB8" "x", fffd + "x"},
      {"\xED\xA0\x80", fffd + fffd + fffd},           // encoded surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\xF0\x9F\x98", fffd},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validUtf8(c.input), c.expected) << c.input;
    EXPECT_EQ(isValidUtf8(c.input), c.input == c.expected) << c.input;
    EXPECT_TRUE(isValidUtf8(validUtf8(c.input)));
    EXPECT_EQ(utf8Length(c.input), c.expected.size());
  }
}

TEST(TextEncoding, LengthsInEachUnit) {
  EXPECT_EQ(utf16Length(""), 0u);
  EXPECT_EQ(utf16Length(kMixed), 2u + 11u + 4u + 1u + 2u);
  EXPECT_EQ(codePointCount(kMixed), 2u + 7u + 2u + 1u + 1u);
  EXPECT_EQ(utf16Length("a\xFF\xFE"), 3u);
  EXPECT_EQ(fromUtf16(toUtf16(kMixed)), kMixed);
  EXPECT_EQ(fromUtf16(u"a\xD800z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(fromUtf16(u"\xDC00"), "\xEF\xBF\xBD");
}

TEST(TextGraphemes, ClustersKeepCombinedSequencesTogether) {
  const auto clusters = graphemes(kMixed);
  ASSERT_EQ(clusters.size(), 5u);
  const std::array<Range, 5> bytes = {Range{0, 3}, {3, 25}, {28, 8}, {36, 3}, {39, 4}};
  const std::array<Range, 5> units = {Range{0, 2}, {2, 11}, {13, 4}, {17, 1}, {18, 2}};
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    EXPECT_EQ(clusters[i].bytes, bytes[i]) << i;
    EXPECT_EQ(clusters[i].utf16, units[i]) << i;
  }
  EXPECT_EQ(graphemeCount(kMixed), 5u);
  EXPECT_EQ(graphemeCount(""), 0u);
  EXPECT_TRUE(graphemes("").empty());
  // A stray byte is a character of its own, between its neighbours.
  EXPECT_EQ(graphemeCount("a\xFF" "b"), 3u);
}

TEST(TextGraphemes, OffsetConversions) {
  // Grapheme index -> start offsets, including the end and beyond it.
  const std::vector<std::array<std::size_t, 3>> starts = {
      {0, 0, 0}, {1, 2, 3}, {2, 13, 28}, {3, 17, 36}, {4, 18, 39}, {5, 20, 43}, {6, npos, npos}};
  for (const auto& [index, unit, byte] : starts) {
    EXPECT_EQ(utf16OffsetFromGraphemeIndex(kMixed, index), unit) << index;
    EXPECT_EQ(byteOffsetFromGraphemeIndex(kMixed, index), byte) << index;
  }
  // Offsets inside a cluster belong to it; the end maps to the count.
  EXPECT_EQ(graphemeIndexFromUtf16Offset(kMixed, 1), 0u);
  EXPECT_EQ(graphemeIndexFromUtf16Offset(kMixed, 12), 1u);
  EXPECT_EQ(graphemeIndexFromUtf16Offset(kMixed, 19), 4u);
  EXPECT_EQ(graphemeIndexFromUtf16Offset(kMixed, 20), 5u);
  EXPECT_EQ(graphemeIndexFromUtf16Offset(kMixed, 21), npos);
  EXPECT_EQ(graphemeIndexFromByteOffset(kMixed, 30), 2u);
  EXPECT_EQ(graphemeIndexFromByteOffset(kMixed, 43), 5u);
  EXPECT_EQ(graphemeIndexFromByteOffset(kMixed, 44), npos);

  // Byte <-> UTF-16, with offsets inside a code point rounding down to its start.
  EXPECT_EQ(utf16OffsetFromByteOffset(kMixed, 3), 2u);
  EXPECT_EQ(utf16OffsetFromByteOffset(kMixed, 41), 18u);  // inside the supplementary ideograph
  EXPECT_EQ(utf16OffsetFromByteOffset(kMixed, 43), 20u);
  EXPECT_EQ(utf16OffsetFromByteOffset(kMixed, 44), npos);
  EXPECT_EQ(byteOffsetFromUtf16Offset(kMixed, 19), 39u);  // the second half of a surrogate pair
  EXPECT_EQ(byteOffsetFromUtf16Offset(kMixed, 20), 43u);
  EXPECT_EQ(byteOffsetFromUtf16Offset(kMixed, 21), npos);
  EXPECT_EQ(byteOffsetFromUtf16Offset("", 0), 0u);
}

TEST(TextGraphemes, RangeConversions) {
  EXPECT_EQ(utf16RangeFromGraphemeRange(kMixed, {1, 2}), (Range{2, 15}));
  EXPECT_EQ(byteRangeFromGraphemeRange(kMixed, {1, 2}), (Range{3, 33}));
  EXPECT_EQ(utf16RangeFromGraphemeRange(kMixed, {5, 0}), (Range{20, 0}));
  EXPECT_EQ(utf16RangeFromGraphemeRange(kMixed, {6, 0}), kNotFound);
  EXPECT_EQ(utf16RangeFromGraphemeRange(kMixed, {3, npos}), (Range{17, 3}));  // cut at the end
  EXPECT_EQ(substringByGraphemes(kMixed, {2, 2}), kJapan + kHan);
  EXPECT_EQ(substringByGraphemes(kMixed, {9, 1}), "");

  // A range in code units widens to the clusters it touches.
  EXPECT_EQ(graphemeRangeFromUtf16Range(kMixed, {1, 2}), (Range{0, 2}));
  EXPECT_EQ(graphemeRangeFromUtf16Range(kMixed, {13, 4}), (Range{2, 1}));
  EXPECT_EQ(graphemeRangeFromUtf16Range(kMixed, {14, 0}), (Range{2, 0}));
  EXPECT_EQ(graphemeRangeFromUtf16Range(kMixed, {20, 5}), (Range{5, 0}));
  EXPECT_EQ(graphemeRangeFromUtf16Range(kMixed, {21, 0}), kNotFound);
  EXPECT_EQ(graphemeRangeFromByteRange(kMixed, {4, 1}), (Range{1, 1}));
  EXPECT_EQ(graphemeRangeFromByteRange(kMixed, {37, 3}), (Range{3, 2}));
}

TEST(TextTrim, RemovesUnicodeWhitespaceAndNewlinesOnly) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {" \t\n\r ", ""},
      {"  a b  ", "a b"},
      {"\xE3\x80\x80" "中文\xC2\xA0", "中文"},          // ideographic space, no-break space
      {"\xE2\x80\xA8x\xC2\x85", "x"},                   // line separator, NEL
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},               // zero-width space is a format character
      {" \xFF ", "\xFF"},                               // a bad byte is kept, not trimmed
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.input), c.expected) << c.input;
  EXPECT_EQ(trimIf("12.50", isDecimalDigit), ".");
  EXPECT_EQ(trimIf("\xD9\xA3" "x\xEF\xBC\x93", isDecimalDigit), "x");  // Arabic-Indic and full-width digits
}

TEST(TextRegex, WholeStringMatchWithIcuSemantics) {
  EXPECT_TRUE(regexMatches("12345", "\\d+"));
  EXPECT_FALSE(regexMatches("12345a", "\\d+"));   // anchored at both ends
  EXPECT_FALSE(regexMatches("a12345", "\\d+"));
  EXPECT_TRUE(regexMatches("\xD9\xA3\xEF\xBC\x93", "\\d{2}"));  // any Unicode decimal digit
  EXPECT_TRUE(regexMatches("中文", "\\p{Han}{2}"));
  EXPECT_TRUE(regexMatches("", ""));
  // A bad byte is one character, U+FFFD.
  EXPECT_TRUE(regexMatches("a\xFF", "a\\x{FFFD}"));
  EXPECT_FALSE(regexMatches("a\xC0\xAF", "a."));
}

TEST(TextRegex, BrokenPatternMatchesNothingAndIsLogged) {
  kit::LogCapture log;
  EXPECT_FALSE(regexMatches("abc", "(abc"));
  EXPECT_EQ(regexFind("abc", "[a"), std::nullopt);
  EXPECT_EQ(regexReplaceAll("abc", "(", "x"), "abc");
  EXPECT_TRUE(log.contains("regex pattern does not compile"));
}

TEST(TextRegex, FindAndReplaceReportByteRanges) {
  EXPECT_EQ(regexFind("中文<b>x", "<[^>]+>"), (Range{6, 3}));
  EXPECT_EQ(regexFind("abc", "d"), std::nullopt);
  EXPECT_EQ(regexReplaceAll("<p>中\xFF文</p>", "<[^>]+>", ""), "中\xFF文");
  EXPECT_EQ(regexReplaceAll("a1b22c", "\\d+", "$1"), "a$1b$1c");  // literal replacement
}

TEST(TextRegex, PathologicalPatternGivesUpInsteadOfHanging) {
  kit::LogCapture log;
  const std::string text(40, 'a');
  EXPECT_FALSE(regexMatches(text + "!", "(a+)+$"));
  EXPECT_TRUE(log.contains("regex match abandoned"));
}

TEST(TextUrl, EncodeEscapesEverythingButUnreserved) {
  EXPECT_EQ(urlEncode("aZ09-._~"), "aZ09-._~");
  EXPECT_EQ(urlEncode("!*'();:@&=+$,/?%#[] "), "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20");
  EXPECT_EQ(urlEncode("中"), "%E4%B8%AD");
  EXPECT_EQ(urlEncode("a\xFF"), "a%EF%BF%BD");
  EXPECT_EQ(urlDecode(urlEncode(kMixed)), kMixed);
}

TEST(TextUrl, DecodeLeavesPlusAndMalformedEscapes) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a+b", "a+b"},
      {"%E4%b8%ad", "中"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%zz%41", "%zzA"},
      {"%FF", "\xEF\xBF\xBD"},  // not UTF-8 once decoded
      {"%00x", std::string("\0x", 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(urlDecode(c.input), c.expected) << c.input;
}

TEST(TextDigest, Md5MatchesKnownVectors) {
  EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(md5Hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_NE(md5Hex(std::string("a\0b", 3)), md5Hex("a"));
}

TEST(TextRandom, DrawsStayInRangeAndCoverIt) {
  EXPECT_EQ(randomBelow(0), 0u);
  EXPECT_EQ(randomBelow(1), 0u);
  std::set<char> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string s = randomText(32);
    ASSERT_EQ(s.size(), 32u);
    for (char c : s) {
      ASSERT_GE(c, 'a');
      ASSERT_LE(c, 'z');
      seen.insert(c);
    }
  }
  EXPECT_EQ(seen.size(), 26u);  // 6400 draws miss a letter with probability < 1e-100
  EXPECT_EQ(randomText(5, ""), "");
  EXPECT_EQ(randomText(4, "x"), "xxxx");
}

TEST(TextRandom, ThreeValuedDrawIsNotBiased) {
  // With modulo bias from a byte-sized source the first value would come up ~1/3 more often than
  // the last; with 30000 draws each count is 10000 +- ~300 (3 sigma).
  std::array<int, 3> counts{};
  for (int i = 0; i < 30000; ++i) ++counts[randomBelow(3)];
  for (int c : counts) EXPECT_NEAR(c, 10000, 600);
}

TEST(TextConcurrency, GraphemesAndRegexFromManyThreads) {
  std::vector<std::thread> threads;
  std::array<bool, 4> ok{};
  for (std::size_t t = 0; t < ok.size(); ++t) {
    threads.emplace_back([&, t] {
      bool good = true;
      for (int i = 0; i < 200; ++i) {
        good = good && graphemeCount(kMixed) == 5 && regexMatches("12-34", "\\d+-\\d+");
      }
      ok[t] = good;
    });
  }
  for (auto& th : threads) th.join();
  for (bool b : ok) EXPECT_TRUE(b);
}
