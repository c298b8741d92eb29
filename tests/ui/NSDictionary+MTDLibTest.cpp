/*
 * Checks lookups that take a key and a default, against one constant dictionary holding the kinds
 * of value the lookups must tell apart. The untyped lookup goes by presence alone, the class
 * lookup also by kind, and the number and text lookups convert what they can. The tables pair a
 * key with the expected result, and their defaults are values that no entry holds, so a returned
 * default can be told from a found value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ui/categories/NSDictionary+MTDLib.h"

using kit::Value;
using MTDLib::ValueClass;

namespace {

// What a server reply or a query dictionary may hold under each key.
const Value kDict = [] {
  Value d = Value::parse(R"({
    "text": " 42abc", "num": 7, "float": 3.75, "big": 1e20, "neg": "-5000000000", "yes": true,
    "null": null, "arr": [1, 2], "dict": {"a": 1}, "empty": "", "huge": "1e300"
  })");
  // JSON has no byte type, so this entry is added after parsing; the immediately called lambda
  // lets the dictionary still be const.
  d["data"] = kit::dataValue({1, 2, 3});
  return d;
}();

}  // namespace

TEST(NSDictionaryMTDLib, ObjectLookups) {
  const Value fallback = "fallback";
  EXPECT_EQ(MTDLib::objectForKey(kDict, "num", fallback), 7);
  EXPECT_EQ(MTDLib::objectForKey(kDict, "missing", fallback), fallback);
  EXPECT_TRUE(MTDLib::objectForKey(kDict, "null", fallback).is_null());  // present: a null entry
  EXPECT_EQ(MTDLib::objectForKey(Value::array({1}), "num", fallback), fallback);  // not a dictionary
  EXPECT_EQ(MTDLib::objectForKey(Value(), "num", fallback), fallback);

  struct Case {
    const char* key;
    ValueClass ofClass;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"text", ValueClass::Text, true},        {"text", ValueClass::Number, false},
      {"num", ValueClass::Number, true},       {"float", ValueClass::Number, true},
      {"yes", ValueClass::Number, true},       {"arr", ValueClass::Array, true},
      {"dict", ValueClass::Dictionary, true},  {"dict", ValueClass::Array, false},
      {"data", ValueClass::Data, true},        {"null", ValueClass::Null, true},
      {"null", ValueClass::Text, false},       {"missing", ValueClass::Null, false},
  };
  for (const auto& c : cases) {
    const Value got = MTDLib::objectForKey(kDict, c.key, c.ofClass, fallback);
    // A match must differ from the fallback and a mismatch must equal it, so one comparison serves
    // both, the null entry included.
    EXPECT_EQ(got == fallback, !c.matches) << c.key;
  }
}

TEST(NSDictionaryMTDLib, NumberLookups) {
  constexpr auto kMax32 = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin32 = std::numeric_limits<std::int32_t>::min();
  struct Case {
    const char* key;
    std::int32_t asInt;
    std::int64_t asLong;
  };
  // The text in "neg" fits 64 bits but lies below the 32-bit minimum of -2147483648, so only the
  // int lookup saturates; 1e20 exceeds both maxima.
  const std::vector<Case> cases = {
      {"text", 42, 42},          // a text's leading number
      {"num", 7, 7},
      {"float", 3, 3},           // toward zero
      {"big", kMax32, std::numeric_limits<std::int64_t>::max()},  // saturated, not wrapped
      {"neg", kMin32, -5000000000},
      {"yes", 1, 1},
      {"empty", 0, 0},           // a text without a number reads as 0, not as the default
      {"null", -9, -9},          // not a text or a number: the default
      {"arr", -9, -9},
      {"missing", -9, -9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MTDLib::intValueForKey(kDict, c.key, -9), c.asInt) << c.key;
    EXPECT_EQ(MTDLib::longValueForKey(kDict, c.key, -9), c.asLong) << c.key;
    EXPECT_EQ(MTDLib::longlongValueForKey(kDict, c.key, -9), c.asLong) << c.key;
  }
  EXPECT_FLOAT_EQ(MTDLib::floatValueForKey(kDict, "float", -1), 3.75f);
  EXPECT_FLOAT_EQ(MTDLib::floatValueForKey(kDict, "text", -1), 42.f);
  EXPECT_FLOAT_EQ(MTDLib::floatValueForKey(kDict, "big", -1), 1e20f);
  // 1e300 is far above the largest float, about 3.4e38, so the conversion gives infinity instead
  // of the default.
  EXPECT_TRUE(std::isinf(MTDLib::floatValueForKey(kDict, "huge", -1)));
  EXPECT_FLOAT_EQ(MTDLib::floatValueForKey(kDict, "dict", -1), -1.f);
  // A value that is not a dictionary has no keys, so the default 5 comes back.
  EXPECT_EQ(MTDLib::intValueForKey(Value("not a dictionary"), "num", 5), 5);
}

TEST(NSDictionaryMTDLib, TextAndContainerLookups) {
  struct Case {
    const char* key;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"text", " 42abc"},   // unchanged
      {"num", "7"},         // a number as its decimal text
      {"float", "3.75"},
      {"yes", "1"},
      {"arr", "default"},   // an array is not a text
      {"null", "default"},
      {"missing", "default"},
  };
  for (const auto& c : cases) EXPECT_EQ(MTDLib::stringValueForKey(kDict, c.key, "default"), c.text) << c.key;

  // Each default has the kind its lookup returns but other contents, so equality shows which of
  // the two came back.
  const Value noArray = Value::array({"x"});
  const Value noDict = Value::object({{"x", 1}});
  EXPECT_EQ(MTDLib::arrayValueForKey(kDict, "arr", noArray), Value::array({1, 2}));
  EXPECT_EQ(MTDLib::arrayValueForKey(kDict, "dict", noArray), noArray);
  EXPECT_EQ(MTDLib::arrayValueForKey(kDict, "missing", noArray), noArray);
  EXPECT_EQ(MTDLib::dictionaryValueForKey(kDict, "dict", noDict), Value::object({{"a", 1}}));
  EXPECT_EQ(MTDLib::dictionaryValueForKey(kDict, "arr", noDict), noDict);
  EXPECT_EQ(MTDLib::dictionaryValueForKey(kDict, "null", noDict), noDict);
}
