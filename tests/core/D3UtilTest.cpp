/*
 * Pins down three groups of helpers: what counts as an empty value, how login and network state
 * are read from the user defaults, and how the line breaks of a reply are joined into bars. Most
 * checks are tables whose rows carry a name that is printed on failure. The login and network case
 * depends on the store being emptied before it, since it first expects every answer to be false.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/D3Util.h"
#include "kit/foundation/UserDefaults.h"

using kit::Value;

namespace {

// Starts from an empty standard store, also when the cases share one process.
class D3UtilTest : public ::testing::Test {
 protected:
  // Clears at the start only: what a case writes stays in the store until the next case of this
  // fixture begins.
  void SetUp() override {
    auto& defaults = kit::UserDefaults::standard();
    defaults.removeAllObjects();
  }
};

}  // namespace

TEST_F(D3UtilTest, IsEmptyStringTreatsAbsentNullEmptyAndNullTextAsEmpty) {
  // Only null, the empty text and the exact text "(null)" are empty. Zero, false, a blank,
  // "<null>" and empty containers all count as values, so callers cannot use this as a general
  // test for falsehood.
  const struct {
    const char* name;
    Value value;
    bool empty;
  } cases[] = {
      {"null value", Value(), true},
      {"empty text", Value(""), true},
      {"the text (null)", Value("(null)"), true},
      {"one blank", Value(" "), false},
      {"the number 0", Value(0), false},
      {"the text 0", Value("0"), false},
      {"the double 0", Value(0.0), false},
      {"false", Value(false), false},
      {"the text <null>", Value("<null>"), false},
      {"empty array", Value::array(), false},
      {"empty dictionary", Value::object(), false},
      {"empty data", kit::dataValue({}), false},
      {"a word", Value("abc"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(D3Util::isEmptyString(c.value), c.empty) << c.name;
    // The same value passed by pointer must give the same answer, since lookups may hand back a
    // pointer.
    EXPECT_EQ(D3Util::isEmptyString(&c.value), c.empty) << c.name;
  }
  EXPECT_TRUE(D3Util::isEmptyString(nullptr));

  // Dictionary lookups: a missing key and a null entry are both empty.
  const Value reply = {{"url", ""}, {"showpic", nullptr}, {"id", 0}};
  EXPECT_TRUE(D3Util::isEmptyString(kit::valueForKey(reply, "url")));
  EXPECT_TRUE(D3Util::isEmptyString(kit::valueForKey(reply, "showpic")));
  EXPECT_TRUE(D3Util::isEmptyString(kit::findValue(reply, "absent")));
  // An id of 0 is present and therefore not empty, unlike the missing key above.
  EXPECT_FALSE(D3Util::isEmptyString(kit::findValue(reply, "id")));

  // Texts of the profile record.
  EXPECT_TRUE(D3Util::isEmptyString(std::optional<std::string>()));
  EXPECT_TRUE(D3Util::isEmptyString(std::string("(null)")));
  EXPECT_TRUE(D3Util::isEmptyString(""));
  EXPECT_FALSE(D3Util::isEmptyString(" "));
}

TEST_F(D3UtilTest, LoginAndNetworkTestsReadTheUserDefaults) {
  auto& defaults = kit::UserDefaults::standard();
  EXPECT_FALSE(D3Util::isLogin());
  EXPECT_FALSE(D3Util::isConnectNetwork());
  EXPECT_FALSE(D3Util::isConnectWifi());

  // Any userid that is not empty logs in, even the number 0, because the test is for emptiness and
  // not for a valid id.
  const struct {
    const char* name;
    Value userid;
    bool loggedIn;
  } cases[] = {
      {"id text", Value("1024"), true},
      {"id number", Value(7), true},
      {"number 0", Value(0), true},
      {"empty text", Value(""), false},
      {"the text (null)", Value("(null)"), false},
  };
  for (const auto& c : cases) {
    defaults.setObject("userid", c.userid);
    EXPECT_EQ(D3Util::isLogin(), c.loggedIn) << c.name;
  }
  // The last table row left "(null)" stored, so the key is removed to try a store with no userid
  // at all.
  defaults.removeObjectForKey("userid");
  EXPECT_FALSE(D3Util::isLogin());

  // The two flags are set to differ, which shows that being connected does not imply wifi.
  defaults.setBool("networkStatus", true);
  defaults.setBool("networkStatusWifi", false);
  EXPECT_TRUE(D3Util::isConnectNetwork());
  EXPECT_FALSE(D3Util::isConnectWifi());
  // The text "YES" replaces the stored false and must read as true, so the flag need not be stored
  // as a boolean.
  defaults.setString("networkStatusWifi", "YES");
  EXPECT_TRUE(D3Util::isConnectWifi());
}

// A run of breaks becomes one bar, and runs at either end vanish. In "a\r\n\r\nb\n" the four
// characters between a and b give a single bar and the last LF gives none, hence "a|b".
TEST_F(D3UtilTest, LineJoiningPutsOneBarBetweenLinesAndNoneAtTheEnds) {
  // Breaks beyond ASCII are UTF-8 sequences: c2 85, e2 80 a8 and e2 80 a9. They must match in
  // full, since c2 a9 or e2 80 9c begin alike but are ordinary characters, and a cut sequence is
  // kept as it is. The literals are split before "b" because b would be read as another hex digit.
  // The zero-byte row gives its length of 5, as the text would otherwise end at the zero.
  const struct {
    const char* name;
    std::string text;
    std::string joined;
  } cases[] = {
      {"CR LF pairs and a trailing LF", "a\r\n\r\nb\n", "a|b"},
      {"leading breaks", "\n\na", "a"},
      {"no break", "{\"code\":\"0\"}", "{\"code\":\"0\"}"},
      {"empty", "", ""},
      {"only breaks", "\r\n\n\r", ""},
      {"three lines", "a\nb\rc", "a|b|c"},
      {"vertical tab and form feed", "a\vb\fc", "a|b|c"},
      {"next line", "a\xc2\x85" "b", "a|b"},
      {"line separator", "a\xe2\x80\xa8" "b", "a|b"},
      {"paragraph separator run", "a\xe2\x80\xa9\n\xe2\x80\xa8" "b", "a|b"},
      {"other characters with the same lead bytes", "\xc2\xa9 \xe2\x80\x9c\xe2\x80\x9d", "\xc2\xa9 \xe2\x80\x9c\xe2\x80\x9d"},
      {"bars and tabs of the text stay", "a|\tb\nc", "a|\tb|c"},
      {"blanks are not breaks", "  a \n b  ", "  a | b  "},
      {"cut lead byte at the end", "a\n\xe2\x80", "a|\xe2\x80"},
      {"lone lead byte", "\xc2\n\xc2", "\xc2|\xc2"},
      {"zero bytes are kept", std::string("a\0b\nc", 5), std::string("a\0b|c", 5)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(D3Util::ReplacingNewLineAndWhitespaceCharactersFromJson(c.text), c.joined) << c.name;
  }
}

TEST_F(D3UtilTest, LineJoiningHandlesAMegabyteReply) {
  std::string reply = "{\"allRecord\":[";
  std::string expected = reply;
  const std::string record = "  {\"name\":\"电影\\u2028\",\"id\":\"12\"},";
  // Each round adds CR LF plus the record to the input and one bar plus the record to the expected
  // text, until the input reaches 1,048,576 bytes.
  while (reply.size() < (1u << 20)) {
    reply += "\r\n" + record;
    expected += "|" + record;
  }
  // The LF before the closing brackets becomes a bar, the one after them is dropped.
  reply += "\n]}\n";
  expected += "|]}";
  EXPECT_EQ(D3Util::ReplacingNewLineAndWhitespaceCharactersFromJson(reply), expected);
}
