#include <gtest/gtest.h>

#include <numbers>

#include "kit/graphics/Path.h"

namespace kit {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(PathTest, FillRulesDecideOverlapsAndHoles) {
  // Two overlapping squares drawn the same way round, and a square with a hole drawn the other way.
  Path overlap;
  overlap.addRect({0, 0, 10, 10});
  overlap.addRect({5, 5, 10, 10});
  Path ring;
  ring.addRect({0, 0, 30, 30});
  ring.moveTo({10, 10});
  ring.lineTo({10, 20});
  ring.lineTo({20, 20});
  ring.lineTo({20, 10});
  ring.close();
  Path sameWayHole;
  sameWayHole.addRect({0, 0, 30, 30});
  sameWayHole.addRect({10, 10, 10, 10});

  struct Case {
    const Path* path;
    Point p;
    bool nonZero, evenOdd;
  };
  const Case cases[] = {
      {&overlap, {2, 2}, true, true},       {&overlap, {7, 7}, true, false},    {&overlap, {12, 12}, true, true},
      {&overlap, {12, 2}, false, false},    {&ring, {15, 15}, false, false},    {&ring, {5, 5}, true, true},
      {&sameWayHole, {15, 15}, true, false}, {&sameWayHole, {31, 15}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
    EXPECT_EQ(c.path->contains(c.p, FillRule::NonZero), c.nonZero);
    EXPECT_EQ(c.path->contains(c.p, FillRule::EvenOdd), c.evenOdd);
  }
}

TEST(PathTest, ArcsGoTheWayAsked) {
  // From 0 to a quarter turn: clockwise on screen (y down) is the short way through the lower
  // right; the other way round is three quarters through the top and the left.
  Path shortWay;
  shortWay.moveTo({0, 0});
  shortWay.arc({0, 0}, 10, 0, kPi / 2, true);
  shortWay.close();
  Path longWay;
  longWay.moveTo({0, 0});
  longWay.arc({0, 0}, 10, 0, kPi / 2, false);
  longWay.close();
  EXPECT_TRUE(shortWay.contains({4, 4}));
  EXPECT_FALSE(shortWay.contains({-4, -4}));
  EXPECT_FALSE(longWay.contains({4, 4}));
  EXPECT_TRUE(longWay.contains({-4, -4}));
  EXPECT_TRUE(longWay.contains({4, -4}));

  const Rect quarter = shortWay.bounds();
  EXPECT_NEAR(quarter.minX(), 0, 1e-9);
  EXPECT_NEAR(quarter.maxX(), 10, 1e-9);
  EXPECT_NEAR(quarter.maxY(), 10, 1e-9);

  Path circle;
  circle.arc({5, 5}, 5, 0, 2 * kPi, true);
  EXPECT_TRUE(circle.contains({5, 5}));
  EXPECT_FALSE(circle.contains({0.5, 0.5}));
  EXPECT_NEAR(circle.bounds().width(), 10, 1e-6);
}

TEST(PathTest, ShapesBoundsAndCorners) {
  const Path ellipse = Path::ellipse({10, 20, 40, 20});
  const Rect b = ellipse.bounds();
  EXPECT_NEAR(b.minX(), 10, 1e-9);
  EXPECT_NEAR(b.minY(), 20, 1e-9);
  EXPECT_NEAR(b.width(), 40, 1e-9);
  EXPECT_NEAR(b.height(), 20, 1e-9);
  EXPECT_TRUE(ellipse.contains({30, 30}));
  EXPECT_FALSE(ellipse.contains({11, 21}));

  const Path rounded = Path::roundedRect({0, 0, 100, 50}, 10);
  EXPECT_FALSE(rounded.contains({1, 1}));      // cut corner
  EXPECT_TRUE(rounded.contains({5, 25}));      // straight edge
  EXPECT_TRUE(rounded.contains({4, 4}));       // inside the arc (the arc passes ~ (2.9, 2.9))
  EXPECT_TRUE(Path::roundedRect({0, 0, 10, 10}, 50).contains({5, 5}));  // radius clamped: a circle
  EXPECT_FALSE(Path::roundedRect({0, 0, 10, 10}, 50).contains({0.5, 0.5}));
  EXPECT_EQ(Path().bounds(), Rect());
}

TEST(PathTest, ArcToRoundsACornerTangentially) {
  Path p;
  p.moveTo({0, 0});
  p.arcTo({10, 0}, {10, 10}, 4);
  p.lineTo({10, 10});
  // The corner's arc ends where the second line starts, 4 below the corner.
  ASSERT_GE(p.elements().size(), 3u);
  const Point start = p.elements()[1].points[0];
  EXPECT_NEAR(start.x, 6, 1e-9);
  EXPECT_NEAR(start.y, 0, 1e-9);
  const auto& arcEnd = p.elements()[2];
  EXPECT_EQ(arcEnd.type, Path::ElementType::CurveTo);
  EXPECT_NEAR(arcEnd.points[2].x, 10, 1e-9);
  EXPECT_NEAR(arcEnd.points[2].y, 4, 1e-9);
  // Collinear points: just a line.
  Path straight;
  straight.moveTo({0, 0});
  straight.arcTo({5, 0}, {10, 0}, 3);
  EXPECT_EQ(straight.elements().back().type, Path::ElementType::LineTo);
}

TEST(PathTest, TransformedMovesEveryPoint) {
  const Path square = Path::rect({0, 0, 10, 10});
  const Path moved = square.transformed(AffineTransform::translation(100, 0).scaled(2, 1));
  EXPECT_EQ(moved.bounds(), Rect(100, 0, 20, 10));
  const Path turned = square.transformed(AffineTransform::rotation(kPi / 2));
  EXPECT_NEAR(turned.bounds().minX(), -10, 1e-9);
  EXPECT_NEAR(turned.bounds().maxY(), 10, 1e-9);
  EXPECT_TRUE(turned.contains({-5, 5}));
}

}  // namespace
}  // namespace kit
