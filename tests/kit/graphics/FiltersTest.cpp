#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "kit/graphics/Filters.h"

namespace kit {
namespace {

// Rows of 20 weights as the filter camera stores them.
const ColorMatrix kLomo = {1.7f, 0.1f, 0.1f, 0, -73.1f, 0, 1.7f, 0.1f, 0, -73.1f, 0, 0.1f, 1.6f, 0, -73.1f, 0, 0, 0, 1, 0};
const ColorMatrix kMono = {0.8f, 1.6f, 0.2f, 0, -163.9f, 0.8f, 1.6f, 0.2f, 0, -163.9f,
                           0.8f, 1.6f, 0.2f, 0, -163.9f, 0,    0,    0,    1, 0};

TEST(FiltersTest, MatrixOnSinglePixels) {
  struct Case {
    const ColorMatrix* matrix;
    std::array<int, 4> in, out;
  };
  const Case cases[] = {
      {&kLomo, {0, 0, 0, 255}, {0, 0, 0, 255}},          // -73.1 clamps to 0
      {&kLomo, {255, 255, 255, 255}, {255, 255, 255, 255}},
      {&kLomo, {128, 128, 128, 255}, {170, 157, 144, 255}},
      {&kMono, {100, 150, 200, 255}, {196, 196, 196, 255}},  // 196.1 truncated
  };
  for (const auto& c : cases) EXPECT_EQ(Filters::applyColorMatrix(c.in, *c.matrix), c.out);
  const auto same = Filters::applyColorMatrix(std::array<int, 4>{12, 34, 56, 78}, Filters::identityMatrix());
  EXPECT_EQ(same, (std::array<int, 4>{12, 34, 56, 78}));
}

TEST(FiltersTest, MatrixOnImagesWorksOnStraightColour) {
  const Color translucent = Color::fromRGBA8(200, 100, 50, 128);
  const ImagePtr image = Image::fromPixels(2, 1, {translucent.premultipliedARGB(), 0xff808080u}, 2,
                                           ImageOrientation::Right, true);
  const ImagePtr same = Filters::applyColorMatrix(image, Filters::identityMatrix());
  ASSERT_TRUE(same);
  EXPECT_EQ(same->pixel(0, 0), image->pixel(0, 0));
  EXPECT_EQ(same->pixel(1, 0), image->pixel(1, 0));
  EXPECT_EQ(same->scale(), 2);
  EXPECT_EQ(same->orientation(), ImageOrientation::Right);

  // The matrix sees the colour (200, 100, 50), not its premultiplied (100, 50, 25).
  const ImagePtr mono = Filters::applyColorMatrix(image, kMono);
  const Color c = mono->getPixel(0, 0);
  const int expected = static_cast<int>(200 * 0.8f + 100 * 1.6f + 50 * 0.2f - 163.9f);  // 166
  EXPECT_NEAR(c.red8(), expected, 1);
  EXPECT_EQ(c.alpha8(), 128);

  // Opaque results: a transparent pixel comes out as the matrix's colour for (0, 0, 0, 0).
  const ColorMatrix warm = {0.2f, 0.5f, 0.1f, 0, 40.8f, 0.2f, 0.5f, 0.1f, 0, 40.8f, 0.2f, 0.5f, 0.1f, 0, 40.8f, 0, 0, 0, 1, 0};
  const ImagePtr clear = Image::fromPixels(1, 1, {0u});
  const ImagePtr opaque = Filters::applyColorMatrix(clear, warm, Filters::MatrixAlpha::Opaque);
  EXPECT_EQ(opaque->pixel(0, 0), 0xff282828u);
  EXPECT_FALSE(opaque->hasAlpha());
  EXPECT_EQ(Filters::applyColorMatrix(nullptr, warm), nullptr);
}

TEST(FiltersTest, PremultipliedModeReadsTheStoredComponentsAndDropsAlpha) {
  // Half-transparent (200, 100, 50) is stored as about (100, 50, 25): this mode reads those, where
  // the other modes read the straight colour.
  const Color translucent = Color::fromRGBA8(200, 100, 50, 128);
  const ImagePtr image = Image::fromPixels(1, 1, {translucent.premultipliedARGB()}, 2, ImageOrientation::Right, true);
  const std::uint32_t stored = image->pixel(0, 0);
  const ImagePtr straight = Filters::applyColorMatrix(image, Filters::identityMatrix(), Filters::MatrixAlpha::Opaque);
  const ImagePtr raw =
      Filters::applyColorMatrix(image, Filters::identityMatrix(), Filters::MatrixAlpha::PremultipliedOpaque);
  ASSERT_TRUE(straight && raw);
  EXPECT_EQ(raw->pixel(0, 0), stored | 0xff000000u);
  EXPECT_NEAR(straight->getPixel(0, 0).red8(), 200, 1);
  EXPECT_FALSE(raw->hasAlpha());
  EXPECT_EQ(raw->scale(), 2);
  EXPECT_EQ(raw->orientation(), ImageOrientation::Right);
}

double stddevOf(const Image& image, int x0, int x1) {
  double sum = 0, sq = 0;
  int n = 0;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = x0; x < x1; ++x) {
      const double v = (image.pixel(x, y) >> 8) & 0xff;
      sum += v, sq += v * v, ++n;
    }
  }
  const double mean = sum / n;
  return std::sqrt(sq / n - mean * mean);
}

