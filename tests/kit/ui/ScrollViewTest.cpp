/*
 * Drives a scroll view with simulated touches and stepped time, then checks its offset, its zoom
 * scale and the order of its delegate calls. The fixture shows 300 by 400 points of 300 by 2000
 * content, so the vertical offset runs from 0 to 1600 unless a test changes the sizes or insets. A
 * shared recorder logs the delegate calls and supplies the view to zoom. Touches only start a
 * glide or snap; advance() has to move time on before its result can be read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "kit/ui/Button.h"
#include "kit/ui/ScrollView.h"

using kit::Point;
using kit::Rect;
using kit::ScrollView;
using kit::View;

namespace {

// Calls whose order matters go into one list, while the frequent scroll and zoom calls are only
// counted, so tests can compare the list exactly.
struct ScrollRecorder : kit::ScrollViewDelegate {
  std::vector<std::string> events;
  std::shared_ptr<View> zoomView;
  int scrolls = 0, zooms = 0;
  double endedZoomScale = 0;
  void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
  void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("willBeginDragging"); }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    // The flag goes into the text, so a release that glides on can be told from one that stops.
    events.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { events.push_back("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("didEndDecelerating"); }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { events.push_back("didEndScrollingAnimation"); }
  // Null until a test sets zoomView, and with null a pinch leaves the scale alone.
  std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomView; }
  void scrollViewDidZoom(ScrollView&) override { ++zooms; }
  void scrollViewDidEndZooming(ScrollView&, View*, double scale) override {
    events.push_back("didEndZooming");
    endedZoomScale = scale;
  }
};

class ScrollViewTest : public uitest::UiTest {
 protected:
  // The base set-up runs first because the scroll view is added to its window.
  void SetUp() override {
    UiTest::SetUp();
    scroll = std::make_shared<ScrollView>(Rect(0, 0, 300, 400));
    scroll->setContentSize({300, 2000});
    scroll->setDelegate(recorder);
    window->addSubview(scroll);
  }
  std::shared_ptr<ScrollView> scroll;
  std::shared_ptr<ScrollRecorder> recorder = std::make_shared<ScrollRecorder>();
};

}  // namespace

TEST_F(ScrollViewTest, ASlowDragFollowsTheFingerAndStopsWhereReleased) {
  down(1, {150, 300});
  // Twenty moves of 10 points. The first is used up starting the drag, which leaves 19 that
  // scroll: 190 points and at least 19 calls.
  for (int i = 1; i <= 20; ++i) {
    advance(0.016);
    move(1, {150, 300.0 - i * 10});
  }
  // The pause lets the finger's speed die away; without it the release would count as a fling.
  advance(0.5);  // hold still before lifting
  up(1, {150, 100});
  EXPECT_NEAR(scroll->contentOffset().y, 190, 1e-9);  // 200 moved, less the 10 that started the drag
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"willBeginDragging", "didEndDragging"}));
  EXPECT_GE(recorder->scrolls, 19);
  EXPECT_FALSE(scroll->isDragging());
}

TEST_F(ScrollViewTest, AFlingDeceleratesWithinTheContent) {
  // 200 points in ten steps of 0.01 s is about 2000 points a second, quick enough to glide on
  // after release.
  drag({150, 300}, {150, 100}, 10, 0.01);
  const double released = scroll->contentOffset().y;
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"willBeginDragging", "didEndDragging(decelerate)",
                                                        "willBeginDecelerating"}));
  EXPECT_TRUE(scroll->isDecelerating());
  EXPECT_TRUE(kit::Animator::shared().isAnimating());
  advance(0.2);
  const double gliding = scroll->contentOffset().y;
  EXPECT_GT(gliding, released);
  advance(3);
  EXPECT_EQ(recorder->events.back(), "didEndDecelerating");
  EXPECT_FALSE(scroll->isDecelerating());
  EXPECT_GT(scroll->contentOffset().y, gliding);
  EXPECT_LE(scroll->contentOffset().y, scroll->maximumContentOffset().y);

  // A hard fling stops at the end of the content.
  for (int i = 0; i < 3; ++i) {
    // 380 points in about 0.03 s, done three times so that the glides surely reach the end, where
    // the offset must be exactly 2000 - 400 = 1600.
    drag({150, 390}, {150, 10}, 4, 0.008);
    advance(3);
  }
  EXPECT_EQ(scroll->contentOffset().y, 1600);
}

TEST_F(ScrollViewTest, PastTheEdgeItRubberBandsAndSnapsBack) {
  // The last argument false keeps the finger down, so the stretched offset can be read before the
  // release.
  drag({150, 100}, {150, 300}, 20, 0.016, false);
  EXPECT_NEAR(scroll->contentOffset().y, -95, 1e-9);  // 190 past the top at half speed
  // Held still so the release carries no speed, and the return to 0 comes from the snap alone.
  // That snap also ends with didEndDecelerating.
  advance(0.5);
  up(1, {150, 300});
  advance(1);
  EXPECT_EQ(scroll->contentOffset().y, 0);
  EXPECT_EQ(recorder->events.back(), "didEndDecelerating");

  // With bouncing off, the same drag is held at 0 instead of stretching to -95.
  scroll->setBounces(false);
  drag({150, 100}, {150, 300}, 20, 0.016, false);
  EXPECT_EQ(scroll->contentOffset().y, 0);
  up(1, {150, 300});
}

TEST_F(ScrollViewTest, PagingSnapsToWholePages) {
  // Three pages of 300, at offsets 0, 300 and 600, with no room to scroll vertically.
  scroll->setContentSize({900, 400});
  scroll->setPagingEnabled(true);
  struct Case {
    const char* name;
    double from, to;
    int steps;
    double stepSeconds;
    double expected;
  };
  // The cases run on one scroll view, so each starts on the page where the last one ended: 0, 0,
  // 300, 600, 600. A slow drag must pass half a page, 150 points, to turn it: 80 snaps back, 180
  // goes on. A flick of 50 points in 0.05 s turns the page by its speed.
  const std::vector<Case> cases = {
      {"short slow drag snaps back", 200, 120, 10, 0.05, 0},
      {"past half way", 280, 100, 18, 0.05, 300},
      {"quick flick turns one page", 200, 150, 5, 0.01, 600},
      {"no page beyond the last", 200, 20, 5, 0.01, 600},
      {"flick back", 100, 150, 5, 0.01, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    drag({c.from, 200}, {c.to, 200}, c.steps, c.stepSeconds);
    advance(1);
    EXPECT_EQ(scroll->contentOffset(), Point(c.expected, 0));
  }
}

TEST_F(ScrollViewTest, AnimatedOffsetAndScrollRectToVisible) {
  scroll->setContentOffset({0, 500}, true);
  // An animated change doesn't jump: the offset is still the old one until time moves on.
  EXPECT_EQ(scroll->contentOffset().y, 0);
  advance(0.15);
  EXPECT_GT(scroll->contentOffset().y, 0);
  EXPECT_LT(scroll->contentOffset().y, 500);
  advance(0.2);
  EXPECT_EQ(scroll->contentOffset().y, 500);
  EXPECT_EQ(recorder->events, std::vector<std::string>{"didEndScrollingAnimation"});

  // The visible range is 500 to 900 and the rectangle ends at 1050, so the least move is to 1050 -
  // 400 = 650.
  scroll->scrollRectToVisible(Rect(0, 1000, 10, 50), false);
  EXPECT_EQ(scroll->contentOffset().y, 650);  // its bottom at the bottom edge
  scroll->scrollRectToVisible(Rect(0, 700, 10, 50), false);
  EXPECT_EQ(scroll->contentOffset().y, 650);  // already visible
  // This rectangle lies above the visible range, so its top goes to the top edge.
  scroll->scrollRectToVisible(Rect(0, 100, 10, 50), false);
  EXPECT_EQ(scroll->contentOffset().y, 100);
  // Its bottom at 2490 would ask for 2090, which is cut to the limit of 1600.
  scroll->scrollRectToVisible(Rect(0, 1990, 10, 500), false);
  EXPECT_EQ(scroll->contentOffset().y, 1600);  // never past the content

  // Insets widen the range at both ends: the top one lets the offset go down to -64, the bottom
  // one up to 1600 + 20.
  scroll->setContentInset({64, 0, 20, 0});
  EXPECT_EQ(scroll->minimumContentOffset(), Point(0, -64));
  EXPECT_EQ(scroll->maximumContentOffset(), Point(0, 1620));
}

TEST_F(ScrollViewTest, TouchesLandOnScrolledContent) {
  auto button = std::make_shared<kit::Button>(Rect(0, 600, 300, 50));
  scroll->addSubview(button);
  int taps = 0;
  button->addTarget([&](kit::Control&) { ++taps; }, kit::ControlEvents::TouchUpInside);
  scroll->setContentOffset({0, 500});
  // Window y 120 plus the offset of 500 is 620 in the content, inside the button's 600 to 650.
  window->tap({150, 120});
  EXPECT_EQ(taps, 1);
  // A null target converts to window coordinates, where the button's top shows at 600 - 500 = 100.
  EXPECT_EQ(button->convertPoint({0, 0}, nullptr), Point(0, 100));
}

TEST_F(ScrollViewTest, PinchZoomsTheDelegatesViewWithinLimits) {
  auto image = View::create(Rect(0, 0, 300, 400));
  scroll->addSubview(image);
  scroll->setContentSize({300, 400});
  scroll->setMaximumZoomScale(3);
  // Without a view to zoom, a pinch does nothing.
  window->sendTouches(kit::TouchPhase::Began, {{1, {100, 200}}, {2, {200, 200}}});
  window->sendTouches(kit::TouchPhase::Moved, {{1, {50, 200}}, {2, {250, 200}}});
  window->sendTouches(kit::TouchPhase::Ended, {{1, {50, 200}}, {2, {250, 200}}});
  EXPECT_EQ(scroll->zoomScale(), 1);

  recorder->zoomView = image;
  window->sendTouches(kit::TouchPhase::Began, {{1, {100, 200}}, {2, {200, 200}}});
  // The fingers go from 100 to 200 points apart, so the scale is 2, and both the content size and
  // the image's frame double with it.
  window->sendTouches(kit::TouchPhase::Moved, {{1, {50, 200}}, {2, {250, 200}}});
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
  EXPECT_EQ(scroll->contentSize(), kit::Size(600, 800));
  EXPECT_EQ(image->frame(), Rect(0, 0, 600, 800));
  // The point between the fingers stays under them.
  EXPECT_NEAR(image->convertPoint({150, 200}, scroll.get()).x - scroll->contentOffset().x, 150, 1e-9);
  // 400 points apart against the starting 100 asks for 4; the maximum set above cuts it to 3.
  window->sendTouches(kit::TouchPhase::Moved, {{1, {0, 200}}, {2, {400, 200}}});
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 3);  // four times asked, three allowed
  window->sendTouches(kit::TouchPhase::Ended, {{1, {0, 200}}, {2, {400, 200}}});
  EXPECT_GT(recorder->zooms, 0);
  EXPECT_EQ(recorder->events.back(), "didEndZooming");
  EXPECT_DOUBLE_EQ(recorder->endedZoomScale, 3);

  // Setting the scale in code is held to the limits as well, and the content size returns to its
  // unzoomed value.
  scroll->setZoomScale(0.5);
  EXPECT_EQ(scroll->zoomScale(), 1);  // the minimum
  EXPECT_EQ(scroll->contentSize(), kit::Size(300, 400));
}

TEST_F(ScrollViewTest, AHorizontalPagerLeavesVerticalDragsToTheListAroundIt) {
  auto pager = std::make_shared<ScrollView>(Rect(0, 0, 300, 200));
  // As tall as its content, the pager can only move sideways, while the list around it only moves
  // vertically.
  pager->setContentSize({900, 200});
  scroll->addSubview(pager);
  // Starts inside the pager, so the touch has to pass to the outer list by its direction.
  drag({150, 150}, {150, 50}, 10, 0.05);
  EXPECT_EQ(pager->contentOffset(), Point(0, 0));
  EXPECT_GT(scroll->contentOffset().y, 0);
  // Any glide must end before the reset, or it would move the list again. At offset 0 the pager is
  // back under the finger at y 150 for the sideways drag.
  advance(3);
  scroll->setContentOffset({0, 0});
  drag({250, 150}, {50, 150}, 10, 0.05);
  EXPECT_GT(pager->contentOffset().x, 0);
}
