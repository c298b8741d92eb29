#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Label.h"
#include "kit/ui/RefreshArrowView.h"
#include "kit/ui/RefreshBackNormalFooter.h"
#include "kit/ui/RefreshNormalHeader.h"
#include "kit/ui/ScrollView.h"

using kit::Point;
using kit::Rect;
using kit::RefreshBackNormalFooter;
using kit::RefreshComponent;
using kit::RefreshNormalHeader;
using kit::RefreshState;
using kit::ScrollView;

namespace {

// A 300 x 400 list of 2000 points with a plain header and footer that count their refreshes.
class RefreshTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    scroll = std::make_shared<ScrollView>(Rect(0, 0, 300, 400));
    scroll->setContentSize({300, 2000});
    window->addSubview(scroll);
    header = RefreshComponent::make<RefreshNormalHeader>();
    header->setRefreshingBlock([this] { ++headerRefreshes; });
    footer = RefreshComponent::make<RefreshBackNormalFooter>();
    footer->setRefreshingBlock([this] { ++footerRefreshes; });
    scroll->addSubview(header);
    scroll->addSubview(footer);
  }

  // Drags by `dy` slowly and holds still before letting go, so nothing is flung.
  void pull(double dy, bool lift = true) {
    drag({150, 200}, {150, 200 + dy}, 20, 0.016, false);
    advance(0.5);
    if (lift) up(1, {150, 200 + dy});
  }
  void settle() { advance(1); }

  std::shared_ptr<ScrollView> scroll;
  std::shared_ptr<RefreshNormalHeader> header;
  std::shared_ptr<RefreshBackNormalFooter> footer;
  int headerRefreshes = 0, footerRefreshes = 0;
};

}  // namespace

TEST_F(RefreshTest, TheHeaderSitsAboveTheContentAndTheFooterAfterIt) {
  EXPECT_EQ(header->frame(), Rect(0, -54, 300, 54));
  EXPECT_EQ(footer->frame(), Rect(0, 2000, 300, 44));
  scroll->setContentSize({300, 2400});
  EXPECT_EQ(footer->frame().y(), 2400);
  // On a list shorter than its view the footer waits at the bottom of the view.
  scroll->setContentSize({300, 100});
  EXPECT_EQ(footer->frame().y(), 400);
  EXPECT_TRUE(scroll->alwaysBounceVertical());
}

TEST_F(RefreshTest, PullingDownPastTheHeaderAndLettingGoRefreshesUntilTheEnd) {
  pull(200, false);
  EXPECT_EQ(header->state(), RefreshState::Pulling);
  EXPECT_GT(header->pullingPercent(), 1);
  EXPECT_EQ(header->stateViews().stateLabel()->text(), "松开立即刷新");
  up(1, {150, 400});
  EXPECT_EQ(header->state(), RefreshState::Refreshing);
  EXPECT_EQ(scroll->contentInset().top, 54);
  EXPECT_TRUE(header->stateViews().spinner()->isAnimating());
  EXPECT_TRUE(header->stateViews().arrowView()->isHidden());
  settle();
  EXPECT_EQ(headerRefreshes, 1);
  EXPECT_NEAR(scroll->contentOffset().y, -54, 1e-9);  // the header stays in view

  header->endRefreshing();
  EXPECT_EQ(header->state(), RefreshState::Idle);
  EXPECT_EQ(scroll->contentInset().top, 0);
  settle();
  EXPECT_NEAR(scroll->contentOffset().y, 0, 1e-9);
  EXPECT_EQ(header->stateViews().stateLabel()->text(), "下拉可以刷新");
  EXPECT_FALSE(header->stateViews().spinner()->isAnimating());
  EXPECT_EQ(headerRefreshes, 1);
}

TEST_F(RefreshTest, AShortPullOrOneTakenBackDoesNotRefresh) {
  for (double dy : {60.0, 100.0}) {
    pull(dy);
    EXPECT_EQ(header->state(), RefreshState::Idle) << dy;
    settle();
    EXPECT_NEAR(scroll->contentOffset().y, 0, 1e-9) << dy;
  }
  // Past the header, then back above it before letting go.
  drag({150, 200}, {150, 400}, 20, 0.016, false);
  EXPECT_EQ(header->state(), RefreshState::Pulling);
  for (int i = 1; i <= 10; ++i) {
    advance(0.016);
    move(1, {150, 400.0 - i * 15});
  }
  EXPECT_EQ(header->state(), RefreshState::Idle);
  advance(0.5);
  up(1, {150, 250});
  settle();
  EXPECT_EQ(header->state(), RefreshState::Idle);
  EXPECT_EQ(headerRefreshes, 0);
  EXPECT_EQ(scroll->contentInset().top, 0);
}

TEST_F(RefreshTest, BeginningOutsideAWindowWaitsUntilTheListIsShown) {
  scroll->removeFromSuperview();
  header->beginRefreshing();
  EXPECT_EQ(header->state(), RefreshState::WillRefresh);
  EXPECT_TRUE(header->isRefreshing());
  settle();
  EXPECT_EQ(headerRefreshes, 0);
  window->addSubview(scroll);
  EXPECT_EQ(header->state(), RefreshState::Refreshing);
  settle();
  EXPECT_EQ(headerRefreshes, 1);
  EXPECT_NEAR(scroll->contentOffset().y, -54, 1e-9);
}

