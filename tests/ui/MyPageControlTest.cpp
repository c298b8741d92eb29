/*
 * Tests the dot control through its subviews, its delegate and its rendered pixels. The dots are
 * views in a row, and the marker is one more view above them that setCurrentPage moves. A tap
 * takes another path: it reports the dot's index to the delegate and leaves the marker where it
 * is. The control sits at (20, 40) in the window, so touch points add that to a position inside
 * it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../kit/ui/UiTestSupport.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Renderer.h"
#include "ui/views/MyPageControl.h"

using kit::Rect;

namespace {

struct IndexLog : MyPageControlDelegate {
  std::vector<std::int64_t> indexes;
  void pageControlDidStopAtIndex(std::int64_t index) override { indexes.push_back(index); }
};

kit::ImagePtr plain(kit::Color color) { return kit::Image::blank({10, 10}, color); }

class MyPageControlTest : public uitest::UiTest {
 protected:
  std::shared_ptr<MyPageControl> makeControl(kit::ImagePtr normal, kit::ImagePtr highlighted, std::int64_t dots = 3) {
    // Dots 10 points wide with gaps of 5 put a new dot every 15 points, at 0, 15 and 30.
    auto control = std::make_shared<MyPageControl>(Rect(20, 40, 60, 10), std::move(normal), std::move(highlighted),
                                                   dots, 10, 5);
    window->addSubview(control);
    return control;
  }
  void tap(kit::Point p) {
    down(1, p);
    advance(0.05);
    up(1, p);
  }
};

TEST_F(MyPageControlTest, DotsAreLaidOutInARowWithTheMarkerOnTheFirst) {
  auto control = makeControl(plain(kit::Color::red()), plain(kit::Color::blue()));
  const auto& subviews = control->subviews();
  // Three dots and the marker.
  ASSERT_EQ(subviews.size(), 4u);
  const double xs[] = {0, 15, 30};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(subviews[i]->frame(), Rect(xs[i], 0, 10, 10));
    // Tags begin at 100, so a dot's index is its tag less 100.
    EXPECT_EQ(subviews[i]->tag(), 100 + i);
    EXPECT_TRUE(subviews[i]->isUserInteractionEnabled());
  }
  // The marker lies above the dots, on the first one.
  EXPECT_EQ(subviews.back(), control->highlightedDotImageView());
  EXPECT_EQ(control->highlightedDotImageView()->frame(), Rect(0, 0, 10, 10));
  EXPECT_TRUE(control->dotsArray().empty());
}

TEST_F(MyPageControlTest, ZeroDotsGiveOnlyTheMarker) {
  auto control = makeControl(plain(kit::Color::red()), plain(kit::Color::blue()), 0);
  ASSERT_EQ(control->subviews().size(), 1u);
  EXPECT_EQ(control->subviews().front(), control->highlightedDotImageView());
}

TEST_F(MyPageControlTest, SetCurrentPageMovesTheMarkerOnlyWhenThereIsAPicture) {
  struct Case {
    const char* name;
    bool normal, highlighted;
    std::int64_t page;
    double expectedX;
  };
  // The marker's x is the page times 15, so page 2 gives 30. With neither picture it stays at 0.
  // Page 4 gives 60, which is already the right edge of the 60-point control.
  const std::vector<Case> cases = {
      {"both pictures", true, true, 2, 30},
      {"normal picture only", true, false, 1, 15},
      {"highlighted picture only", false, true, 2, 30},
      {"no pictures", false, false, 2, 0},
      // The page is not checked against the number of dots.
      {"past the last dot", true, true, 4, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto control = makeControl(c.normal ? plain(kit::Color::red()) : nullptr,
                               c.highlighted ? plain(kit::Color::blue()) : nullptr);
    control->setCurrentPage(c.page);
    EXPECT_EQ(control->highlightedDotImageView()->frame(), Rect(c.expectedX, 0, 10, 10));
    // Each case gets its own control, and the old one leaves the window first.
    control->removeFromSuperview();
  }
}

TEST_F(MyPageControlTest, TapReportsTheDotAndLeavesTheMarker) {
  auto control = makeControl(plain(kit::Color::red()), plain(kit::Color::blue()));
  auto log = std::make_shared<IndexLog>();
  control->setDelegate(log);

  // Inside the control 35 falls in the third dot, which runs from 30 to 40, and 20 in the second,
  // from 15 to 25. Indexes count from zero, hence 2 and then 1.
  tap({20 + 35, 40 + 5});  // the third dot
  tap({20 + 20, 40 + 5});  // the second dot
  EXPECT_EQ(log->indexes, (std::vector<std::int64_t>{2, 1}));
  // Moving the marker after a tap is left to the caller, through setCurrentPage.
  EXPECT_EQ(control->highlightedDotImageView()->frame(), Rect(0, 0, 10, 10));

  // Without a delegate (or once it is gone) a tap does nothing.
  log.reset();
  tap({20 + 35, 40 + 5});
  control->setDelegate({});
  tap({20 + 35, 40 + 5});
}

TEST_F(MyPageControlTest, DrawsTheMarkerPictureOverTheCurrentDot) {
  auto control = makeControl(plain(kit::Color::red()), plain(kit::Color::blue()));
  control->setCurrentPage(1);
  auto image = kit::renderToImage(*control, 1);
  // At scale 1 a pixel is a point, and row 5 runs through the middle of the dots.
  auto colorAt = [&](int x) { return kit::Color::fromPremultipliedARGB(image->pixel(x, 5)); };
  EXPECT_EQ(colorAt(5), kit::Color::red());
  // The marker on page 1 covers 15 to 25, so its blue hides the red dot below it.
  EXPECT_EQ(colorAt(20), kit::Color::blue());
  EXPECT_EQ(colorAt(35), kit::Color::red());
  EXPECT_EQ(colorAt(12), kit::Color::clear());  // the gap between dots
}

}  // namespace
