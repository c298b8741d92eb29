/*
 * Checks the alpha queries and conversions on images, the transparent border, and the mask that
 * goes with such a border. Small pictures are written and read back as rows of letters, one letter
 * per pixel, with '.' for transparent, K for black and W for white.
 */
#include <gtest/gtest.h>

#include "../kit/graphics/GraphicsTestSupport.h"
#include "ui/categories/UIImage+Alpha.h"

namespace {

using kit::ImageOrientation;
using kit::ImagePtr;
using kit::testsupport::imageFromRows;
using kit::testsupport::rowsOf;

TEST(UIImageAlphaTest, HasAlphaAndImageWithAlpha) {
  // JPEG stores no alpha channel, so a round trip through it yields a picture without one.
  const ImagePtr photo = kit::Image::fromData(std::span<const std::uint8_t>(
      kit::Image::blank({4, 4}, kit::Color::red())->encodeJPEG(0.9)));
  ASSERT_TRUE(photo);
  EXPECT_FALSE(Alpha::hasAlpha(photo));
  EXPECT_FALSE(Alpha::hasAlpha(kit::Image::blank({4, 4}, kit::Color::red())));
  EXPECT_TRUE(Alpha::hasAlpha(kit::Image::blank({4, 4}, kit::Color::red().withAlpha(0.5))));
  EXPECT_FALSE(Alpha::hasAlpha(nullptr));

  const ImagePtr withAlpha = Alpha::imageWithAlpha(photo);
  EXPECT_TRUE(Alpha::hasAlpha(withAlpha));
  EXPECT_NE(withAlpha, photo);
  EXPECT_EQ(withAlpha->pixel(2, 2), photo->pixel(2, 2));
  // A picture that already has alpha comes back as the same object, not as a copy.
  EXPECT_EQ(Alpha::imageWithAlpha(withAlpha), withAlpha);
  EXPECT_EQ(Alpha::imageWithAlpha(nullptr), nullptr);
}

TEST(UIImageAlphaTest, TransparentBorderAroundThePicture) {
  const ImagePtr image = imageFromRows({"ABC", "DEF"});
  const ImagePtr bordered = Alpha::transparentBorderImage(image, 2);
  ASSERT_TRUE(bordered);
  EXPECT_TRUE(bordered->hasAlpha());
  // Two pixels are added on each side, so 3 x 2 becomes 7 x 6.
  EXPECT_EQ(rowsOf(*bordered), (std::vector<std::string>{".......", ".......", "..ABC..", "..DEF..", ".......", "......."}));
  EXPECT_EQ(rowsOf(*Alpha::transparentBorderImage(image, 0)), (std::vector<std::string>{"ABC", "DEF"}));
  // Drawn upright.
  const ImagePtr turned = Alpha::transparentBorderImage(imageFromRows({"ABC", "DEF"}, 1, ImageOrientation::Right), 1);
  EXPECT_EQ(rowsOf(*turned), (std::vector<std::string>{"....", ".DA.", ".EB.", ".FC.", "...."}));
  EXPECT_EQ(Alpha::transparentBorderImage(nullptr, 2), nullptr);
}

TEST(UIImageAlphaTest, BorderMaskIsWhiteInsideBlackAround) {
  const ImagePtr mask = Alpha::newBorderMask(1, {4, 3});
  ASSERT_TRUE(mask);
  EXPECT_FALSE(mask->hasAlpha());
  EXPECT_EQ(rowsOf(*mask), (std::vector<std::string>{"KKKK", "KWWK", "KKKK"}));
  // A border of 5 is wider than the whole 4 x 3 mask, so no white interior is left and the result
  // is all black instead of a failure.
  EXPECT_EQ(rowsOf(*Alpha::newBorderMask(5, {4, 3})), (std::vector<std::string>{"KKKK", "KKKK", "KKKK"}));
}

}  // namespace
