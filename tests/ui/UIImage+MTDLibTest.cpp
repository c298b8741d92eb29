/*
 * Checks the stack of image contexts, view snapshots, plain colour images and the
 * picture-smoothing filter. A context can be opened by a scoped ImageContext object or by the
 * begin and end functions; both use one shared stack whose top is the current context. Closing
 * must therefore stay balanced across the two styles, which the nesting tests exercise. The
 * snapshot, colour and filter tests compare single pixels or rows of letters.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "../kit/graphics/GraphicsTestSupport.h"
#include "kit/ui/Screen.h"
#include "kit/ui/View.h"
#include "ui/categories/ImageContext.h"
#include "ui/categories/UIImage+MTDLib.h"

namespace {

using kit::Color;
using kit::ImagePtr;
using kit::Rect;
using kit::testsupport::imageFromRows;
using kit::testsupport::letterColor;

class UIImageMTDLibTest : public ::testing::Test {
 protected:
  void SetUp() override { kit::Screen::main().reset(); }
  // An ASSERT that fails returns from the test at once and can leave a context opened with the
  // function form on the stack. The loop drains the stack so that the next test starts with none;
  // it ends because the current context is null once the stack is empty.
  void TearDown() override {
    while (MTDLib::currentImageContext()) MTDLib::closeImageContext();
    kit::Screen::main().reset();
  }
};

TEST_F(UIImageMTDLibTest, ContextsNestAndCloseWithTheirScope) {
  kit::Screen::main().setScale(3);
  EXPECT_EQ(MTDLib::currentImageContext(), nullptr);
  EXPECT_EQ(MTDLib::imageFromCurrentImageContext(), nullptr);
  {
    MTDLib::ImageContext outer({10, 4});
    // Opening the scoped object pushes its own context, so the current context is that very object
    // and not a copy.
    EXPECT_EQ(MTDLib::currentImageContext(), &outer.context());
    EXPECT_EQ(outer.context().scale(), 3) << "scale 0 takes the screen's";
    {
      MTDLib::ImageContext inner({2, 2}, true, 1);
      EXPECT_EQ(MTDLib::currentImageContext(), &inner.context());
      const ImagePtr black = MTDLib::imageFromCurrentImageContext();
      ASSERT_TRUE(black);
      EXPECT_FALSE(black->hasAlpha());
      EXPECT_EQ(black->pixel(1, 1), letterColor('K')) << "an opaque context starts black";
    }
    // Leaving the inner scope closed its context, which makes the outer one current again.
    EXPECT_EQ(MTDLib::currentImageContext(), &outer.context());
    // Five of the ten points are filled. At scale 3 that is pixel columns 0 to 14 of 30, so column
    // 1 is red and column 29 is untouched.
    outer.context().fillRect(Rect(0, 0, 5, 4), Color::red());
    const ImagePtr half = outer.image();
    ASSERT_TRUE(half);
    EXPECT_EQ(half->pixelWidth(), 30);
    EXPECT_EQ(half->scale(), 3);
    EXPECT_EQ(half->pixel(1, 1), letterColor('A'));
    EXPECT_EQ(half->pixel(29, 1), 0u) << "a non-opaque context starts transparent";
    outer.close();
    EXPECT_FALSE(outer.isOpen());
    EXPECT_EQ(MTDLib::currentImageContext(), nullptr);
    // The picture must outlive the close, since by now the stack no longer holds the context.
    EXPECT_TRUE(outer.image()) << "a closed context keeps its picture";
  }
  // The function-style pair, and a close with nothing open.
  MTDLib::beginImageContextWithSize({4, 4});
  ASSERT_NE(MTDLib::currentImageContext(), nullptr);
  // The function form opens an opaque context, so its untouched pixels are black and not
  // transparent.
  EXPECT_EQ(MTDLib::imageFromCurrentImageContext()->pixel(0, 0), letterColor('K'));
  MTDLib::endImageContext();
  EXPECT_EQ(MTDLib::currentImageContext(), nullptr);
  MTDLib::endImageContext();
  EXPECT_EQ(MTDLib::currentImageContext(), nullptr);
}

TEST_F(UIImageMTDLibTest, AContextClosedByTheFunctionFormIsNotClosedTwice) {
  MTDLib::ImageContext outer({1, 1});
  {
    // This object's destructor runs after its context has already been popped. It has to notice
    // that, or it would close the outer context in its place.
    MTDLib::ImageContext inner({1, 1});
    MTDLib::closeImageContext();  // pops `inner`
    EXPECT_EQ(MTDLib::currentImageContext(), &outer.context());
  }
  // `inner` going away did not pop `outer`.
  EXPECT_EQ(MTDLib::currentImageContext(), &outer.context());
}

TEST_F(UIImageMTDLibTest, ViewSnapshotShowsAHiddenViewAndLeavesItHidden) {
  kit::Screen::main().setScale(1);
  auto view = kit::View::create(Rect(0, 0, 4, 2));
  auto left = kit::View::create(Rect(0, 0, 2, 2));
  left->setBackgroundColor(Color::green());
  view->addSubview(left);
  view->setHidden(true);
  // The view itself is hidden, yet its content must appear, so the snapshot cannot simply skip
  // hidden views. The flag is checked afterwards because the caller's view has to keep its state.
  const ImagePtr snap = MTDLib::imageFromView(*view);
  ASSERT_TRUE(snap);
  EXPECT_TRUE(view->isHidden());
  EXPECT_FALSE(snap->hasAlpha());
  EXPECT_EQ(kit::testsupport::rowsOf(*snap), (std::vector<std::string>{"BBKK", "BBKK"}))
      << "what the view does not cover is black";
  // The opposite case: a visible view must not end up hidden by whatever the snapshot does with
  // the flag.
  view->setHidden(false);
  MTDLib::imageFromView(*view);
  EXPECT_FALSE(view->isHidden());
}

TEST_F(UIImageMTDLibTest, PlainColourOfAFrameIgnoresItsOrigin) {
  const ImagePtr image = MTDLib::imageWithColor(Color::blue(), Rect(50, 60, 3, 2));
  ASSERT_TRUE(image);
  // Only the frame's 3 x 2 size counts. Had the origin been used as a drawing offset, the fill
  // would have landed outside the picture.
  EXPECT_EQ(kit::testsupport::rowsOf(*image), (std::vector<std::string>{"CCC", "CCC"}));
  EXPECT_FALSE(MTDLib::imageWithColor(Color::blue(), Rect(1, 1, 0, 3)));
  const ImagePtr small = MTDLib::imageWithColor(Color::yellow());
  ASSERT_TRUE(small);
  EXPECT_EQ(small->pixelWidth(), 8);
  EXPECT_EQ(small->pixelHeight(), 8);
}

// The filter has to meet three demands at once: even out small differences, leave large ones
// alone, and add a fixed brightness. The test picture has one feature for each.
TEST_F(UIImageMTDLibTest, BeautifySmoothsNoiseKeepsEdgesAndBrightens) {
  EXPECT_FALSE(MTDLib::beautifyImageWithImage(nullptr));
  // Left half dark grey with one bright speck, right half white.
  const int w = 32, h = 16;
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) px[static_cast<std::size_t>(y * w + x)] = x < w / 2 ? 0xff404040u : 0xffffffffu;
  }
  // The speck is only 16 steps above its surroundings (0x50 against 0x40), little enough to count
  // as noise, while the edge to white is a jump of 191.
  px[static_cast<std::size_t>(8 * w + 8)] = 0xff505050u;
  const ImagePtr image = kit::Image::fromPixels(w, h, std::move(px), 1, kit::ImageOrientation::Up, false);
  const ImagePtr pretty = MTDLib::beautifyImageWithImage(image);
  ASSERT_TRUE(pretty);
  EXPECT_EQ(pretty->pixelWidth(), w);
  EXPECT_EQ(pretty->pixelHeight(), h);
  // Takes the red byte, bits 16 to 23. The input is grey, so one channel is enough to judge the
  // result.
  const auto red = [](std::uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); };
  // Brightened by 0.05 (about 13 steps) on the flat dark part.
  EXPECT_NEAR(red(pretty->pixel(2, 2)), 0x40 + 13, 2);
  // The speck is pulled towards its neighbours.
  EXPECT_LT(red(pretty->pixel(8, 8)), 0x50 + 13);
  // The edge between the halves stays sharp: no grey ramp across it.
  EXPECT_LT(red(pretty->pixel(w / 2 - 1, 4)), 0x40 + 20);
  // White plus about 13 steps would pass 255, so the sum has to stop there and not wrap round to a
  // dark value.
  EXPECT_EQ(red(pretty->pixel(w / 2, 4)), 255);
}

}  // namespace
