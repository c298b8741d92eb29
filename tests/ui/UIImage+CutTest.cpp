#include <gtest/gtest.h>

#include "../kit/graphics/GraphicsTestSupport.h"
#include "ui/categories/UIImage+Cut.h"

namespace {

using kit::ImageOrientation;
using kit::ImagePtr;
using kit::testsupport::letterColor;
using kit::testsupport::stripes;

TEST(UIImageCutTest, FillsTheTargetAndCutsTheOverhang) {
  // 400 x 300 in four stripes of 100 drawn 400 wide at x = -50 into 300 x 300.
  const ImagePtr image = stripes(400, 300, "ABCD");
  const ImagePtr square = Cut::clipImageWithScaleWithsize(image, {300, 300});
  ASSERT_TRUE(square);
  EXPECT_EQ(square->pixelWidth(), 300);
  EXPECT_EQ(square->pixelHeight(), 300);
  EXPECT_EQ(square->scale(), 1);
  EXPECT_EQ(square->pixel(25, 150), letterColor('A'));
  EXPECT_EQ(square->pixel(100, 150), letterColor('B'));
  EXPECT_EQ(square->pixel(200, 150), letterColor('C'));
  EXPECT_EQ(square->pixel(275, 150), letterColor('D'));

  struct Case {
    kit::Size target;
    kit::Point probe;
    char letter;
  };
  const Case cases[] = {
      {{100, 200}, {50, 100}, 'C'},   // narrow: 267 wide at x = -83, the centre falls on the 3rd stripe edge
      {{100, 200}, {2, 100}, 'B'},
      {{800, 100}, {50, 50}, 'A'},    // wide: 800 x 600 at y = -250
      {{800, 100}, {750, 50}, 'D'},
      {{400, 300}, {399, 299}, 'D'},  // same size: as it is
  };
  for (const auto& c : cases) {
    const ImagePtr cut = Cut::clipImageWithScaleWithsize(image, c.target);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->pixelWidth(), static_cast<int>(c.target.width));
    EXPECT_EQ(cut->pixelHeight(), static_cast<int>(c.target.height));
    EXPECT_EQ(cut->pixel(static_cast<int>(c.probe.x), static_cast<int>(c.probe.y)), letterColor(c.letter))
        << c.target.width << "x" << c.target.height;
  }
  EXPECT_EQ(Cut::clipImageWithScaleWithsize(nullptr, {300, 300}), nullptr);
  EXPECT_EQ(Cut::clipImageWithScaleWithsize(image, {0, 300}), nullptr);
}

TEST(UIImageCutTest, RedrawsAPickedPhotoUprightAtItsOwnSize) {
  // The filter camera redraws picked photos at their point size: an upright copy at scale 1.
  const ImagePtr sideways = stripes(40, 20, "AB", ImageOrientation::Right);  // shown 20 x 40, A on top
  const ImagePtr upright = Cut::clipImageWithScaleWithsize(sideways, sideways->size());
  ASSERT_TRUE(upright);
  EXPECT_EQ(upright->orientation(), ImageOrientation::Up);
  EXPECT_EQ(upright->pixelWidth(), 20);
  EXPECT_EQ(upright->pixelHeight(), 40);
  EXPECT_EQ(upright->pixel(10, 5), letterColor('A'));
  EXPECT_EQ(upright->pixel(10, 35), letterColor('B'));
}

TEST(UIImageCutTest, RoundedVariantRoundsTheCut) {
  const ImagePtr image = stripes(400, 300, "ABCD");
  const ImagePtr rounded = Cut::clipImageWithScaleWithsize(image, {100, 100}, 20, 4);
  ASSERT_TRUE(rounded);
  EXPECT_EQ(rounded->pixelWidth(), 100);
  EXPECT_EQ(rounded->pixel(6, 6) >> 24, 0u);     // rounded corner
  EXPECT_EQ(rounded->pixel(50, 2) >> 24, 0u);    // border
  EXPECT_EQ(rounded->pixel(50, 50) >> 24, 0xffu);
}

}  // namespace
