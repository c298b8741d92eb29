/*
 * Renders the dashed line view into an image and compares single pixels of it. Positions are given
 * in points and the render scale is 2, so a one-point dash covers two pixels. Where the dashes
 * start and stop follows from the view's frame, and the colour is grey while none is set.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "../kit/ui/UiTestSupport.h"
#include "kit/ui/Renderer.h"
#include "ui/views/MCImaginaryLine.h"

using kit::Rect;

namespace {

constexpr std::uint32_t kClear = 0x00000000;
constexpr std::uint32_t kGrey = 0xFFCCCCCC;
constexpr std::uint32_t kLineRed = 0xFFFF0000;
constexpr double kScale = 2;

class MCImaginaryLineTest : public uitest::UiTest {
 protected:
  std::shared_ptr<MCImaginaryLine> makeLine(const Rect& frame) {
    auto line = std::make_shared<MCImaginaryLine>(frame);
    window->addSubview(line);
    return line;
  }
  // The pixel of the top row at `x` points.
  static std::uint32_t topAt(const kit::ImagePtr& image, double x) {
    // The cast cuts off the fraction: 0.25 points become 0.5 and so pixel 0, and 1.25 become 2.5
    // and so pixel 2, the first pixel of each point.
    return image->pixel(static_cast<int>(x * kScale), 0);
  }
};

TEST_F(MCImaginaryLineTest, DashesRunAlongTheTopEdgeBetweenTheFramesEdges) {
  struct Case {
    const char* name;
    Rect frame;
    std::vector<std::pair<double, std::uint32_t>> top;  // (x in points, pixel)
  };
  // Counted from the start of the line, even points are drawn and odd ones left out. In the first
  // case 178 lies 188 points from -10 and is grey, while 179 lies 189 away and is clear.
  const std::vector<Case> cases = {
      // From x -10 to x 180: one point drawn, one point left out, ending 20 points short.
      {"at the origin", Rect(0, 0, 200, 4),
       {{0.25, kGrey}, {1.25, kClear}, {2.25, kGrey}, {100.25, kGrey}, {178.25, kGrey}, {179.25, kClear},
        {182.25, kClear}, {190.25, kClear}}},
      // From x 20 (left - 10) to x 240, beyond the view's right edge.
      {"moved right", Rect(30, 10, 200, 4),
       {{10.25, kClear}, {19.25, kClear}, {20.25, kGrey}, {21.25, kClear}, {190.25, kGrey}, {199.25, kClear}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto line = makeLine(c.frame);
    auto image = kit::renderToImage(*line, kScale);
    for (const auto& [x, pixel] : c.top) {
      SCOPED_TRACE(x);
      EXPECT_EQ(topAt(image, x), pixel);
    }
    // Only the top edge is drawn on.
    EXPECT_EQ(image->pixel(static_cast<int>(2.25 * kScale), static_cast<int>(2 * kScale)), kClear);
    line->removeFromSuperview();
  }
}

TEST_F(MCImaginaryLineTest, ANewColourReplacesTheLine) {
  auto line = makeLine(Rect(0, 0, 200, 4));
  EXPECT_EQ(line->lineColor(), std::nullopt);
  EXPECT_EQ(topAt(kit::renderToImage(*line, kScale), 0.25), kGrey);

  line->setLineColor(kit::Color::red());
  EXPECT_TRUE(line->needsDisplay());
  auto image = kit::renderToImage(*line, kScale);
  for (double x = 0.25; x < 180; x += 1) {
    // Grey left anywhere under or between the red dashes would fail here.
    const std::uint32_t pixel = topAt(image, x);
    ASSERT_TRUE(pixel == kLineRed || pixel == kClear) << "at x " << x;
  }
  // A row with nothing drawn would pass the loop, so one known dash is checked too.
  EXPECT_EQ(topAt(image, 4.25), kLineRed);

  line->setLineColor(std::nullopt);
  EXPECT_EQ(topAt(kit::renderToImage(*line, kScale), 4.25), kGrey);
}

}  // namespace
