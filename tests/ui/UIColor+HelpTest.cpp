/*
 * Checks the conversions between hex text, integers and colours whose components run from 0 to 1.
 * Text is parsed by its length once the # signs are gone, and other lengths must throw. The reader
 * for a single component is tested on its own, as is the way back from a colour to text.
 */
#include <gtest/gtest.h>

#include "ui/categories/UIColor+Help.h"

namespace {

using kit::Color;

// One step of an 8-bit channel is 1 / 255, about 0.004, so this tolerance absorbs rounding but not
// a value that is off by one.
void expectColor(const Color& got, const Color& want) {
  EXPECT_NEAR(got.r, want.r, 1e-9);
  EXPECT_NEAR(got.g, want.g, 1e-9);
  EXPECT_NEAR(got.b, want.b, 1e-9);
  EXPECT_NEAR(got.a, want.a, 1e-9);
}

TEST(UIColorHelpTest, ReadsTheFourLengths) {
  struct Case {
    const char* text;
    Color expected;
  };
  const double x80 = 128 / 255.0, x33 = 0x33 / 255.0;
  // Alpha leads in the four and eight digit forms and is 1 in the others. As an example, 0x33 is
  // 51, and 51 / 255 = 0.2.
  const Case cases[] = {
      {"#FFF", Color(1, 1, 1, 1)},
      {"f00", Color(1, 0, 0, 1)},
      {"8F00", Color(1, 0, 0, 0x88 / 255.0)},  // ARGB, each digit doubled
      {"#336699", Color(x33, 0x66 / 255.0, 0x99 / 255.0, 1)},
      {"80FF0000", Color(1, 0, 0, x80)},      // AARRGGBB
      {"##ff##0000", Color(1, 0, 0, 1)},      // every # goes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    expectColor(Help::colorWithHexString(c.text), c.expected);
  }
}

TEST(UIColorHelpTest, OtherLengthsThrowWithTheTextInTheReason) {
  // A lone # has no digits left once it is stripped, yet the message must quote the text as it was
  // passed in.
  for (const char* text : {"", "12", "12345", "1234567", "123456789", "#"}) {
    SCOPED_TRACE(text);
    try {
      Help::colorWithHexString(text);
      ADD_FAILURE() << "no exception";
    } catch (const Help::InvalidColorValue& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Color value ") + text +
                                           " is invalid.  It should be a hex value of the form #RBG, #ARGB, "
                                           "#RRGGBB, or #AARRGGBB");
    }
  }
  EXPECT_STREQ(Help::InvalidColorValue::name(), "Invalid color value");
}

TEST(UIColorHelpTest, ComponentsAndIntegers) {
  EXPECT_DOUBLE_EQ(Help::colorComponentFrom("F", 0, 1), 1);
  EXPECT_DOUBLE_EQ(Help::colorComponentFrom("A7", 0, 2), 0xA7 / 255.0);
  // The numbers are start and length: two characters from index 2 of "12A7" are "A7", which is 167
  // / 255.
  EXPECT_DOUBLE_EQ(Help::colorComponentFrom("12A7", 2, 2), 0xA7 / 255.0);
  EXPECT_DOUBLE_EQ(Help::colorComponentFrom("12", 5, 2), 0);  // past the end
  // What is left of the range is one character, so it doubles.
  EXPECT_DOUBLE_EQ(Help::colorComponentFrom("1", 0, 2), 0x11 / 255.0);

  expectColor(Help::colorWithHex(0x336699), Color(0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 1));
  expectColor(Help::colorWithHex(0xFF00FF00u, 0.5), Color(0, 1, 0, 0.5));  // the top byte is ignored
}

TEST(UIColorHelpTest, HexFromColourDropsLeadingZeros) {
  EXPECT_EQ(Help::hexFromUIColor(Color(1, 0, 0, 1)), "#ff00");
  EXPECT_EQ(Help::hexFromUIColor(Color(1, 1, 1, 1)), "#ffffff");
  EXPECT_EQ(Help::hexFromUIColor(Color(0, 0, 0, 1)), "#000");
  // 0.5 * 255 = 127.5 becomes 7f and 0.0625 * 255 = 15.9 becomes a single f, giving ff, 7f and f.
  // The text therefore varies in length, and five digits is a length colorWithHexString throws on.
  EXPECT_EQ(Help::hexFromUIColor(Color(1, 0.5, 0.0625, 1)), "#ff7ff");  // 127.5 and 15.9 cut down
}

}  // namespace
