#include <gtest/gtest.h>

#include "kit/graphics/Image.h"
#include "kit/ui/Screen.h"
#include "ui/categories/UIImage+SplitImageIntoTwoParts.h"

namespace {

int alphaOf(std::uint32_t p) { return static_cast<int>(p >> 24); }

TEST(SplitImageIntoTwoPartsTest, TheTwoHalvesCoverThePictureAndMeetAlongTheZigzag) {
  EXPECT_TRUE(SplitImageIntoTwoParts::splitImageIntoTwoParts(nullptr).empty());

  kit::Screen::main().setScale(2);
  // 100 x 50 points at scale 1, opaque red: at scale 2 each half is 200 x 100 pixels.
  const auto image = kit::Image::blank({100, 50}, kit::Color::red(), 1);
  const auto parts = SplitImageIntoTwoParts::splitImageIntoTwoParts(image);
  kit::Screen::main().reset();
  ASSERT_EQ(parts.size(), 2u);
  const auto& left = *parts[0];
  const auto& right = *parts[1];
  for (const auto* part : {&left, &right}) {
    EXPECT_EQ(part->pixelWidth(), 200);
    EXPECT_EQ(part->pixelHeight(), 100);
    EXPECT_EQ(part->scale(), 2);
    EXPECT_EQ(part->orientation(), kit::ImageOrientation::Up);
  }
  // Together they cover every pixel once (the seam shares its antialiased pixels).
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      const int sum = alphaOf(left.pixel(x, y)) + alphaOf(right.pixel(x, y));
      ASSERT_NEAR(sum, 255, 2) << "at " << x << "," << y;
    }
  }
  // The seam: dx = 5 points, dy = 5 points. At the top it runs left of the middle (x = 45
  // points), one leg down right of it (x = 55 points).
  EXPECT_EQ(alphaOf(left.pixel(2 * 43, 1)), 255);
  EXPECT_EQ(alphaOf(left.pixel(2 * 47, 1)), 0);
  EXPECT_EQ(alphaOf(left.pixel(2 * 53, 2 * 5)), 255);
  EXPECT_EQ(alphaOf(left.pixel(2 * 57, 2 * 5)), 0);
  EXPECT_EQ(alphaOf(right.pixel(2 * 47, 1)), 255);
  EXPECT_EQ(alphaOf(right.pixel(0, 50)), 0);
  EXPECT_EQ(alphaOf(left.pixel(199, 50)), 0);
}

}  // namespace