TEST_F(RefreshTest, ACallbackThatEndsAtOnceLeavesTheListAsItWas) {
  header->setRefreshingBlock([this] {
    ++headerRefreshes;
    header->endRefreshing();
  });
  header->beginRefreshing();
  settle();
  EXPECT_EQ(headerRefreshes, 1);
  EXPECT_EQ(header->state(), RefreshState::Idle);
  EXPECT_FALSE(header->stateViews().spinner()->isAnimating());
  EXPECT_EQ(scroll->contentInset().top, 0);
  EXPECT_NEAR(scroll->contentOffset().y, 0, 1e-9);
  // Beginning twice adds the header's height once.
  header->setRefreshingBlock({});
  header->beginRefreshing();
  header->beginRefreshing();
  EXPECT_EQ(scroll->contentInset().top, 54);
  header->endRefreshing();
  EXPECT_EQ(scroll->contentInset().top, 0);
}

// The reply of an earlier load ends every refresh of a list, and a quick one can come before the
// loop's turn for the load a refresh just asked for.
TEST_F(RefreshTest, ARefreshEndedBeforeItsLoadRanStillLoadsOnce) {
  header->beginRefreshing();
  header->endRefreshing();
  footer->beginRefreshing();
  footer->endRefreshing();
  settle();
  EXPECT_EQ(headerRefreshes, 1);
  EXPECT_EQ(footerRefreshes, 1);
  // Told there is no more data before then, the footer asks for nothing.
  footer->beginRefreshing();
  footer->endRefreshingWithNoMoreData();
  settle();
  EXPECT_EQ(footerRefreshes, 1);
}

TEST_F(RefreshTest, ATargetIsCalledOnlyWhileItLives) {
  struct Screen {
    int loads = 0;
    void load() { ++loads; }
  };
  auto screen = std::make_shared<Screen>();
  header->setRefreshingTarget(screen, &Screen::load);
  header->beginRefreshing();
  settle();
  EXPECT_EQ(screen->loads, 1);
  header->endRefreshing();
  std::weak_ptr<Screen> gone = screen;
  screen.reset();
  header->beginRefreshing();
  settle();  // nothing to call, nothing breaks
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(header->state(), RefreshState::Refreshing);
}

TEST_F(RefreshTest, PullingUpPastTheEndLoadsMoreUntilThereIsNoMoreData) {
  scroll->setContentOffset({0, 1600});
  pull(-200, false);
  EXPECT_EQ(footer->state(), RefreshState::Pulling);
  EXPECT_EQ(footer->stateViews().stateLabel()->text(), "松开立即加载更多");
  up(1, {150, 0});
  EXPECT_EQ(footer->state(), RefreshState::Refreshing);
  EXPECT_EQ(scroll->contentInset().bottom, 44);
  settle();
  EXPECT_EQ(footerRefreshes, 1);
  EXPECT_NEAR(scroll->contentOffset().y, 1644, 1e-9);  // the footer stays in view
  EXPECT_EQ(header->state(), RefreshState::Idle);

  // More rows came: the footer moves after them and the list stays where it is.
  scroll->setContentSize({300, 2400});
  footer->endRefreshing();
  EXPECT_EQ(footer->frame().y(), 2400);
  EXPECT_EQ(scroll->contentInset().bottom, 0);
  settle();
  EXPECT_NEAR(scroll->contentOffset().y, 1644, 1e-9);

  scroll->setContentOffset({0, 2000});
  pull(-200);
  settle();
  EXPECT_EQ(footerRefreshes, 2);
  footer->endRefreshingWithNoMoreData();
  EXPECT_EQ(footer->state(), RefreshState::NoMoreData);
  EXPECT_EQ(footer->stateViews().stateLabel()->text(), "已经全部加载完毕");
  EXPECT_EQ(scroll->contentInset().bottom, 0);
  settle();
  EXPECT_NEAR(scroll->contentOffset().y, 2000, 1e-9);
  pull(-200);
  settle();
  EXPECT_EQ(footer->state(), RefreshState::NoMoreData);
  EXPECT_EQ(footerRefreshes, 2);

  footer->resetNoMoreData();
  EXPECT_EQ(footer->state(), RefreshState::Idle);
  pull(-200);
  settle();
  EXPECT_EQ(footerRefreshes, 3);
}

TEST_F(RefreshTest, OnAShortListTheFooterLoadsFromTheBottomOfTheView) {
  scroll->setContentSize({300, 100});
  pull(-200);
  EXPECT_EQ(footer->state(), RefreshState::Refreshing);
  // Room for the footer and the empty part of the view below the rows.
  EXPECT_EQ(scroll->contentInset().bottom, 344);
  settle();
  EXPECT_NEAR(scroll->contentOffset().y, 44, 1e-9);
  footer->endRefreshing();
  settle();
  EXPECT_NEAR(scroll->contentOffset().y, 0, 1e-9);
  EXPECT_EQ(footer->frame().y(), 400);
}

TEST_F(RefreshTest, AControlGoneBeforeTheListLeavesNoObserverBehind) {
  header->removeFromSuperview();
  header.reset();
  pull(200);
  settle();
  EXPECT_EQ(scroll->contentInset().top, 0);
}
