/*
 * Pins down how ReplyProcessor turns a raw reply body into a value. Cleaning drops line breaks,
 * tabs and vertical bars, or gives nothing at all when the UTF-8 is malformed. Processing yields a
 * value where the cleaned text is one complete JSON object or array, and null for the other bodies
 * tried here; parsing also refuses nesting beyond a fixed limit. The table rows use EXPECT and
 * print their name, so one bad row does not hide the rest.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/ReplyProcessor.h"

using kit::Value;

TEST(ReplyProcessorTest, CleanRemovesBreaksBarsAndTabsAndRefusesBrokenUtf8) {
  const struct {
    const char* name;
    // Bodies with a zero byte pass an explicit length, since a string built from a bare literal
    // would end at the NUL. Literals are split where a digit follows a hex escape, as the digit
    // would otherwise be read as part of it.
    std::string body;
    std::optional<std::string> cleaned;
  } cases[] = {
      {"plain", "{\"a\":1}", "{\"a\":1}"},
      {"empty", "", ""},
      {"CR LF tab bar VT FF", "a\r\nb\tc|d\ve\ff", "abcdef"},
      {"long ASCII runs around a bar", std::string(20, 'x') + "|" + std::string(20, 'y'),
       std::string(20, 'x') + std::string(20, 'y')},
      {"every separator in one word", "\t\n\v\f\r|\t\n", ""},
      {"bytes just outside the dropped range", "\x08\x0e{}~}", "\x08\x0e{}~}"},
      {"NEL, LS and PS", "1\xc2\x85" "2\xe2\x80\xa8" "3\xe2\x80\xa9" "4", "1234"},
      {"similar characters stay", "\xc2\xa9\xe2\x80\xa7\xe2\x80\xaa", "\xc2\xa9\xe2\x80\xa7\xe2\x80\xaa"},
      {"CJK and emoji", "电影🎬", "电影🎬"},
      {"zero byte kept", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"lone continuation byte", "ab\x80", std::nullopt},
      {"cut sequence at the end", "ab\xe7\x94", std::nullopt},
      {"break inside a sequence", "\xe2\n\x80\xa8", std::nullopt},
      {"overlong slash", "\xc0\xaf", std::nullopt},
      {"overlong three bytes", "\xe0\x80\xaf", std::nullopt},
      {"surrogate", "\xed\xa0\x80", std::nullopt},
      {"past U+10FFFF", "\xf4\x90\x80\x80", std::nullopt},
      {"F5 lead", "\xf5\x80\x80\x80", std::nullopt},
      {"high byte inside an ASCII word", "abcdefg\xffhijklmnop", std::nullopt},
  };
  // The row with a break inside a sequence shows that validation has to see the original bytes:
  // dropping the newline first would join E2 80 A8 into a line separator and accept the body.
  for (const auto& c : cases) EXPECT_EQ(ReplyProcessor::clean(c.body), c.cleaned) << c.name;
}

TEST(ReplyProcessorTest, ProcessParsesWhatCleanLeavesAndGivesNullOtherwise) {
  const struct {
    const char* name;
    std::string body;
    Value processed;
  } cases[] = {
      {"envelope", "{\"code\":\"0\",\"allRecord\":[1,2]}", {{"code", "0"}, {"allRecord", {1, 2}}}},
      {"raw break inside a text", "{\"t\":\"a\nb\"}", {{"t", "ab"}}},
      {"array", "[{\"id\":1}]", Value::array({{{"id", 1}}})},
      {"byte order mark", "\xef\xbb\xbf{\"code\":0}", {{"code", 0}}},
      {"not JSON", "<html>{\"code\":", nullptr},
      {"empty", "", nullptr},
      {"broken UTF-8 in a text", "{\"t\":\"\xc3\x28\"}", nullptr},
      {"trailing garbage", "{} x", nullptr},
      // A NUL byte is no end of the text: what comes before it is not the reply.
      {"NUL then garbage", std::string("{\"a\":1}\0garbage", 15), nullptr},
      {"NUL at the end", std::string("{\"a\":1}\0", 8), nullptr},
      {"NUL inside a text", std::string("{\"a\":\"x\0y\"}", 11), nullptr},
      // A reply whose top level is no container is no reply: the screens take their no-data path.
      {"number", "123", nullptr},
      {"negative fraction", " -1.5 ", nullptr},
      {"text", "\"abc\"", nullptr},
      {"empty text", "\"\"", nullptr},
      {"true", "true", nullptr},
      {"false", "false", nullptr},
      {"null", "null", nullptr},
      {"empty containers are replies", "[] ", Value::array()},
      {"empty object", "{}", Value::object()},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplyProcessor::process(c.body), c.processed) << c.name;
}

TEST(ReplyProcessorTest, DeepNestingIsRefusedAtTheLimit) {
  // nested(3) gives [[[]]], so depth counts the brackets open at once.
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_FALSE(ReplyProcessor::parse(nested(ReplyProcessor::kMaxDepth)).is_null());
  EXPECT_TRUE(ReplyProcessor::parse(nested(ReplyProcessor::kMaxDepth + 1)).is_null());
  EXPECT_TRUE(ReplyProcessor::process(nested(200000)).is_null());

  std::string objects;
  // Runs kMaxDepth + 1 times, one object too many, so the limit is shown to hold for objects as
  // well as arrays.
  for (std::size_t i = 0; i <= ReplyProcessor::kMaxDepth; ++i) objects += "{\"a\":";
  objects += "1" + std::string(ReplyProcessor::kMaxDepth + 1, '}');
  EXPECT_TRUE(ReplyProcessor::parse(objects).is_null());

  Value deep = Value::array();
  // The empty array is level 1 and each of the 20 wraps adds one, giving 21: a limit of 21 passes
  // and 20 does not. A plain text adds no level, so it stays within 0.
  for (int i = 0; i < 20; ++i) deep = Value::array({deep});
  EXPECT_FALSE(ReplyProcessor::nestsDeeperThan(deep, 21));
  EXPECT_TRUE(ReplyProcessor::nestsDeeperThan(deep, 20));
  EXPECT_FALSE(ReplyProcessor::nestsDeeperThan(Value("x"), 0));
}
