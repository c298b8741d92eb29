/*
 * Recolours a photo through a colour matrix picked by filter id. filteredImage turns the id into a
 * matrix and passes it to imageWithImage, which leaves the pixel work to kit::Filters. Names and
 * matrices are two tables tied only by their order, so a new filter needs an entry at the matching
 * place in both and a higher kFilterCount.
 */
#include "camera/ImageUtil.h"

namespace {

// Rows R', G', B', A' of five entries each; the A' row always passes alpha through.
constexpr kit::ColorMatrix row3(float r0, float r1, float r2, float ro, float g0, float g1, float g2, float go,
                                float b0, float b1, float b2, float bo) {
  // The fourth entry of each colour row is 0, so the source alpha adds nothing to a colour; the
  // fifth is the offset added at the end.
  return {r0, r1, r2, 0, ro, g0, g1, g2, 0, go, b0, b1, b2, 0, bo, 0, 0, 0, 1, 0};
}

// Entry 0 belongs to id 1. For a grey pixel of 100, 100, 100 the first matrix gives red 170 + 10 +
// 10 - 73.1 = 116.9, stored as 116, green 106 and blue 96. A white pixel gives red 484.5 - 73.1 =
// 411.4, clamped to 255.
const kit::ColorMatrix kMatrices[ImageUtil::kFilterCount - 1] = {
    row3(1.7f, 0.1f, 0.1f, -73.1f, 0, 1.7f, 0.1f, -73.1f, 0, 0.1f, 1.6f, -73.1f),                  // LOMO
    row3(0.8f, 1.6f, 0.2f, -163.9f, 0.8f, 1.6f, 0.2f, -163.9f, 0.8f, 1.6f, 0.2f, -163.9f),         // 黑白
    row3(0.2f, 0.5f, 0.1f, 40.8f, 0.2f, 0.5f, 0.1f, 40.8f, 0.2f, 0.5f, 0.1f, 40.8f),               // 复古
    row3(1.9f, -0.3f, -0.2f, -87, -0.2f, 1.7f, -0.1f, -87, -0.1f, -0.6f, 2, -87),                  // 哥特
    row3(4.8f, -1, -0.1f, -388.4f, -0.5f, 4.4f, -0.1f, -388.4f, -0.5f, -1, 5.2f, -388.4f),         // 锐色
    row3(0.6f, 0.3f, 0.1f, 73.3f, 0.2f, 0.7f, 0.1f, 73.3f, 0.2f, 0.3f, 0.4f, 73.3f),               // 淡雅
    row3(1.2f, 0, 0, 0, 0, 0.9f, 0, 0, 0, 0, 0.8f, 0),                                             // 酒红
    row3(0.9f, 0, 0, 0, 0, 1.1f, 0, 0, 0, 0, 0.9f, 0),                                             // 青柠
    row3(0.9f, 0, 0, 63, 0, 0.9f, 0, 63, 0, 0, 0.9f, 63),                                          // 浪漫
    row3(0.9f, 0, 0, 64.9f, 0, 0.9f, 0, 64.9f, 0, 0, 0.9f, 64.9f),                                 // 光晕
    row3(2.1f, -1.4f, 0.6f, -31, -0.3f, 2, -0.3f, -31, -1.1f, -0.2f, 2.6f, -31),                   // 蓝调
    row3(0.8f, 0.3f, 0.1f, 46.5f, 0.1f, 0.9f, 0, 46.5f, 0.1f, 0.3f, 0.7f, 46.5f),                  // 梦幻
    row3(1, 0, 0, -66.6f, 0, 1.1f, 0, -66.6f, 0, 0, 1, -66.6f),                                    // 夜色
};

}  // namespace

const std::array<std::string, ImageUtil::kFilterCount>& ImageUtil::filterNames() {
  static const std::array<std::string, kFilterCount> names = {
      "原图", "LOMO", "黑白", "复古", "哥特", "锐色", "淡雅", "酒红", "青柠", "浪漫", "光晕", "蓝调", "梦幻", "夜色"};
  return names;
}

const kit::ColorMatrix* ImageUtil::colorMatrix(int filterId) {
  // Id 0 has no matrix, and the table is one shorter than the list of names: id 13 reads entry 12,
  // the last, and id 14 is refused.
  if (filterId < 1 || filterId >= kFilterCount) return nullptr;
  return &kMatrices[filterId - 1];
}

kit::ImagePtr ImageUtil::imageWithImage(const kit::ImagePtr& image, const kit::ColorMatrix* matrix) {
  if (!image || !matrix) return nullptr;
  auto result = kit::Filters::applyColorMatrix(image, *matrix, kit::Filters::MatrixAlpha::PremultipliedOpaque);
  // At scale 1 the size in points equals the size in pixels, so a 600-pixel-wide photo that came
  // in at scale 2 goes from 300 points wide to 600.
  return result ? result->withScale(1) : nullptr;
}

kit::ImagePtr ImageUtil::imageWithImage2(const kit::ImagePtr& image, const kit::ColorMatrix* matrix) {
  return imageWithImage(image, matrix);
}

kit::ImagePtr ImageUtil::filteredImage(const kit::ImagePtr& image, int filterId) {
  // Hands back the caller's own pointer, without a copy and without the change of scale; a null
  // photo comes back as null.
  if (filterId == 0) return image;
  const kit::ColorMatrix* matrix = colorMatrix(filterId);
  return matrix ? imageWithImage(image, matrix) : nullptr;
}
