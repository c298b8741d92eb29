/*
 * Tests the introduction shown as five pages side by side in a scroll view, with a page indicator
 * above them. Cases reach the pages' views by their index among the scroll view's subviews, so the
 * order in which the screen adds them is part of what is checked. The rest covers the indicator's
 * marker, swiping, and the start button that runs the end callback.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../kit/ui/UiTestSupport.h"
#include "kit/foundation/Log.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"
#include "ui/views/APPIntroductionPagesViewController.h"

using kit::Rect;

namespace {

class IntroductionPagesTest : public uitest::UiTest {
 protected:
  // The window takes just the view, so the caller must hold on to the returned controller for as
  // long as it uses the screen.
  std::shared_ptr<APPIntroductionPagesViewController> showIntroduction() {
    auto screen = kit::ViewController::create<APPIntroductionPagesViewController>();
    window->addSubview(screen->view());
    return screen;
  }
  // Per page the background comes first and the picture last; the last page puts its separator
  // and start button between them.
  static const std::vector<std::shared_ptr<kit::View>>& pages(APPIntroductionPagesViewController& screen) {
    return screen.pageScrollView()->subviews();
  }
  void tap(kit::Point p) {
    down(1, p);
    advance(0.05);
    up(1, p);
  }
};

TEST_F(IntroductionPagesTest, PagesAreLaidOutForTheScreenSize) {
  struct Case {
    const char* name;
    kit::Size screenSize;
    Rect secondPicture, lastPicture, separator, button;
  };
  // Frames are in the scroll view's coordinates. At 375 wide with a margin of 20, the second
  // picture starts at 375 + 20 = 395 and the last at 4 * 375 + 20 = 1520. The last page fits its
  // extra views below the picture: 50 + 492 = 542 is the separator's top, and the button follows
  // one point lower at 543.
  const std::vector<Case> cases = {
      {"4.7-inch", {375, 667}, Rect(395, 50, 335, 547), Rect(1520, 50, 335, 492), Rect(1540, 542, 335, 1),
       Rect(1520, 543, 335, 55)},
      // 640 x 960 pixels: wider margins, a shorter last picture and start button.
      {"3.5-inch", {320, 480}, Rect(360, 50, 240, 360), Rect(1320, 50, 240, 310), Rect(1320, 360, 240, 1),
       Rect(1320, 361, 240, 49)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Screen::main().setSize(c.screenSize);
    auto screen = showIntroduction();
    const auto& views = pages(*screen);
    // Four pages of two views and a last page of four: 4 * 2 + 4 = 12.
    ASSERT_EQ(views.size(), 12u);
    const double W = c.screenSize.width, H = c.screenSize.height;
    EXPECT_EQ(screen->pageScrollView()->contentSize(), kit::Size(5 * W, 10));
    EXPECT_EQ(views[2]->frame(), Rect(W, 0, W, H));  // the second page's background
    EXPECT_EQ(views[3]->frame(), c.secondPicture);
    EXPECT_EQ(views[9]->frame(), c.separator);
    EXPECT_EQ(views[10]->frame(), c.button);
    EXPECT_EQ(views[11]->frame(), c.lastPicture);
    EXPECT_NE(std::dynamic_pointer_cast<kit::Button>(views[10]), nullptr);
    // Covers the pictures at indexes 1, 3, 5 and 7; the fifth page's picture is at 11 and is
    // checked by its frame above.
    for (int page = 0; page < 4; ++page) {
      auto picture = std::dynamic_pointer_cast<kit::ImageView>(views[2 * page + 1]);
      ASSERT_NE(picture, nullptr);
      EXPECT_NE(picture->image(), nullptr) << "page " << page + 1;
      EXPECT_TRUE(picture->isUserInteractionEnabled());
    }
    // The indicator sits on the screen's view, over the pages.
    EXPECT_EQ(screen->pageControl()->superviewPtr(), screen->view().get());
    EXPECT_EQ(screen->pageControl()->frame(), Rect(W * 0.5 - 30, H - 40, 60, 20));
    EXPECT_EQ(screen->pageControl()->pageNumbers(), 5);
    screen->view()->removeFromSuperview();
  }
}

TEST_F(IntroductionPagesTest, TheMarkerFollowsThePageMoreThanHalfInView) {
  auto screen = showIntroduction();
  const double w = screen->pageScrollView()->frame().width();
  struct Case {
    double offset;  // in page widths
    double markerX;
  };
  // The marker moves 12 points a page and switches at the halfway mark: 3.49 still rounds to page
  // 3, so 36, and 3.51 to page 4, so 48. The final entry goes backwards from the last page.
  const std::vector<Case> cases = {{0, 0}, {0.4, 0}, {0.6, 12}, {1, 12}, {3.49, 36}, {3.51, 48}, {4, 48}, {1.2, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    screen->pageScrollView()->setContentOffset({c.offset * w, 0});
    EXPECT_EQ(screen->pageControl()->highlightedDotImageView()->frame().x(), c.markerX);
  }
}

TEST_F(IntroductionPagesTest, SwipingTurnsToTheNextPage) {
  auto screen = showIntroduction();
  drag({300, 300}, {60, 300});
  advance(2);
  EXPECT_EQ(screen->pageScrollView()->contentOffset().x, 375);
  EXPECT_EQ(screen->pageControl()->highlightedDotImageView()->frame().x(), 12);
}

TEST_F(IntroductionPagesTest, TheStartButtonEndsTheIntroduction) {
  auto screen = showIntroduction();
  int ended = 0;
  screen->setIntroductionEnd([&] { ++ended; });
  screen->pageScrollView()->setContentOffset({4 * 375, 0});
  // On the last page the button spans x 20 to 355 and y 543 to 598 of the screen, so this point
  // lies inside it.
  tap({187, 570});
  EXPECT_EQ(ended, 1);
  // A second, direct call must run the callback again, which shows that it is kept after its first
  // use.
  screen->step(nullptr);
  EXPECT_EQ(ended, 2);
}

TEST_F(IntroductionPagesTest, EndingWithoutACallbackIsHarmless) {
  auto screen = showIntroduction();
  kit::LogCapture log;
  screen->pageScrollView()->setContentOffset({4 * 375, 0});
  tap({187, 570});
  screen->step(nullptr);
  EXPECT_TRUE(log.contains("no introductionEnd"));
}

}  // namespace
