/*
 * Checks the one shared alert with its mask, and the toast: how they look, where they sit, and
 * when one keeps another away. That state is reached through `alertView` and outlives a single
 * test, so the fixture hides any alert before and after each one. Most tests tap buttons or move
 * the clock by hand, and compare centres in window points because the screen's view starts below
 * the navigation bar. The last test renders the window and measures the boxes from the pixels
 * instead of from their frames.
 */
#include "ui/alert/UIViewController+alertView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <utility>

#include "ScreenTestSupport.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/ScreenChecker.h"
#include "ui/categories/UIColor+MTDLib.h"

namespace {

using screentest::ScreenTest;

// The null target stands for the window, which makes views with different parents comparable.
kit::Rect inWindow(const kit::View& view) { return view.convertRect(view.bounds(), nullptr); }

// The rows, in window points, of the longest run of `fill` down the window's column `x`: where a
// person sees a box of that colour begin and end.
std::pair<double, double> runOf(const kit::Image& shot, double x, kit::Color fill) {
  // From points to pixels: at scale 2, x = 50 reads column 100.
  const int column = static_cast<int>(x * shot.scale());
  int best = 0, bestStart = 0, start = 0, length = 0;
  for (int y = 0; y < shot.pixelHeight(); ++y) {
    const kit::Color c = shot.getPixel(column, y);
    // Each channel may be off by 2, so small rounding differences in the drawing do not break a
    // run.
    const bool same = std::abs(c.red8() - fill.red8()) <= 2 && std::abs(c.green8() - fill.green8()) <= 2 &&
                      std::abs(c.blue8() - fill.blue8()) <= 2;
    length = same ? length + 1 : 0;
    if (length == 1) start = y;
    // Only a longer run replaces the best one, so the first of two equal runs wins. If no pixel
    // matches, both ends of the result are 0.
    if (length > best) best = length, bestStart = start;
  }
  // The end is the row after the last match: at scale 2, rows 100 to 399 give 50 and 200.
  return {bestStart / shot.scale(), (bestStart + best) / shot.scale()};
}

// Allows for rounding, as the button widths are thirds that a double cannot hold exactly.
void expectNear(const kit::Rect& actual, const kit::Rect& expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
  EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
  EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
  EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

class SharedAlertTest : public ScreenTest<kit::ViewController> {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The hide works on `root`, so it follows the base set-up here and comes before the base
    // tear-down below.
    alertView::hideAlert(*root);
  }
  void TearDown() override {
    alertView::hideAlert(*root);
    ScreenTest::TearDown();
  }

  // A question whose blocks hide the alert, counting which one ran.
  void ask(kit::ViewController& screen, const kit::Rect& frame = {}) {
    // Both blocks hold `screen` by reference, so it must stay alive while the question can still
    // be tapped. The hide is done by the blocks because a tap alone does not take the alert down.
    alertView::showAlertWithBackgroundColor(
        screen, kit::Color::white(), "确定兑换吗？", "取消", "确定",
        [this, &screen] {
          ++cancels;
          alertView::hideAlert(screen);
        },
        [this, &screen] {
          ++confirms;
          alertView::hideAlert(screen);
        },
        frame);
  }
  // False for a null view, and for one that is on some other screen.
  bool onScreen(const std::shared_ptr<kit::View>& view) const { return view && view->superview() == root->view(); }
  // In the middle of the screen's view as the window shows it (the view starts under the bar),
  // and the screen checker finds nothing amiss with it.
  void expectInTheMiddle(const kit::View& box) {
    const kit::Rect area = root->view()->convertRect(root->view()->bounds(), nullptr);
    const kit::Rect shown = box.convertRect(box.bounds(), nullptr);
    EXPECT_DOUBLE_EQ(shown.midX(), area.midX());
    EXPECT_DOUBLE_EQ(shown.midY(), area.midY());
    // Only these two kinds of finding fail the test; others the checker reports are passed over.
    for (const auto& finding : kit::ScreenChecker(window).check()) {
      EXPECT_NE(finding.kind, kit::ScreenFinding::Kind::OffCentre) << finding.line();
      EXPECT_NE(finding.kind, kit::ScreenFinding::Kind::HiddenMessage) << finding.line();
    }
  }

  // gtest makes a new fixture for each test, so both counts start from 0.
  int cancels = 0, confirms = 0;
};

TEST_F(SharedAlertTest, AQuestionShowsOverAMaskAndItsButtonsRunTheBlocks) {
  ask(*root);
  // These are the test's own shared pointers, so the box and the mask can still be examined after
  // the hide.
  auto box = alertView::sharedAlert();
  auto mask = alertView::sharedMask();
  ASSERT_TRUE(box && mask);
  ASSERT_TRUE(alertView::isShowingAlert());
  const auto& subviews = root->view()->subviews();
  ASSERT_GE(subviews.size(), 2u);
  // Later subviews are drawn on top, so the mask covers the screen's content and the box lies
  // above the mask.
  EXPECT_EQ(subviews[subviews.size() - 2], mask);
  EXPECT_EQ(subviews.back(), box);
  EXPECT_EQ(mask->frame(), root->view()->bounds());
  EXPECT_EQ(mask->backgroundColor(), kit::Color::black());
  EXPECT_DOUBLE_EQ(mask->alpha(), 0.7);

  // The zero frame: 300 x 150 in the middle of the screen's view.
  EXPECT_EQ(box->bounds().size, (kit::Size{300, 150}));
  EXPECT_EQ(inWindow(*box).center(), inWindow(*root->view()).center());
  expectInTheMiddle(*box);
  EXPECT_EQ(box->cornerRadius(), 10);
  // Each button takes a third of the width less 10, about 96.67. Cancel runs from 33.33 to 130 and
  // confirm from 170 to 266.67, so the gap of 40 has its middle at 150, the middle of the box.
  const double buttonWidth = (300 - 10) / 3.0;
  expectNear(box->cancelBtn()->frame(), kit::Rect(130 - buttonWidth, 93, buttonWidth, 30));
  expectNear(box->confirmBtn()->frame(), kit::Rect(170, 93, buttonWidth, 30));
  EXPECT_EQ(box->confirmBtn()->backgroundColor(), MTDLib::colorWithHexString("84ccc9", 1));
  EXPECT_EQ(box->cancelBtn()->titleColorForState(kit::ControlState::Normal), MTDLib::colorWithHexString("030303", 1));
  EXPECT_EQ(box->titleLbl()->text(), "确定兑换吗？");
  // 10 points are kept free on each side: 300 - 20 = 280.
  EXPECT_EQ(box->titleLbl()->frame(), kit::Rect(10, 20, 280, 48));

  tap(*box->confirmBtn());
  EXPECT_EQ(confirms, 1);
  EXPECT_EQ(cancels, 0);
  EXPECT_FALSE(alertView::isShowingAlert());
  EXPECT_FALSE(onScreen(box));
  EXPECT_FALSE(onScreen(mask));

  // The hide has freed the place, so a second question can be shown at once.
  ask(*root);
  tap(*alertView::sharedAlert()->cancelBtn());
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(alertView::isShowingAlert());
}

TEST_F(SharedAlertTest, WhileOneShowsEveryOtherAlertAndToastIsDropped) {
  // Blocks that never hide leave the alert up and block everything after it.
  int stuck = 0;
  alertView::showAlertWithBackgroundColor(*root, std::nullopt, "第一个", "取消", "确定", [&] { ++stuck; },
                                          [&] { ++stuck; }, {});
  auto first = alertView::sharedAlert();
  // The tap runs the block once, but the alert stays because nothing hides it.
  tap(*first->confirmBtn());
  EXPECT_EQ(stuck, 1);
  ASSERT_TRUE(alertView::isShowingAlert());

  ask(*root);
  alertView::showAlertOneButtnWithBackgroundColor(*root, std::nullopt, "一个", "好", [&] { ++confirms; }, {});
  alertView::showAlertWithBackgroundColor(*root, std::nullopt, kit::Image::blank({10, 10}, kit::Color::red()), "图",
                                          "取消", "确定", {}, {}, {});
  alertView::showAlertNoButtnWithBackgroundColor(*root, kit::Color::gray(), "请先登录再分享！", {});
  // Three seconds outlast a toast's two, so a dropped toast that had still set up its hide would
  // take the first alert away here.
  advance(3);
  EXPECT_EQ(alertView::sharedAlert(), first);
  EXPECT_TRUE(onScreen(first));
  EXPECT_EQ(confirms + cancels, 0);

  alertView::hideAlert(*root);
  ask(*root);
  // `first` still owns the old box, so the new one cannot have the same address by chance.
  EXPECT_NE(alertView::sharedAlert(), first);
  EXPECT_TRUE(alertView::isShowingAlert());
}

TEST_F(SharedAlertTest, TheToastIsGreyWhiteAndGoneAfterTwoSeconds) {
  alertView::showAlertNoButtnWithBackgroundColor(*root, MTDLib::colorWithHexString("666666", 1), "请先登录再分享！",
                                                 kit::Rect(0, 0, 200, 100));
  auto toast = alertView::sharedAlert();
  ASSERT_TRUE(toast);
  EXPECT_TRUE(onScreen(toast));
  EXPECT_EQ(toast->backgroundColor(), MTDLib::colorWithHexString("666666", 1)) << "whatever colour is passed";
  EXPECT_EQ(toast->bounds().size, (kit::Size{200, 100}));
  EXPECT_EQ(inWindow(*toast).center(), inWindow(*root->view()).center());
  expectInTheMiddle(*toast);
  EXPECT_EQ(toast->titleLbl()->textColor(), kit::Color::white());
  // Half of the height of 100, so the text is centred where there are no buttons below it.
  EXPECT_EQ(toast->titleLbl()->center().y, 50);
  EXPECT_FALSE(toast->cancelBtn());
  EXPECT_FALSE(toast->confirmBtn());
  EXPECT_FALSE(onScreen(alertView::sharedMask())) << "a toast has no mask";

  // A second toast at once is dropped, also after the first has been up a while.
  alertView::showAlertNoButtnWithBackgroundColor(*root, std::nullopt, "第二条", {});
  // Together with the 0.1 below this makes the two seconds: the toast is still up just before they
  // end and gone when they do. The dropped toasts neither replace it nor extend its time.
  advance(1.9);
  alertView::showAlertNoButtnWithBackgroundColor(*root, std::nullopt, "第三条", {});
  EXPECT_EQ(alertView::sharedAlert(), toast);
  EXPECT_TRUE(onScreen(toast));

  advance(0.1);
  EXPECT_FALSE(onScreen(toast));
  EXPECT_FALSE(alertView::isShowingAlert());

  alertView::showAlertNoButtnWithBackgroundColor(*root, std::nullopt, "第四条", {});
  EXPECT_EQ(alertView::sharedAlert()->titleLbl()->text(), "第四条");
  // The empty frame falls back to the same 300 by 150 as a question.
  EXPECT_EQ(alertView::sharedAlert()->bounds().size, (kit::Size{300, 150}));
}

TEST_F(SharedAlertTest, OnlyTheSizeOfAFrameCounts) {
  // The origin (-40, 500) would put the box partly off the screen's left side; it is ignored, and
  // the box is centred by its size alone.
  ask(*root, kit::Rect(-40, 500, 193, 73));
  auto box = alertView::sharedAlert();
  EXPECT_EQ(box->bounds().size, (kit::Size{193, 73}));
  EXPECT_EQ(inWindow(*box).center(), inWindow(*root->view()).center());
  expectInTheMiddle(*box);
}

TEST_F(SharedAlertTest, TheOneButtonFormCentresItsConfirmButton) {
  alertView::showAlertOneButtnWithBackgroundColor(*root, kit::Color::white(), "已兑换", "好",
                                                  [this] { alertView::hideAlert(*root); }, {});
  auto box = alertView::sharedAlert();
  EXPECT_FALSE(box->cancelBtn());
  ASSERT_TRUE(box->confirmBtn());
  // Half of the default width of 300.
  EXPECT_EQ(box->confirmBtn()->center().x, 150);
  EXPECT_TRUE(onScreen(alertView::sharedMask()));
  tap(*box->confirmBtn());
  EXPECT_FALSE(alertView::isShowingAlert());
}

TEST_F(SharedAlertTest, ThePictureFormAlwaysHasBothButtons) {
  auto picture = kit::Image::blank({50, 50}, kit::Color::red());
  int confirmed = 0;
  alertView::showAlertWithBackgroundColor(*root, kit::Color::white(), picture, "兑换商品", std::nullopt, "兑换", [] {},
                                          [&] { ++confirmed; }, {});
  auto box = alertView::sharedAlert();
  ASSERT_TRUE(box->imageView());
  EXPECT_EQ(box->imageView()->image(), picture);
  // The picture is centred across the box, (300 - 50) / 2 = 125, and ends at 10 + 50 = 60, where
  // the title starts.
  EXPECT_EQ(box->imageView()->frame(), kit::Rect(125, 10, 50, 50));
  EXPECT_EQ(box->titleLbl()->frame(), kit::Rect(10, 60, 280, 30));
  EXPECT_EQ(box->titleLbl()->font().pointSize(), 15);
  ASSERT_TRUE(box->cancelBtn() && box->confirmBtn());
  EXPECT_EQ(box->cancelBtn()->frame().y(), 115);
  EXPECT_EQ(box->cancelBtn()->frame().height(), 25);
  EXPECT_EQ(box->cancelTitle(), std::nullopt);
  EXPECT_FALSE(box->cancelCall()) << "no cancel title, so its block is not kept";
  // With no block kept for it, this tap does nothing and the box stays up for the confirm tap that
  // follows.
  tap(*box->cancelBtn());
  tap(*box->confirmBtn());
  EXPECT_EQ(confirmed, 1);
}

TEST_F(SharedAlertTest, AToastOfAPoppedScreenStillGoesAndKeepsItsScreenUntilThen) {
  auto screen = std::make_shared<kit::ViewController>();
  navigation->pushViewController(screen, false);
  advance(1);
  alertView::showAlertNoButtnWithBackgroundColor(*screen, std::nullopt, "已收藏", {});
  auto toast = alertView::sharedAlert();
  // Watches the screen's lifetime without extending it.
  std::weak_ptr<kit::ViewController> weak = screen;
  navigation->popViewControllerAnimated(false);
  screen.reset();
  advance(1);
  // One of the two seconds has passed and the test has let go of the screen, so only the pending
  // hide can keep it alive.
  EXPECT_FALSE(weak.expired()) << "held by the pending hide";
  advance(1);
  EXPECT_FALSE(alertView::isShowingAlert());
  EXPECT_EQ(toast->superview(), nullptr);
  // Once the hide has run it lets go of the screen too, so the hold lasts no longer than the
  // toast.
  EXPECT_TRUE(weak.expired());
}

// Left up by a screen that went (a question nobody answered before going back, or a window torn
// down), an alert shows nowhere and keeps no later alert away, on any screen.
TEST_F(SharedAlertTest, AnAlertLeftOnAScreenThatWentBlocksNothing) {
  struct Case {
    const char* name;
    bool toast;
    bool keepScreen;  // the screen outlives its leaving (held by someone), or goes with it
  };
  const Case cases[] = {{"question, screen freed", false, false},
                        {"question, screen kept", false, true},
                        {"toast, screen kept by its pending hide", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = std::make_shared<kit::ViewController>();
    navigation->pushViewController(screen, false);
    advance(1);
    if (c.toast) {
      alertView::showAlertNoButtnWithBackgroundColor(*screen, std::nullopt, "已收藏", {});
    } else {
      alertView::showAlertWithBackgroundColor(*screen, std::nullopt, "离开吗？", "取消", "确定", {}, {}, {});
    }
    ASSERT_TRUE(alertView::isShowingAlert());
    navigation->popViewControllerAnimated(false);
    // Half a second is well short of the toast's two, so the toast has not timed out: the alert no
    // longer counts because its screen has gone.
    advance(0.5);
    if (!c.keepScreen) screen.reset();
    EXPECT_FALSE(alertView::isShowingAlert());
    ask(*root);
    auto question = alertView::sharedAlert();
    EXPECT_TRUE(onScreen(question));
    EXPECT_TRUE(onScreen(alertView::sharedMask()));
    tap(*question->confirmBtn());
    EXPECT_FALSE(alertView::isShowingAlert());
    // Takes the clock to 2.5 seconds after the alert came up, so a toast's pending hide runs
    // within its own round.
    advance(2);
  }
  // One confirmed question for each of the three cases.
  EXPECT_EQ(confirms, 3);
}

TEST_F(SharedAlertTest, AToastsPendingHideLeavesALaterQuestionAlone) {
  alertView::showAlertNoButtnWithBackgroundColor(*root, std::nullopt, "已保存", {});
  // Hidden early by the screen, then a question comes up within the toast's two seconds.
  alertView::hideAlert(*root);
  advance(1);
  ask(*root);
  auto question = alertView::sharedAlert();
  // Counted from the toast: the question comes at 1 second, the toast's hide falls due at 2, and
  // the checks are made at 2.5. The hide must notice that its own toast is no longer the one
  // showing.
  advance(1.5);
  EXPECT_TRUE(alertView::isShowingAlert());
  EXPECT_TRUE(onScreen(question));
  EXPECT_TRUE(onScreen(alertView::sharedMask()));
  tap(*question->confirmBtn());
  EXPECT_EQ(confirms, 1);
}

// Under a navigation bar the screen's view starts 64 points down; every shared box sits in the
// middle of what that view shows, not 64 points lower.
TEST_F(SharedAlertTest, EveryFormIsDrawnInTheMiddleOfTheScreenBelowTheBar) {
  const kit::Rect visible = inWindow(*root->view());
  // Stops the test if there is no bar offset, since a box placed 64 points too low could then not
  // be told from a centred one.
  ASSERT_EQ(visible.y(), 64) << "the screen's view starts below the bar";
  const kit::Color toastGrey = MTDLib::colorWithHexString("666666", 1);
  const struct {
    const char* name;
    std::function<void()> show;
    kit::Color fill;
  } cases[] = {
      {"question", [&] { ask(*root); }, kit::Color::white()},
      {"question with a picture",
       [&] {
         alertView::showAlertWithBackgroundColor(*root, kit::Color::white(), kit::Image::blank({40, 40}, kit::Color::red()),
                                                 "兑换商品", "取消", "兑换", {}, {}, {});
       },
       kit::Color::white()},
      {"one button",
       [&] { alertView::showAlertOneButtnWithBackgroundColor(*root, kit::Color::white(), "已兑换", "好", {}, {}); },
       kit::Color::white()},
      {"toast", [&] { alertView::showAlertNoButtnWithBackgroundColor(*root, std::nullopt, "已收藏", {}); }, toastGrey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.show();
    auto box = alertView::sharedAlert();
    ASSERT_TRUE(box);
    // The mask is black at 0.7, so even a white background behind a question shows at about 255 *
    // 0.3 = 76. A white run therefore ends at the edges of the box.
    const auto shot = kit::renderToImage(*window, 2);
    // Down a column just inside the box's left edge, past its rounded corners and clear of its texts.
    const auto [top, bottom] = runOf(*shot, inWindow(*box).x() + 12, c.fill);
    // One point is two pixel rows at this scale, which leaves room for soft edges.
    EXPECT_NEAR(bottom - top, box->bounds().height(), 1) << "the box's own run";
    EXPECT_NEAR((top + bottom) / 2, visible.midY(), 1);
    // When the variable is set, each picture is also written to that folder for looking at;
    // otherwise getenv gives null and nothing is written.
    if (const char* folder = std::getenv("FILMFRAME_SHOTS")) shot->writePNG(std::string(folder) + "/alert-" + c.name + ".png");
    // The next form would be dropped if this one were still up.
    alertView::hideAlert(*root);
  }
}

}  // namespace
