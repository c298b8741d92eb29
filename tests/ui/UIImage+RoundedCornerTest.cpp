/*
 * Checks the rounding helper in two stages: first the path it adds to, probed by points and
 * bounds, then the picture it returns, probed by single pixels. A pixel here is a 32-bit value
 * with alpha in its top byte, so shifting right by 24 leaves only the opacity.
 */
#include <gtest/gtest.h>

#include "../kit/graphics/GraphicsTestSupport.h"
#include "ui/categories/UIImage+RoundedCorner.h"

namespace {

using kit::ImagePtr;

TEST(UIImageRoundedCornerTest, RoundedRectPath) {
  kit::Path plain;
  // One radius of 0 is enough for square corners, even with the other at 5.
  RoundedCorner::addRoundedRectToPath({10, 10, 40, 20}, plain, 0, 5);
  EXPECT_TRUE(plain.contains({10.5, 10.5}));
  EXPECT_EQ(plain.bounds(), kit::Rect(10, 10, 40, 20));

  kit::Path rounded;
  RoundedCorner::addRoundedRectToPath({10, 10, 40, 20}, rounded, 6, 4);
  const kit::Rect b = rounded.bounds();
  EXPECT_NEAR(b.minX(), 10, 1e-9);
  EXPECT_NEAR(b.maxX(), 50, 1e-9);
  EXPECT_NEAR(b.minY(), 10, 1e-9);
  EXPECT_NEAR(b.maxY(), 30, 1e-9);
  // Corners of 6 by 4: cut at each corner, whole along the edges.
  for (kit::Point corner : {kit::Point{10.5, 10.5}, {49.5, 10.5}, {10.5, 29.5}, {49.5, 29.5}}) {
    // For the first corner the ellipse centre is (16, 14): (5.5 / 6)² + (3.5 / 4)² is about 1.6,
    // above 1, so the point is outside.
    EXPECT_FALSE(rounded.contains(corner)) << corner.x << "," << corner.y;
  }
  for (kit::Point edge : {kit::Point{30, 10.2}, {10.2, 20}, {49.8, 20}, {30, 29.8}, {30, 20}}) {
    EXPECT_TRUE(rounded.contains(edge)) << edge.x << "," << edge.y;
  }
}

TEST(UIImageRoundedCornerTest, CornersAndBorderBecomeTransparent) {
  const ImagePtr image = kit::Image::blank({40, 30}, kit::Color::red());
  const ImagePtr rounded = RoundedCorner::roundedCornerImage(image, 10, 3);
  ASSERT_TRUE(rounded);
  EXPECT_EQ(rounded->pixelWidth(), 40);
  EXPECT_EQ(rounded->pixelHeight(), 30);
  EXPECT_TRUE(rounded->hasAlpha());
  EXPECT_EQ(rounded->pixel(1, 15) >> 24, 0u);    // border
  // This pixel lies inside the 3 pixel border, so only the corner cut can clear it.
  EXPECT_EQ(rounded->pixel(4, 4) >> 24, 0u);     // corner
  EXPECT_EQ(rounded->pixel(20, 15), 0xffff0000u);
  EXPECT_EQ(rounded->pixel(20, 4), 0xffff0000u);  // just inside the border

  const ImagePtr square = RoundedCorner::roundedCornerImage(image, 0, 0);
  EXPECT_EQ(square->pixel(0, 0), 0xffff0000u);
  EXPECT_EQ(square->pixel(39, 29), 0xffff0000u);
  EXPECT_EQ(RoundedCorner::roundedCornerImage(nullptr, 4, 0), nullptr);
}

}  // namespace
