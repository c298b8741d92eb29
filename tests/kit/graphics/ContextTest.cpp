#include <gtest/gtest.h>

#include <utility>

#include "GraphicsTestSupport.h"
#include "kit/graphics/Context.h"

namespace kit {
namespace {

using testsupport::imageFromRows;
using testsupport::rowsOf;

int alphaAt(const Image& image, int x, int y) { return static_cast<int>(image.pixel(x, y) >> 24); }

TEST(ContextTest, DrawsInPointsAtTheScale) {
  Context context(20, 20, 2);
  EXPECT_EQ(context.size(), (Size{10, 10}));
  context.fillRect({0, 0, 5, 5}, Color::red());
  const ImagePtr image = context.makeImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->scale(), 2);
  EXPECT_EQ(image->size(), (Size{10, 10}));
  EXPECT_EQ(image->pixel(9, 9), 0xffff0000u);
  EXPECT_EQ(image->pixel(10, 10), 0u);
  EXPECT_TRUE(image->hasAlpha());

  context.translate(5, 0);
  context.scaleBy(2, 1);
  const AffineTransform t = context.transform();
  EXPECT_EQ(t.apply(Point{1, 1}), (Point{7, 1}));
  EXPECT_FALSE(Context::forSize({3, 3}, 1, true).makeImage()->hasAlpha());
}

TEST(ContextTest, ClipsToRectsAndPaths) {
  Context context(30, 30, 1);
  context.save();
  Path ring = Path::rect({0, 0, 30, 30});
  ring.addRect({10, 10, 10, 10});
  context.clipToPath(ring, FillRule::EvenOdd);
  context.fillRect({0, 0, 30, 30}, Color::blue());
  context.restore();
  const ImagePtr ringImage = context.makeImage();
  EXPECT_EQ(alphaAt(*ringImage, 15, 15), 0);  // the hole
  EXPECT_EQ(alphaAt(*ringImage, 5, 5), 255);

  Context clipped(30, 30, 1);
  clipped.clipToRect({0, 0, 10, 30});
  clipped.fillPath(Path::ellipse({0, 0, 30, 30}), Color::green());
  const ImagePtr half = clipped.makeImage();
  EXPECT_EQ(alphaAt(*half, 8, 15), 255);
  EXPECT_EQ(alphaAt(*half, 15, 15), 0);
  EXPECT_EQ(clipped.clipBounds(), Rect(0, 0, 10, 30));
}

TEST(ContextTest, FillRulesOfFilledPaths) {
  Path overlap = Path::rect({0, 0, 20, 20});
  overlap.addRect({10, 10, 20, 20});
  Context nonZero(30, 30, 1), evenOdd(30, 30, 1);
  nonZero.fillPath(overlap, Color::black(), FillRule::NonZero);
  evenOdd.fillPath(overlap, Color::black(), FillRule::EvenOdd);
  EXPECT_EQ(alphaAt(*nonZero.makeImage(), 15, 15), 255);
  EXPECT_EQ(alphaAt(*evenOdd.makeImage(), 15, 15), 0);
  EXPECT_EQ(alphaAt(*evenOdd.makeImage(), 5, 5), 255);
}

TEST(ContextTest, StrokesWithDashes) {
  Path line;
  line.moveTo({0, 5});
  line.lineTo({40, 5});
  Context solid(40, 10, 1), dashed(40, 10, 1);
  solid.strokePath(line, Color::black(), 2);
  dashed.strokePath(line, Color::black(), 2, {4, 4});
  const ImagePtr s = solid.makeImage(), d = dashed.makeImage();
  EXPECT_EQ(alphaAt(*s, 6, 5), 255);
  EXPECT_EQ(alphaAt(*s, 6, 2), 0);
  EXPECT_EQ(alphaAt(*d, 2, 5), 255);   // first dash
  EXPECT_EQ(alphaAt(*d, 6, 5), 0);     // first gap
  EXPECT_EQ(alphaAt(*d, 10, 5), 255);  // second dash
  // A pattern cairo would refuse draws solid instead of breaking the context.
  Context refused(40, 10, 1);
  refused.strokePath(line, Color::black(), 2, {-1, 2});
  refused.fillRect({0, 0, 1, 1}, Color::black());
  EXPECT_EQ(alphaAt(*refused.makeImage(), 6, 5), 255);
  EXPECT_EQ(alphaAt(*refused.makeImage(), 0, 0), 255);
}

TEST(ContextTest, TransparencyLayerAppliesAlphaToTheGroup) {
  // Two overlapping opaque squares at half alpha: as a group the overlap is as light as the rest;
  // drawn one by one it is darker.
  Context group(30, 10, 1), single(30, 10, 1);
  group.beginTransparencyLayer();
  group.fillRect({0, 0, 20, 10}, Color::black());
  group.fillRect({10, 0, 20, 10}, Color::black());
  group.endTransparencyLayer(0.5);
  single.setAlpha(0.5);
  single.fillRect({0, 0, 20, 10}, Color::black());
  single.fillRect({10, 0, 20, 10}, Color::black());
  const ImagePtr g = group.makeImage(), s = single.makeImage();
  EXPECT_NEAR(alphaAt(*g, 15, 5), 128, 1);
  EXPECT_NEAR(alphaAt(*g, 5, 5), 128, 1);
  EXPECT_NEAR(alphaAt(*s, 5, 5), 128, 1);
  EXPECT_NEAR(alphaAt(*s, 15, 5), 191, 1);
  // Alpha belongs to the saved state.
  single.save();
  single.setAlpha(0.2);
  single.restore();
  EXPECT_EQ(single.alpha(), 0.5);
  // An end without a begin is ignored.
  group.endTransparencyLayer(0.5);
  EXPECT_TRUE(group.makeImage());
}

TEST(ContextTest, DrawsEveryOrientationUpright) {
  // The bitmap    A B C     as the eight EXIF orientations say to show it.
  //               D E F
  struct Case {
    ImageOrientation orientation;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {ImageOrientation::Up, {"ABC", "DEF"}},
      {ImageOrientation::Down, {"FED", "CBA"}},
      {ImageOrientation::UpMirrored, {"CBA", "FED"}},
      {ImageOrientation::DownMirrored, {"DEF", "ABC"}},
      {ImageOrientation::Left, {"CF", "BE", "AD"}},   // turned a quarter counter-clockwise
      {ImageOrientation::Right, {"DA", "EB", "FC"}},  // turned a quarter clockwise
      {ImageOrientation::LeftMirrored, {"AD", "BE", "CF"}},
      {ImageOrientation::RightMirrored, {"FC", "EB", "DA"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    const ImagePtr image = imageFromRows({"ABC", "DEF"}, 1, c.orientation);
    const Size size = image->size();
    Context context = Context::forSize(size, 1);
    context.drawImage(*image, {0, 0, size.width, size.height}, InterpolationQuality::None);
    EXPECT_EQ(rowsOf(*context.makeImage()), c.shown);
  }
}

TEST(ContextTest, InterpolationQualityWhenScaling) {
  const ImagePtr checker = imageFromRows({"KW", "WK"});
  Context none(4, 4, 1), high(4, 4, 1);
  none.drawImage(*checker, {0, 0, 4, 4}, InterpolationQuality::None);
  high.drawImage(*checker, {0, 0, 4, 4}, InterpolationQuality::High);
  EXPECT_EQ(rowsOf(*none.makeImage()), (std::vector<std::string>{"KKWW", "KKWW", "WWKK", "WWKK"}));
  // Smoothing blends across the middle and keeps the outer edges opaque.
  const ImagePtr smooth = high.makeImage();
  const std::uint32_t mid = smooth->pixel(1, 1) & 0xff;
  EXPECT_GT(mid, 0u);
  EXPECT_LT(mid, 255u);
  EXPECT_EQ(alphaAt(*smooth, 0, 0), 255);
  EXPECT_EQ(alphaAt(*smooth, 3, 3), 255);
}

TEST(ContextTest, DrawsIntoAWindowSurface) {
  cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  {
    Context context(window, 2);
    EXPECT_EQ(context.size(), (Size{4, 4}));
    context.fillRect({2, 2, 2, 2}, Color::white());
    const ImagePtr snapshot = context.makeImage();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->pixel(5, 5), 0xffffffffu);
  }
  cairo_surface_flush(window);
  const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(window));
  const int stride = cairo_image_surface_get_stride(window) / 4;
  EXPECT_EQ(data[5 * stride + 5], 0xffffffffu);
  EXPECT_EQ(data[0], 0u);
  cairo_surface_destroy(window);
}

// Screen-sized bitmaps reuse the memory of ones let go: a new one still starts clear, and one
// still held is never drawn over by another.
TEST(ContextTest, AScreenSizedBitmapStartsClearAndKeepsItsOwnPixels) {
  constexpr int kW = 750, kH = 1334;
  auto filled = [](Color color) {
    Context context(kW, kH, 2);
    context.fillRect({0, 0, kW / 4.0, kH / 4.0}, color);  // the top left quarter of the pixels
    return context.takeImage();
  };
  const ImagePtr red = filled(Color::red());
  ASSERT_TRUE(red);
  for (int round = 0; round < 3; ++round) {
    // Let go of the last bitmap drawn, then make a fresh one of the same size.
    { const ImagePtr dropped = filled(Color::blue()); }
    Context fresh(kW, kH, 2);
    const ImagePtr clear = fresh.makeImage();
    ASSERT_TRUE(clear);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{kW / 2, kH / 2}, std::pair{kW - 1, kH - 1}}) {
      EXPECT_EQ(clear->pixel(x, y), 0u) << "round " << round << " at " << x << ", " << y;
    }
    const ImagePtr green = filled(Color::green());
    EXPECT_EQ(green->pixel(10, 10), 0xff00ff00u);
  }
  EXPECT_EQ(red->pixel(10, 10), 0xffff0000u);
  EXPECT_EQ(red->pixel(kW - 1, kH - 1), 0u);
}

}  // namespace
}  // namespace kit
