/*
 * Checks the two animated refresh controls and the empty header with a clock that the tests move.
 * Beginning a refresh inside a window starts the picture and leads to the refreshing block; an end
 * that comes before a full second has passed is put off until it has. The typed fixture runs the
 * same timing tests on the header and the footer. The plain tests after it look at layout, at the
 * states that stop the footer's picture, and at the empty header, which has no such minimum.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../kit/ui/UiTestSupport.h"
#include "kit/ui/ScrollView.h"
#include "ui/refresh/MJDIYBackFooter.h"
#include "ui/refresh/MJDIYHeader.h"
#include "ui/refresh/MJDIYHeaderEmpty.h"

using kit::Rect;
using kit::RefreshComponent;
using kit::RefreshState;
using kit::ScrollView;

namespace {

// A full-screen list in the window with one control of type T attached.
template <typename T>
class MJDIYControl : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    scroll = std::make_shared<ScrollView>(Rect(0, 0, 375, 667));
    scroll->setContentSize({375, 2000});
    window->addSubview(scroll);
    control = RefreshComponent::make<T>();
    // The block holds a bare pointer to the fixture, so it must not run once the test object is
    // gone.
    control->setRefreshingBlock([this] { ++refreshes; });
    scroll->addSubview(control);
  }
  bool animating() const { return control->logo()->isAnimating(); }

  std::shared_ptr<ScrollView> scroll;
  std::shared_ptr<T> control;
  int refreshes = 0;
};

using AnimatedControls = ::testing::Types<MJDIYHeader, MJDIYBackFooter>;
TYPED_TEST_SUITE(MJDIYControl, AnimatedControls);

}  // namespace

TYPED_TEST(MJDIYControl, ARefreshEndedEarlyKeepsAnimatingForTheRestOfASecond) {
  // Fixture members need "this->" in typed tests, because the base class depends on the type
  // parameter and plain names are not looked up in it.
  this->control->beginRefreshing();
  EXPECT_EQ(this->control->state(), RefreshState::Refreshing);
  EXPECT_TRUE(this->animating());
  this->advance(0.3);
  EXPECT_EQ(this->refreshes, 1);
  this->control->endRefreshing();
  EXPECT_EQ(this->control->state(), RefreshState::Refreshing);
  // 0.3 and 0.69 make 0.99 seconds since the beginning, still short of one. The next 0.02 reach
  // 1.01, and the end that was put off goes through.
  this->advance(0.69);
  EXPECT_EQ(this->control->state(), RefreshState::Refreshing);
  EXPECT_TRUE(this->animating());
  this->advance(0.02);
  EXPECT_EQ(this->control->state(), RefreshState::Idle);
  EXPECT_FALSE(this->animating());
  EXPECT_EQ(this->scroll->contentInset(), kit::EdgeInsets{});
}

TYPED_TEST(MJDIYControl, ARefreshEndedAfterASecondOrNeverBegunEndsAtOnce) {
  // 1.0 is the boundary: exactly one second is already long enough, so the end is not put off.
  for (double lasted : {1.0, 2.5}) {
    this->control->beginRefreshing();
    this->advance(lasted);
    this->control->endRefreshing();
    EXPECT_EQ(this->control->state(), RefreshState::Idle) << lasted;
    EXPECT_FALSE(this->animating()) << lasted;
  }
  // Refreshing without a begin time (0: long ago).
  this->control->setBegintime(0);
  // Setting the state directly, without beginRefreshing, keeps the begin time at 0, so the refresh
  // counts as older than a second.
  this->control->setState(RefreshState::Refreshing);
  EXPECT_TRUE(this->animating());
  this->control->endRefreshing();
  EXPECT_EQ(this->control->state(), RefreshState::Idle);
  EXPECT_FALSE(this->animating());
  // No timer may be due within the next second, which shows that no delayed end was queued behind
  // the immediate one.
  EXPECT_FALSE(kit::RunLoop::main().nextTimerDue().has_value() &&
               *kit::RunLoop::main().nextTimerDue() <= this->clock->now() + uitest::secs(1));
}

TYPED_TEST(MJDIYControl, BeginningOutsideAWindowWaitsWithoutAnimating) {
  this->scroll->removeFromSuperview();
  this->control->beginRefreshing();
  // The request is kept as WillRefresh until the list joins a window again, which turns it into
  // Refreshing.
  EXPECT_EQ(this->control->state(), RefreshState::WillRefresh);
  EXPECT_FALSE(this->animating());
  this->window->addSubview(this->scroll);
  EXPECT_EQ(this->control->state(), RefreshState::Refreshing);
  EXPECT_TRUE(this->animating());
  this->advance(0.1);
  EXPECT_EQ(this->refreshes, 1);
}

TYPED_TEST(MJDIYControl, TheDelayedEndKeepsTheControlUntilItFires) {
  this->control->beginRefreshing();
  // No time has passed since the beginning, so the end has the whole second to wait.
  this->control->endRefreshing();
  std::weak_ptr<TypeParam> weak = this->control;
  this->scroll->removeFromSuperview();
  this->scroll.reset();
  this->control.reset();
  // The list and the fixture have let go of the control, so what still holds it is the pending
  // end. It is freed once that has fired.
  EXPECT_FALSE(weak.expired());
  this->advance(1);
  EXPECT_TRUE(weak.expired());
}

TEST(MJDIYRefresh, TheHeaderPictureCoversTheHeaderAndTheSpaceAboveIt) {
  auto header = RefreshComponent::make<MJDIYHeader>();
  ASSERT_TRUE(header->logo());
  EXPECT_EQ(header->frame().height(), 50);
  EXPECT_EQ(header->logo()->animationImages().size(), 6u);
  EXPECT_EQ(header->logo()->animationDuration(), 0.5);
  EXPECT_EQ(header->logo()->animationRepeatCount(), 0);
  EXPECT_TRUE(header->logo()->image());
  EXPECT_EQ(header->logo()->image(), header->logo()->displayedImage());

  auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 480));
  scroll->addSubview(header);
  header->layoutIfNeeded();
  EXPECT_EQ(header->frame(), Rect(0, -50, 320, 50));
  // The picture starts 200 points above the header and is 250 high, so its bottom edge meets the
  // header's at 50.
  EXPECT_EQ(header->logo()->frame(), Rect(0, -200, 320, 250));
}

TEST(MJDIYRefresh, TheFooterPictureIsCentredOnTheScreen) {
  kit::Screen::main().reset();
  auto footer = RefreshComponent::make<MJDIYBackFooter>();
  ASSERT_TRUE(footer->logo());
  EXPECT_EQ(footer->frame().height(), 40);
  // The footer is in no scroll view here, so x comes from the screen: (375 - 38) / 2 = 168.5.
  EXPECT_EQ(footer->logo()->frame(), Rect(168.5, 8, 38, 9));
  EXPECT_EQ(footer->logo()->animationImages().size(), 6u);
  // The duration starts as a float, and 1.3f widened to double is not equal to the double 1.3.
  EXPECT_EQ(footer->logo()->animationDuration(), static_cast<double>(1.3f));
  ASSERT_TRUE(footer->logo()->image());
  EXPECT_EQ(footer->logo()->image()->size(), (kit::Size{38, 9}));
  EXPECT_FALSE(footer->label());
}

TEST(MJDIYRefresh, TheFooterStopsForNoMoreDataAndPulling) {
  auto footer = RefreshComponent::make<MJDIYBackFooter>();
  for (RefreshState stop : {RefreshState::NoMoreData, RefreshState::Pulling, RefreshState::Idle}) {
    // Started anew in each pass, so that every stopping state meets a running picture.
    footer->setState(RefreshState::Refreshing);
    ASSERT_TRUE(footer->logo()->isAnimating());
    footer->setState(stop);
    EXPECT_FALSE(footer->logo()->isAnimating()) << kit::describe(stop);
  }
  // Will-refresh leaves a running picture alone.
  footer->setState(RefreshState::Refreshing);
  footer->setState(RefreshState::WillRefresh);
  EXPECT_TRUE(footer->logo()->isAnimating());
  footer->logo()->stopAnimating();
}

class MJDIYHeaderEmptyTest : public uitest::UiTest {};

TEST_F(MJDIYHeaderEmptyTest, ShowsNothingAndEndsAtOnce) {
  auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 375, 667));
  scroll->setContentSize({375, 2000});
  window->addSubview(scroll);
  auto header = RefreshComponent::make<MJDIYHeaderEmpty>();
  scroll->addSubview(header);
  EXPECT_EQ(header->frame(), Rect(0, -50, 375, 50));
  EXPECT_TRUE(header->subviews().empty());
  header->beginRefreshing();
  EXPECT_EQ(header->state(), RefreshState::Refreshing);
  // The inset equals the header's height of 50, which holds the header in view while it refreshes.
  EXPECT_EQ(scroll->contentInset().top, 50);
  advance(0.1);
  header->endRefreshing();
  // Only 0.1 seconds have passed, yet the end is immediate, unlike with the animated controls.
  EXPECT_EQ(header->state(), RefreshState::Idle);
  EXPECT_EQ(scroll->contentInset().top, 0);
}
