/*
 * Checks how colours are read from hex text, written back to it, and packed into premultiplied
 * ARGB words. Accepted and refused texts sit in tables whose text is traced, so a failure names
 * its input. The last test sends colours both ways through the conversions.
 */
#include <gtest/gtest.h>

#include "kit/graphics/Color.h"

namespace kit {
namespace {

TEST(ColorTest, ParsesHexTexts) {
  struct Case {
    const char* text;
    int r, g, b, a;
  };
  // Eight digits put alpha last: FF000080 is red 255 with alpha 0x80, or 128. Six digits, or the
  // short form of three, mean alpha 255.
  const Case cases[] = {
      {"84ccc9", 0x84, 0xcc, 0xc9, 255},   {"#84CCC9", 0x84, 0xcc, 0xc9, 255}, {"0x84ccc9", 0x84, 0xcc, 0xc9, 255},
      {" #f7f7f7\n", 0xf7, 0xf7, 0xf7, 255}, {"#fff", 255, 255, 255, 255},     {"FF000080", 255, 0, 0, 128},
      {"#00000000", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto color = Color::parseHex(c.text);
    ASSERT_TRUE(color.has_value());
    EXPECT_EQ(color->red8(), c.r);
    EXPECT_EQ(color->green8(), c.g);
    EXPECT_EQ(color->blue8(), c.b);
    EXPECT_EQ(color->alpha8(), c.a);
  }
}

TEST(ColorTest, RefusesWhatIsNotAColour) {
  for (const char* text : {"", "#", "12345", "#1234", "1234567", "zzzzzz", "#12 456", "0x", "##ffffff"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Color::parseHex(text).has_value());
    EXPECT_EQ(Color::fromHex(text), Color::clear());
    EXPECT_EQ(Color::fromHex(text, Color::black()), Color::black());
  }
}

TEST(ColorTest, HexStringAndPixelWordsRoundTrip) {
  EXPECT_EQ(Color::fromHex("84ccc9").hexString(), "#84ccc9");
  EXPECT_EQ(Color::fromHex("ff000080").hexString(), "#ff000080");
  // Premultiplied: half-transparent white is 0x80 in every channel.
  EXPECT_EQ(Color(1, 1, 1, 128 / 255.0).premultipliedARGB(), 0x80808080u);
  EXPECT_EQ(Color::clear().premultipliedARGB(), 0u);
  // At alpha 128 the stored red is about 200 * 128 / 255 = 100, so dividing back may miss by a
  // level; alpha itself is stored unscaled and must return exactly.
  const Color back = Color::fromPremultipliedARGB(Color::fromRGBA8(200, 100, 50, 128).premultipliedARGB());
  EXPECT_NEAR(back.red8(), 200, 1);
  EXPECT_NEAR(back.green8(), 100, 1);
  EXPECT_NEAR(back.blue8(), 50, 1);
  EXPECT_EQ(back.alpha8(), 128);
  EXPECT_EQ(Color::fromPremultipliedARGB(0), Color::clear());
  EXPECT_EQ(Color::white().withAlpha(0.5).a, 0.5);
}

}  // namespace
}  // namespace kit
