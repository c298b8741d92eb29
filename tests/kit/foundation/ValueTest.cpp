/*
 * Pins down how a Value is turned into text, read as a bool, integer or double, and looked up in a
 * container. Most checks are tables of inputs with their expected answers, run through one loop
 * that names the failing case. Together they fix one rule: a reading never throws, and input that
 * does not fit gives zero, false, null, an empty container or the caller's fallback.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/foundation/Value.h"

using kit::Value;

namespace {

// The two ends of the integer range, which are also the answers for numbers that lie beyond them.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// The expected text is compared exactly, including line breaks and indentation.
struct DescribeCase {
  const char* name;
  Value value;
  std::string expected;
};

}  // namespace

TEST(ValueDescribe, FormatsLikeAPercentAtOfThePlatform) {
  // Some rows fix details that are easy to break. Data is written as hex in groups of four bytes,
  // so five bytes give "0a1b2c3d 4e". Each nested level indents by four more spaces, dictionary
  // keys come out sorted, and a text is quoted only when its characters call for it: plain stays
  // bare, while "a b" gets quotes.
  const DescribeCase cases[] = {
      {"null", Value(), "<null>"},
      {"zero", Value(0), "0"},
      {"text zero", Value("0"), "0"},
      {"true", Value(true), "1"},
      {"false", Value(false), "0"},
      {"negative", Value(-42), "-42"},
      {"largest unsigned", Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {"smallest integer", Value(kMin), "-9223372036854775808"},
      {"double with fraction", Value(12.5), "12.5"},
      {"whole double", Value(3.0), "3"},
      {"negative fraction", Value(-0.25), "-0.25"},
      {"tenth", Value(0.1), "0.1"},
      {"third", Value(1.0 / 3), "0.3333333333333333"},
      {"large double", Value(1e20), "1e+20"},
      {"empty text", Value(""), ""},
      {"text kept byte for byte", Value("a\xff\xfe b"), "a\xff\xfe b"},
      {"data", kit::dataValue({0x0a, 0x1b, 0x2c, 0x3d, 0x4e}), "<0a1b2c3d 4e>"},
      {"empty data", kit::dataValue({}), "<>"},
      {"array", Value::array({1, "a b", "plain"}), "(\n    1,\n    \"a b\",\n    plain\n)"},
      {"empty array", Value::array(), "(\n)"},
      {"empty dictionary", Value::object(), "{\n}"},
      {"nested dictionary sorted", Value{{"b", Value::array({1})}, {"a", "x"}, {"c", Value()}},
       "{\n    a = x;\n    b = (\n        1\n    );\n    c = <null>;\n}"},
      {"quoted key and escapes", Value{{"k y", "say \"hi\"\n"}}, "{\n    \"k y\" = \"say \\\"hi\\\"\\n\";\n}"},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::describe(c.value), c.expected) << c.name;
  // A pointer to no value is told apart from a value that holds null: the first gives (null), the
  // second <null>.
  EXPECT_EQ(kit::describe(nullptr), "(null)");
  // Needs a name because its address is passed on the next line.
  const Value text("x");
  EXPECT_EQ(kit::describe(&text), "x");
}

TEST(ValueReading, TextsReadTheirLeadingNumberLikeThePlatform) {
  // The three answers are listed separately because none follows from another: "YES" is true yet 0
  // as a number, and "0.5" is 0.5 yet false.
  struct Case {
    std::string text;
    bool asBool;
    std::int64_t asInt;
    double asDouble;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The bool looks at characters and not at the number's size: after blanks, a sign and zeros, a
  // digit from 1 to 9 makes it true, as does a leading y or t. So "1e-400" is true although its
  // double is 0, and "0.0001e-400" is false because a point follows the first zero. The integer
  // stops at the point or the exponent, giving 1 for "1e3" where the double is 1000, and stays at
  // the nearest limit when the digits run past 64 bits.
  const Case cases[] = {
      {"", false, 0, 0},
      {"YES", true, 0, 0},
      {"yes", true, 0, 0},
      {"NO", false, 0, 0},
      {"true", true, 0, 0},
      {"false", false, 0, 0},
      {"y", true, 0, 0},
      {"t", true, 0, 0},
      {"\t YES", true, 0, 0},
      {"1", true, 1, 1},
      {"0", false, 0, 0},
      {"00", false, 0, 0},
      {"007", true, 7, 7},
      {"-1", true, -1, -1},
      {"+0", false, 0, 0},
      {"+8", true, 8, 8},
      {"0.5", false, 0, 0.5},
      {".5", false, 0, 0.5},
      {"5.", true, 5, 5},
      {"12", true, 12, 12},
      {"12.5x", true, 12, 12.5},
      {"  -7 apples", true, -7, -7},
      {"1e3", true, 1, 1000},
      {"1e", true, 1, 1},
      {"2e+", true, 2, 2},
      {"abc", false, 0, 0},
      {"0x10", false, 0, 0},
      {"inf", false, 0, 0},
      {"nan", false, 0, 0},
      {"+-1", false, 0, 0},
      {"9223372036854775807", true, kMax, 9223372036854775807.0},
      {"-9223372036854775808", true, kMin, -9223372036854775808.0},
      {"99999999999999999999", true, kMax, 1e20},
      {"-99999999999999999999", true, kMin, -1e20},
      {"1e400", true, 1, inf},
      {"-1e400", true, -1, -inf},
      {"1e-400", true, 1, 0},
      {"0.0001e-400", false, 0, 0},
      {"123456789012345678901234567890", true, kMax, 1.2345678901234568e29},
      // Bytes that are not UTF-8 end the number like any other character.
      {"\xff" "12", false, 0, 0},
      {"12\xff", true, 12, 12},
      {"\xc3\xa9", false, 0, 0},
  };
  for (const auto& c : cases) {
    // The view selects the reading of plain text, with its length known. The check through a Value
    // comes last.
    EXPECT_EQ(kit::boolValue(std::string_view(c.text)), c.asBool) << '"' << c.text << '"';
    EXPECT_EQ(kit::intValue(std::string_view(c.text)), c.asInt) << '"' << c.text << '"';
    EXPECT_EQ(kit::doubleValue(std::string_view(c.text)), c.asDouble) << '"' << c.text << '"';
    // A Value holding the text reads the same.
    EXPECT_EQ(kit::intValue(Value(c.text)), c.asInt) << '"' << c.text << '"';
  }
}

TEST(ValueReading, NumbersBoolsAndOtherTypesReadWithoutThrowing) {
  struct Case {
    const char* name;
    Value value;
    bool asBool;
    std::int64_t asInt;
    double asDouble;
  };
  // A number is true whenever it is not zero, so 0.5 is true here while the text "0.5" is false.
  // Integers drop the fraction toward zero, -12.9 giving -12. Doubles such as 1e30 must be limited
  // before the conversion, since C++ leaves an out-of-range cast undefined.
  const Case cases[] = {
      {"two", Value(2), true, 2, 2},
      {"zero", Value(0), false, 0, 0},
      {"minus one", Value(-1), true, -1, -1},
      {"half", Value(0.5), true, 0, 0.5},
      {"negative fraction truncates toward zero", Value(-12.9), true, -12, -12.9},
      {"double zero", Value(0.0), false, 0, 0},
      {"huge double saturates", Value(1e30), true, kMax, 1e30},
      {"huge negative double saturates", Value(-1e30), true, kMin, -1e30},
      {"largest unsigned saturates", Value(std::numeric_limits<std::uint64_t>::max()), true, kMax, 1.8446744073709552e19},
      {"true", Value(true), true, 1, 1},
      {"false", Value(false), false, 0, 0},
      {"text", Value("42"), true, 42, 42},
      {"null", Value(), false, 0, 0},
      {"array", Value::array({1}), false, 0, 0},
      {"dictionary", Value{{"a", 1}}, false, 0, 0},
      {"data", kit::dataValue({1}), false, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kit::boolValue(c.value), c.asBool) << c.name;
    EXPECT_EQ(kit::intValue(c.value), c.asInt) << c.name;
    EXPECT_EQ(kit::doubleValue(c.value), c.asDouble) << c.name;
  }
  // Kept out of the table because NaN never equals itself, so the comparison of doubles there
  // would fail even for a right answer.
  EXPECT_EQ(kit::intValue(Value(std::nan(""))), 0);
}

TEST(ValueLookup, MissingNullAndWronglyTypedEntriesReadAsAbsent) {
  // Holds one entry for each kind of value, with "missing" deliberately absent. The entry "null"
  // exists but holds nothing, which most lookups must treat like a missing one.
  const Value dict = {
      {"text", "hello"}, {"number", 5},          {"fraction", 2.5},        {"flag", true},
      {"yes", "YES"},    {"null", nullptr},      {"list", Value::array({1, 2})},
      {"dict", {{"inner", "x"}}},
  };
  EXPECT_EQ(kit::stringForKey(dict, "text"), "hello");
  EXPECT_EQ(kit::stringForKey(dict, "number"), "5");
  EXPECT_EQ(kit::stringForKey(dict, "fraction"), "2.5");
  EXPECT_EQ(kit::stringForKey(dict, "flag"), "1");
  EXPECT_EQ(kit::stringForKey(dict, "missing", "fallback"), "fallback");
  // A key that is present with null falls back just like a key that is not there.
  EXPECT_EQ(kit::stringForKey(dict, "null", "fallback"), "fallback");
  EXPECT_EQ(kit::stringForKey(dict, "list", "fallback"), "fallback");
  EXPECT_EQ(kit::optionalStringForKey(dict, "null"), std::nullopt);
  EXPECT_EQ(kit::optionalStringForKey(dict, "dict"), std::nullopt);
  EXPECT_EQ(kit::optionalStringForKey(dict, "number"), "5");

  EXPECT_TRUE(kit::boolForKey(dict, "yes"));
  EXPECT_TRUE(kit::boolForKey(dict, "missing", true));
  // The fallback is true on purpose: reading the array directly as a bool gives false, so this
  // shows that a wrong type selects the fallback.
  EXPECT_TRUE(kit::boolForKey(dict, "list", true));
  EXPECT_EQ(kit::intForKey(dict, "fraction"), 2);
  EXPECT_EQ(kit::intForKey(dict, "text", -1), 0);  // a text without a number reads as 0, like the platform
  // A dictionary has no integer reading at all, so the fallback is used, unlike the text above,
  // which is read and gives 0.
  EXPECT_EQ(kit::intForKey(dict, "dict", -1), -1);
  EXPECT_EQ(kit::doubleForKey(dict, "number"), 5.0);
  EXPECT_EQ(kit::doubleForKey(dict, "null", 7.5), 7.5);

  EXPECT_EQ(kit::arrayForKey(dict, "list").size(), 2u);
  // A wrong type gives an empty array and not null, so the result can be walked through without a
  // check.
  EXPECT_TRUE(kit::arrayForKey(dict, "dict").is_array());
  EXPECT_TRUE(kit::arrayForKey(dict, "dict").empty());
  EXPECT_TRUE(kit::dictionaryForKey(dict, "list").is_object());
  EXPECT_EQ(kit::stringForKey(kit::dictionaryForKey(dict, "dict"), "inner"), "x");

  // Chained lookups through absent or non-container values stay quiet.
  EXPECT_TRUE(kit::valueForKey(kit::valueForKey(dict, "missing"), "deeper").is_null());
  EXPECT_TRUE(kit::valueForKey(dict["text"], "x").is_null());
  EXPECT_TRUE(kit::valueForKey(Value::array({1}), "x").is_null());
  EXPECT_EQ(kit::findValue(dict, "missing"), nullptr);
  // findValue is the lookup that separates the two cases: no entry gives a null pointer, an entry
  // holding null gives a pointer to it.
  EXPECT_NE(kit::findValue(dict, "null"), nullptr);
  EXPECT_EQ(kit::valueAtIndex(dict["list"], 1), 2);
  // The list has two elements, so index 2 is the first one past the end.
  EXPECT_TRUE(kit::valueAtIndex(dict["list"], 2).is_null());
  EXPECT_TRUE(kit::valueAtIndex(dict, 0).is_null());
}
