/*
 * Checks how hex texts become a Color: surrounding whitespace and a '#' or '0x' prefix are
 * dropped, the six digits left are read in pairs, and alpha comes from the second argument. A text
 * that does not leave six characters gives the clear colour, even when an alpha of 1 is passed.
 */
#include <gtest/gtest.h>

#include "ui/categories/UIColor+MTDLib.h"

namespace {

using kit::Color;

TEST(UIColorMTDLibTest, SixDigitTextsWithTheirDressing) {
  struct Case {
    const char* text;
    double alpha;
    Color expected;
  };
  const float h80 = 0x80 / 255.0f;
  const Case cases[] = {
      {"  #ff0000\n", 1, Color(1, 0, 0, 1)},
      {"0xff0000", 1, Color(1, 0, 0, 1)},
      {"0XFF0000", 0.5, Color(1, 0, 0, 0.5)},
      {"808080", 0.25, Color(h80, h80, h80, 0.25)},
      {"\t00FF00 ", 1, Color(0, 1, 0, 1)},
      // Anything but six digits after the dressing is the clear colour.
      {"#FFF", 1, Color::clear()},
      {"80FF0000", 1, Color::clear()},
      {"", 1, Color::clear()},
      {"   ", 1, Color::clear()},
      {"#12345", 1, Color::clear()},
      {"0x12345", 1, Color::clear()},
      {"#1234567", 1, Color::clear()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Color got = MTDLib::colorWithHexString(c.text, c.alpha);
    // The channels are compared as floats because h80 is a float quotient; alpha involves no
    // division and is compared as a double.
    EXPECT_FLOAT_EQ(static_cast<float>(got.r), static_cast<float>(c.expected.r));
    EXPECT_FLOAT_EQ(static_cast<float>(got.g), static_cast<float>(c.expected.g));
    EXPECT_FLOAT_EQ(static_cast<float>(got.b), static_cast<float>(c.expected.b));
    EXPECT_DOUBLE_EQ(got.a, c.expected.a);
  }
}

TEST(UIColorMTDLibTest, NonHexPairsReadTheirLeadingDigitsAndNeverThrow) {
  // "zz" reads as 0; "5z" reads as 5; whatever comes in, nothing throws.
  const Color c = MTDLib::colorWithHexString("zz5zff", 1);
  // The text splits into "zz", "5z" and "ff": red finds no digit, green stops after the 5, and
  // blue is 255/255.
  EXPECT_FLOAT_EQ(static_cast<float>(c.r), 0);
  EXPECT_FLOAT_EQ(static_cast<float>(c.g), 5 / 255.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(c.b), 1);
  EXPECT_NO_THROW(MTDLib::colorWithHexString("\xff\xfe\x00\x01\x02\x03", 1));
  EXPECT_NO_THROW(MTDLib::colorWithHexString("色彩色彩", 1));
}

}  // namespace
