/*
 * Checks a progress overlay inside a 300 x 400 host: how its centred box changes with the mode,
 * how it blocks touches, and how hiding and showing interact. Hiding with animation removes the
 * overlay from the host only once the fade has run, so the tests step the clock around that
 * moment.
 */
#include "kit/ui/ProgressHUD.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "kit/ui/Button.h"

namespace kit {
namespace {

class ProgressHUDTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    host = std::make_shared<View>(Rect(0, 0, 300, 400));
    window->addSubview(host);
    hud = std::make_shared<ProgressHUD>(host);
    host->addSubview(hud);
  }
  std::shared_ptr<View> host;
  std::shared_ptr<ProgressHUD> hud;
};

TEST_F(ProgressHUDTest, TheBoxSitsInTheMiddleAndHoldsWhatTheModeAsksFor) {
  hud->setLabelText("加载中");
  hud->show(false);
  EXPECT_EQ(hud->frame(), Rect(0, 0, 300, 400)) << "covers the host";
  // Kept as a copy, because the height is compared again after the spinner has gone and the box
  // has shrunk.
  const Rect box = hud->box()->frame();
  EXPECT_NEAR(box.midX(), 150, 0.5);
  EXPECT_NEAR(box.y() + box.height() / 2, 200, 0.5);
  EXPECT_TRUE(hud->indicator()->isAnimating());
  EXPECT_LT(hud->indicator()->frame().maxY(), hud->label()->frame().y()) << "spinner above the text";

  hud->setMode(ProgressHUD::Mode::Text);
  hud->layoutIfNeeded();
  EXPECT_TRUE(hud->indicator()->isHidden());
  EXPECT_FALSE(hud->indicator()->isAnimating()) << "a hidden spinner does not keep the screen redrawing";
  EXPECT_LT(hud->box()->frame().height(), box.height());

  auto check = std::make_shared<View>(Rect(0, 0, 37, 37));
  // The mode is still Text here, so the new view has to stay hidden until the mode changes.
  hud->setCustomView(check);
  EXPECT_TRUE(check->isHidden()) << "only shown in its own mode";
  hud->setMode(ProgressHUD::Mode::CustomView);
  hud->layoutIfNeeded();
  EXPECT_FALSE(check->isHidden());
  EXPECT_EQ(check->superview(), hud->box());

  auto replacement = std::make_shared<View>(Rect(0, 0, 20, 20));
  hud->setCustomView(replacement);
  EXPECT_FALSE(check->superview()) << "the old custom view leaves the box";
}

TEST_F(ProgressHUDTest, SwallowsTheHostsTouchesUntilHidden) {
  int taps = 0;
  auto button = std::make_shared<Button>(Rect(100, 180, 100, 40));
  button->addTarget([&](Control&) { ++taps; }, ControlEvents::TouchUpInside);
  // Index 0 puts the button beneath the overlay, which therefore gets the tap at (150, 200) first,
  // although that is the button's centre.
  host->insertSubview(button, 0);
  hud->show(false);
  window->tap({150, 200});
  EXPECT_EQ(taps, 0);

  hud->hide(true);
  advance(ProgressHUD::kFadeDuration);
  EXPECT_FALSE(hud->superview()) << "taken out of the host after the fade";
  window->tap({150, 200});
  EXPECT_EQ(taps, 1);
}

TEST_F(ProgressHUDTest, ShownAgainDuringItsFadeOutItStays) {
  hud->show(false);
  hud->hide(true);
  advance(ProgressHUD::kFadeDuration / 2);
  hud->show(true);
  // Runs well past the moment the first fade would have ended, so a removal left over from the
  // interrupted hide would be noticed.
  advance(ProgressHUD::kFadeDuration * 2);
  EXPECT_EQ(hud->superview(), host);
  EXPECT_EQ(hud->alpha(), 1);
}

}  // namespace
}  // namespace kit
