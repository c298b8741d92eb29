#include "camera/ImageUtil.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "kit/graphics/Color.h"

namespace {

// An opaque or translucent picture of one pixel, given straight (not premultiplied) components.
kit::ImagePtr onePixel(int r, int g, int b, int a = 255) {
  const auto premultiply = [a](int c) { return static_cast<std::uint32_t>((c * a + 127) / 255); };
  const std::uint32_t word = (static_cast<std::uint32_t>(a) << 24) | (premultiply(r) << 16) | (premultiply(g) << 8) |
                             premultiply(b);
  return kit::Image::fromPixels(1, 1, {word}, 1, kit::ImageOrientation::Up, a != 255);
}

std::array<int, 4> firstPixel(const kit::ImagePtr& image) {
  const std::uint32_t p = image->pixel(0, 0);
  return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff),
          static_cast<int>(p >> 24)};
}

struct PixelCase {
  const char* name;
  int filterId;
  std::array<int, 4> in;   // straight RGBA
  std::array<int, 4> out;  // RGBA of the result
};

TEST(ImageUtilTest, RecoloursPixelsAsTheFiltersPromise) {
  const PixelCase cases[] = {
      {"LOMO on black: the offset clamps to 0", 1, {0, 0, 0, 255}, {0, 0, 0, 255}},
      {"LOMO on white clamps to 255", 1, {255, 255, 255, 255}, {255, 255, 255, 255}},
      {"LOMO on mid grey", 1, {128, 128, 128, 255}, {170, 157, 144, 255}},
      {"黑白 truncates 196.1", 2, {100, 150, 200, 255}, {196, 196, 196, 255}},
      {"浪漫 on black is its offset", 9, {0, 0, 0, 255}, {63, 63, 63, 255}},
      {"transparent under LOMO comes out black", 1, {0, 0, 0, 0}, {0, 0, 0, 255}},
      {"transparent under 复古 comes out as its offset", 3, {0, 0, 0, 0}, {40, 40, 40, 255}},
      // The filter reads the stored premultiplied components: half-transparent red (255 at alpha
      // 128) is read as 128, not as 255, and the alpha byte is dropped.
      {"half-transparent red under 酒红", 7, {255, 0, 0, 128}, {153, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = ImageUtil::filteredImage(onePixel(c.in[0], c.in[1], c.in[2], c.in[3]), c.filterId);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->hasAlpha());
    EXPECT_EQ(firstPixel(result), c.out);
  }
}

// (100, 150, 200) through every matrix, worked out by hand: R×r + G×g + B×b + offset, truncated
// and clamped. Single precision matters where the decimal sum is a whole number: 蓝调's red is
// 210 − 210 + 120 − 31 = 89 in decimals, but 2.1f×100 + −1.4f×150 in floats falls just short, so
// the truncation gives 88.
TEST(ImageUtilTest, EveryMatrixGivesItsHandWorkedPixel) {
  const std::array<std::array<int, 3>, 13> expected = {{
      {131, 201, 255},  // LOMO: 131.9, 201.9, 261.9
      {196, 196, 196},  // 黑白: 196.1
      {155, 155, 155},  // 复古: 155.8
      {18, 128, 213},   // 哥特
      {0, 201, 255},    // 锐色: −78.4, 201.6, 451.6
      {198, 218, 218},  // 淡雅: 198.3, 218.3, 218.3
      {120, 135, 160},  // 酒红
      {90, 165, 180},   // 青柠
      {153, 198, 243},  // 浪漫
      {154, 199, 244},  // 光晕: 154.9, 199.9, 244.9
      {88, 179, 255},   // 蓝调: 89 − float error, 179, 349
      {191, 191, 241},  // 梦幻: 191.5, 191.5, 241.5
      {33, 98, 133},    // 夜色: 33.4, 98.4, 133.4
  }};
  for (int id = 1; id <= 13; ++id) {
    SCOPED_TRACE(ImageUtil::filterNames()[static_cast<std::size_t>(id)]);
    const auto result = ImageUtil::filteredImage(onePixel(100, 150, 200), id);
    ASSERT_TRUE(result);
    const auto& e = expected[static_cast<std::size_t>(id - 1)];
    EXPECT_EQ(firstPixel(result), (std::array<int, 4>{e[0], e[1], e[2], 255}));
  }
}

TEST(ImageUtilTest, IdZeroIsThePhotoItselfAndUnknownIdsGiveNothing) {
  const auto photo = onePixel(10, 20, 30);
  EXPECT_EQ(ImageUtil::filteredImage(photo, 0), photo);
  for (int id : {-1, 14, 100}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(ImageUtil::filteredImage(photo, id), nullptr);
    EXPECT_EQ(ImageUtil::colorMatrix(id), nullptr);
  }
  EXPECT_EQ(ImageUtil::colorMatrix(0), nullptr);
  EXPECT_EQ(ImageUtil::filteredImage(nullptr, 1), nullptr);
}

TEST(ImageUtilTest, TheVectorLoopGivesTheScalarLoopsBytesForEveryMatrix) {
  std::mt19937 random(20261212);
  std::vector<std::uint32_t> pixels(1'000'000);
  for (auto& p : pixels) {
    // Premultiplied words: no component above its alpha.
    const std::uint32_t a = random() & 0xff;
    auto c = [&] { return a == 0 ? 0u : static_cast<std::uint32_t>(random() % (a + 1)); };
    p = (a << 24) | (c() << 16) | (c() << 8) | c();
  }
  std::vector<std::uint32_t> vectorised(pixels.size()), scalar(pixels.size());
  for (int id = 1; id <= 13; ++id) {
    SCOPED_TRACE(id);
    const kit::ColorMatrix& m = *ImageUtil::colorMatrix(id);
    kit::Filters::applyColorMatrixPremultiplied(pixels.data(), vectorised.data(), pixels.size(), m, true);
    kit::Filters::applyColorMatrixPremultiplied(pixels.data(), scalar.data(), pixels.size(), m, false);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) differing += vectorised[i] != scalar[i];
    EXPECT_EQ(differing, 0u);
  }
}

TEST(ImageUtilTest, KeepsThePixelSizeOfAPhoto) {
  const auto photo = kit::Image::blank({7, 5}, kit::Color::white(), 2);
  const auto result = ImageUtil::imageWithImage(photo, ImageUtil::colorMatrix(1));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->pixelWidth(), photo->pixelWidth());
  EXPECT_EQ(result->pixelHeight(), photo->pixelHeight());
  EXPECT_EQ(result->scale(), 1);
}

}  // namespace