TEST(FiltersTest, SmoothingReducesNoiseButKeepsTheEdge) {
  // Left half dark, right half light, both with noise of a few levels. Radius 7 takes the path
  // for wide windows (lines found at half size), an odd width its last lone column.
  struct Case {
    int w;
    double radius;
    int step;  // at least this much of the 130 levels stays between the edge's two pixels
  };
  // Wide windows spread their lines from half size: the edge's own two pixels lose a little more.
  for (const Case c : {Case{40, 3, 100}, Case{40, 7, 85}, Case{41, 7, 85}}) {
    SCOPED_TRACE("width " + std::to_string(c.w) + ", radius " + std::to_string(c.radius));
    const int w = c.w, h = 21;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-12, 12);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const auto v = static_cast<std::uint32_t>((x < 20 ? 60 : 190) + noise(random));
        pixels.push_back(0xff000000u | (v << 16) | (v << 8) | v);
      }
    }
    const ImagePtr image = Image::fromPixels(w, h, std::move(pixels), 1, ImageOrientation::Up, false);
    const ImagePtr smooth = Filters::smoothSkin(image, 1.0, c.radius);
    ASSERT_TRUE(smooth);
    EXPECT_FALSE(smooth->hasAlpha());
    EXPECT_LT(stddevOf(*smooth, 4, 16), stddevOf(*image, 4, 16) / 2);
    EXPECT_LT(stddevOf(*smooth, 24, 36), stddevOf(*image, 24, 36) / 2);
    // Across the edge the step stays: neighbours differ by nearly the full 130 levels.
    for (int y = 2; y < h - 2; ++y) {
      const int left = static_cast<int>((smooth->pixel(19, y) >> 8) & 0xff);
      const int right = static_cast<int>((smooth->pixel(20, y) >> 8) & 0xff);
      EXPECT_GT(right - left, c.step) << y;
    }
    // The far column and row keep their side's level.
    EXPECT_NEAR(static_cast<int>(smooth->pixel(w - 1, h - 1) & 0xff), 190, 12);
    EXPECT_EQ(Filters::smoothSkin(image, 0, c.radius), image);  // nothing to do
    // Half the amount lies between the original and the full smoothing.
    const ImagePtr half = Filters::smoothSkin(image, 0.5, c.radius);
    const double s = stddevOf(*half, 4, 16);
    EXPECT_LT(s, stddevOf(*image, 4, 16));
    EXPECT_GT(s, stddevOf(*smooth, 4, 16));
  }
}

TEST(FiltersTest, BrightnessAddsToEveryComponent) {
  const ImagePtr image = Image::fromPixels(2, 1, {0xff102030u, Color::fromRGBA8(100, 100, 100, 128).premultipliedARGB()});
  const ImagePtr brighter = Filters::brightness(image, 0.05);  // 13 levels
  EXPECT_EQ(brighter->pixel(0, 0), 0xff1d2d3du);
  EXPECT_NEAR(brighter->getPixel(1, 0).red8(), 113, 1);
  EXPECT_EQ(brighter->getPixel(1, 0).alpha8(), 128);
  EXPECT_EQ(Filters::brightness(image, -1)->pixel(0, 0), 0xff000000u);
}

}  // namespace
}  // namespace kit
