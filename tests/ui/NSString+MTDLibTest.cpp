#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/categories/NSString+MTDLib.h"

namespace {

struct Validation {
  std::string text;
  bool valid;
};

}  // namespace

TEST(NSStringMTDLib, EmailRule) {
  const std::vector<Validation> cases = {
      {"user.name+tag@example.com", true},
      {"A_B%c-d@Mail-Host.CN", true},
      {"a@b.co.uk", true},
      {"a@b.info", true},       // four-letter top-level part
      {"a@b.museum", false},    // six letters
      {"a@bcom", false},        // no dot after the at sign
      {"a@b.c", false},
      {"@b.com", false},
      {"a b@c.com", false},
      {"a@b.com ", false},      // the whole text must match
      {"用户@b.com", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MTDLib::isValidEmail(c.text), c.valid) << c.text;
}

TEST(NSStringMTDLib, PhoneNumberRule) {
  const std::vector<Validation> cases = {
      {"13800138000", true},          // eleven digits
      {"1234567", true},              // local number of 7 or 8 digits
      {"12345678", true},
      {"010-12345678", true},         // area code of 3 digits
      {"010-12345678-123", true},     // ... and an extension
      {"0755-1234567-1", true},       // area code of 4 digits, 1-digit extension
      {"1234567-1234", true},         // extension without area code
      {"\xEF\xBC\x91\xEF\xBC\x93\xEF\xBC\x98\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x91\xEF\xBC\x93\xEF\xBC\x98"
       "\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90",
       true},                         // eleven full-width digits: digits of any kind count
      {"1380013800", false},          // ten digits
      {"123456789012", false},
      {"+13800138000", false},
      {"010 12345678", false},
      {"(010)12345678", false},
      {"01-12345678", false},
      {"010-12345678-12345", false},
      {"138001380OO", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MTDLib::isValidPhoneNumber(c.text), c.valid) << c.text;
}

TEST(NSStringMTDLib, PredicateMatchesTheWholeText) {
  EXPECT_TRUE(MTDLib::isValidateWithPredicstring("abc", "a.c"));
  EXPECT_FALSE(MTDLib::isValidateWithPredicstring("xabc", "a.c"));
  EXPECT_FALSE(MTDLib::isValidateWithPredicstring("abc", "b"));
  EXPECT_TRUE(MTDLib::isValidateWithPredicstring("", "\\d*"));
  EXPECT_FALSE(MTDLib::isValidateWithPredicstring("abc", "(abc"));  // does not compile
}

TEST(NSStringMTDLib, TrimAndStripHtml) {
  EXPECT_EQ(MTDLib::trim("  \t电影\n\r\xE3\x80\x80"), "电影");
  EXPECT_EQ(MTDLib::trim("\n\n"), "");
  EXPECT_EQ(MTDLib::trim("a \n b"), "a \n b");

  struct Case {
    std::string html;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"<p>Hello <b>world</b></p>", "Hello world"},
      {"<<a>b>", "b>"},                // the first match runs from the first "<" to the first ">"
      {"a < b and c > d", "a  d"},
      {"<>", "<>"},                    // needs one character between the brackets
      {"x<y", "x<y"},
      {"<br/>第一行<br/>第二行", "第一行第二行"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MTDLib::stringByStrippingHTML(c.html), c.text) << c.html;
}

TEST(NSStringMTDLib, UrlEscapes) {
  EXPECT_EQ(MTDLib::URLEncodedString("a b&c=d/\xC3\xA9"), "a%20b%26c%3Dd%2F%C3%A9");
  EXPECT_EQ(MTDLib::URLEncodedString("!*'();:@&=+$,/?%#[]"),
            "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
  EXPECT_EQ(MTDLib::URLEncodedString("Az09-._~"), "Az09-._~");
  EXPECT_EQ(MTDLib::URLDecodedString("a%20b+c"), "a b+c");
  EXPECT_EQ(MTDLib::URLDecodedString("%E4%B8%AD%E6%96%87"), "中文");
  EXPECT_EQ(MTDLib::URLDecodedString("%zz%"), "%zz%");
  EXPECT_EQ(MTDLib::URLDecodedString(MTDLib::URLEncodedString("电影 & 海报?")), "电影 & 海报?");
}

TEST(NSStringMTDLib, Md5Digests) {
  EXPECT_EQ(MTDLib::MD5String(""), std::nullopt);
  EXPECT_EQ(MTDLib::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(MTDLib::MD5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(MTDLib::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(MTDLib::md5("中文"), "a7bac2239fcdcb3a067903d8077c4a07");
  // Stored file names were digests of C strings: a zero byte ends the input.
  EXPECT_EQ(MTDLib::md5(std::string("abc\0def", 7)), MTDLib::md5("abc"));
}

TEST(NSStringMTDLib, RandomStrIsAFreshHexStem) {
  const std::string a = MTDLib::randomStr();
  const std::string b = MTDLib::randomStr();
  for (const auto& s : {a, b}) {
    ASSERT_EQ(s.size(), 32u);
    EXPECT_EQ(s.find_first_not_of("0123456789abcdef"), std::string::npos) << s;
  }
  EXPECT_NE(a, b);
}

TEST(NSStringMTDLib, PureFloatCoordinateTest) {
  const std::vector<Validation> cases = {
      {"12.5", true}, {"5.", true},     {".5", true},      {"12", true},   {" 12", true},
      {"\t12", true}, {"", true},      {"12 34", true},   {".", true},    {"1 . 2", true},
      {"\xEF\xBC\x91\xEF\xBC\x92.5", true},  // full-width digits are decimal digits
      {"-3", false},  {"1.2.3", false}, {"1e5", false},    {"12a", false}, {"1,2", false},
      {"..", false},
      {" 12 ", false},  // digits come off first, so a blank on each side stays in the way
      {"12\n", false},  // a newline is not whitespace here
  };
  for (const auto& c : cases) EXPECT_EQ(MTDLib::isPureFloat(c.text), c.valid) << '"' << c.text << '"';
}
