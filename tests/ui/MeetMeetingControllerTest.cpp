/*
 * Follows the page through a push and a tap on its back button, checking the title shown in the
 * bar on the way.
 */
#include "ui/pages/MeetMeetingController.h"

#include <gtest/gtest.h>

#include "ScreenTestSupport.h"
#include "kit/ui/NavigationItem.h"

namespace {

class MeetMeetingControllerTest : public screentest::ScreenTest<BaseViewController> {};

TEST_F(MeetMeetingControllerTest, ShowsItsTitleInTheBarAndGoesBackWithTheBackButton) {
  auto page = std::make_shared<MeetMeetingController>();
  navigation->pushViewController(page, true);
  // Lets the animated push finish before the stack is read.
  advance(1);
  ASSERT_EQ(navigation->topViewController(), page);

  EXPECT_EQ(page->navTitleLabel()->text(), "见面会");
  EXPECT_EQ(page->navigationItem()->titleView(), page->navTitleLabel()) << "the bar shows the title label";
  EXPECT_TRUE(page->view()->subviews().empty()) << "a placeholder has no content of its own";

  tap(*page->leftBtn());
  advance(1);
  EXPECT_EQ(navigation->topViewController(), root);
  // A single controller left shows that the page was popped.
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

}  // namespace
