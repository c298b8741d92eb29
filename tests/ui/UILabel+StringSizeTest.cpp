/*
 * Compares the label size helpers with direct text layout measurements, so the expectations follow
 * the font instead of fixed numbers. One test limits width and height, the other passes a font and
 * no limits.
 */
#include <gtest/gtest.h>

#include "kit/graphics/TextLayout.h"
#include "ui/categories/UILabel+StringSize.h"

namespace {

using kit::Font;
using kit::Size;

TEST(UILabelStringSizeTest, WrapsToTheWidthAndCutsAtTheHeight) {
  kit::Label label;
  label.setFont(Font::systemFont(16));
  label.setText("胶片相框把你的照片和电影剧照放在一起 a caption that wraps over several lines");
  const Size oneLine = kit::TextLayout::measure(label.text(), label.font());
  const double lineHeight = kit::TextLayout::measure("胶", label.font()).height;

  // A zero means no limit in that direction, so the text stays on one line here.
  const Size free = StringSize::boundingRectWithSize(label, {0, 0});
  EXPECT_NEAR(free.width, oneLine.width, 0.5);
  EXPECT_NEAR(free.height, lineHeight, 0.5);

  const Size wrapped = StringSize::boundingRectWithSize(label, {120, 0});
  EXPECT_LE(wrapped.width, 120);
  EXPECT_GT(wrapped.height, 3 * lineHeight);

  const Size cut = StringSize::boundingRectWithSize(label, {120, 2.5 * lineHeight});
  EXPECT_LE(cut.height, 2.5 * lineHeight);
  // A limit of 2.5 lines has room for two whole ones, so the height must fall between 2 and 2.5
  // line heights.
  EXPECT_GE(cut.height, 2 * lineHeight - 0.5);

  // Empty text measures nothing.
  kit::Label empty;
  EXPECT_EQ(StringSize::boundingRectWithSize(empty, {100, 100}).width, 0);
}

TEST(UILabelStringSizeTest, FontMeasuringHasNoLimitsAndCountsEveryLine) {
  kit::Label label;
  label.setFont(Font::systemFont(12));
  label.setText("第一行\n第二行要长一些");
  const Size small = StringSize::boundingRectWithFont(label, Font::systemFont(12));
  const Size big = StringSize::boundingRectWithFont(label, Font::systemFont(24));
  EXPECT_NEAR(big.width, 2 * small.width, 2);
  EXPECT_NEAR(big.height, 2 * small.height, 3);
  const double oneLine = kit::TextLayout::measure("第一行", Font::systemFont(12)).height;
  EXPECT_NEAR(small.height, 2 * oneLine, 1);
  // The width is that of the longest line, here the second, while the height above adds up both.
  EXPECT_NEAR(small.width, kit::TextLayout::measure("第二行要长一些", Font::systemFont(12)).width, 0.5);
}

}  // namespace
