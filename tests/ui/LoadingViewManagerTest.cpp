/*
 * Exercises the shared loading overlay and the alert strip on the root controller's view, with
 * time moved on by hand. The manager reuses one overlay, which its show calls switch between
 * spinner, text and picture modes, and lets go of it on removal, after which HUD() is null. Tagged
 * overlays are looked up in the host by their tag instead, so several can stand side by side.
 */
#include "ui/alert/LoadingViewManager.h"

#include <gtest/gtest.h>

#include "ScreenTestSupport.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/ImageView.h"
#include "ui/alert/WJAlertView.h"

namespace {

using screentest::ScreenTest;

class LoadingViewManagerTest : public ScreenTest<kit::ViewController> {
 protected:
  void TearDown() override {
    // The manager outlives a single test unless released, and an overlay left in it would reach
    // the next one. This comes first, while the base fixture is still up.
    LoadingViewManager::releaseInstance();
    ScreenTest::TearDown();
  }
  std::shared_ptr<kit::View> host() { return root->view(); }
  // Being attached to the host is what counts: a null overlay, or one already taken off its
  // superview, is not shown.
  bool shown(const std::shared_ptr<kit::ProgressHUD>& hud) { return hud && hud->superview() == host(); }
};

TEST_F(LoadingViewManagerTest, TheSharedOverlayShowsEachModeOnItsHost) {
  auto manager = LoadingViewManager::sharedInstance();
  EXPECT_EQ(manager, LoadingViewManager::sharedInstance());

  manager->showHUDWithText("正在上传", host());
  auto hud = manager->HUD();
  ASSERT_TRUE(shown(hud));
  EXPECT_EQ(hud->mode(), kit::ProgressHUD::Mode::Indeterminate);
  EXPECT_EQ(hud->labelText(), "正在上传");
  EXPECT_EQ(hud->frame(), host()->bounds());

  manager->showText("请稍候", host());
  EXPECT_EQ(manager->HUD(), hud) << "one overlay, reused";
  EXPECT_EQ(hud->mode(), kit::ProgressHUD::Mode::Text);

  manager->showNetworkFailedText("网络不给力", host());
  EXPECT_EQ(hud->mode(), kit::ProgressHUD::Mode::CustomView);
  auto picture = std::dynamic_pointer_cast<kit::ImageView>(hud->customView());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->bounds().size, (kit::Size{34, 34}));
  EXPECT_FALSE(picture->image());

  int removed = 0;
  auto token = kit::NotificationCenter::defaultCenter().addObserver(
      LoadingViewManager::kRemoveHUDNotification, [&](const kit::Notification&) { ++removed; });
  manager->removeHUDFromSuperView();
  // The block refers to the local counter, so it has to be unregistered before the test returns.
  kit::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(removed, 1);
  EXPECT_FALSE(shown(hud));
  EXPECT_EQ(manager->HUD(), nullptr);
}

TEST_F(LoadingViewManagerTest, TimedOverlaysGoAfterTheirDelay) {
  auto manager = LoadingViewManager::sharedInstance();
  manager->showHUDWithText("已复制", host(), 1.5f);
  auto hud = manager->HUD();
  // 1.4 seconds fall just short of the 1.5 second delay; the next 0.2 make 1.6 and pass it.
  advance(1.4);
  EXPECT_TRUE(shown(hud));
  advance(0.2);
  EXPECT_FALSE(shown(hud));
  EXPECT_EQ(manager->HUD(), nullptr);

  manager->showHUDWithText("提交中", host());
  hud = manager->HUD();
  // The closing text replaces the label on the same overlay, which then stays for one more second.
  manager->hideHUDWithText("提交成功", 1.0f);
  EXPECT_EQ(hud->labelText(), "提交成功");
  EXPECT_EQ(hud->mode(), kit::ProgressHUD::Mode::Text);
  advance(1.1);
  EXPECT_FALSE(shown(hud));

  // Nothing to hide: nothing happens.
  manager->hideHUDWithText("x", 0);
  manager->hideHUDAfterDelay(0);
  advance(1);
  EXPECT_EQ(manager->HUD(), nullptr);
}

TEST_F(LoadingViewManagerTest, TaggedOverlaysAreFoundByTheirTag) {
  LoadingViewManager::showLoadViewInView(host());
  auto first = std::dynamic_pointer_cast<kit::ProgressHUD>(host()->viewWithTag(LoadingViewManager::kDefaultTag));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->labelText(), "加载中……");

  // A second show changes the text only.
  auto manager = LoadingViewManager::sharedInstance();
  manager->showLoadingViewInView(host(), "还在加载");
  EXPECT_EQ(first->labelText(), "还在加载");
  std::size_t tagged = 0;
  // Each comparison adds 0 or 1, so this counts the subviews that carry the default tag.
  for (const auto& sub : host()->subviews()) tagged += sub->tag() == LoadingViewManager::kDefaultTag;
  EXPECT_EQ(tagged, 1u);

  // A different tag gives a second overlay beside the first. Removing 42 leaves the default one in
  // place for the hide call further down.
  manager->showLoadingViewInView(host(), "另一个", 42);
  EXPECT_TRUE(host()->viewWithTag(42));
  manager->removeLoadingView(host(), 42);
  EXPECT_FALSE(host()->viewWithTag(42));

  LoadingViewManager::hideLoadViewInView(host());
  EXPECT_EQ(first->superview(), nullptr);
  // Without a host nothing happens.
  LoadingViewManager::showLoadViewInView(nullptr);
  LoadingViewManager::hideLoadViewInView(nullptr);
}

TEST_F(LoadingViewManagerTest, TheAlertStripCentresItsTextWithTheIconBeside) {
  auto strip = WJAlertView::sharedAlertView();
  EXPECT_EQ(strip, WJAlertView::sharedAlertView());
  strip->showInView(host(), "网络连接失败", 100.0f);
  EXPECT_EQ(strip->superview(), host());
  // The last argument of showInView becomes the strip's y.
  EXPECT_EQ(strip->frame(), kit::Rect(0, 100, 375, 150));
  auto label = strip->label();
  EXPECT_EQ(label->text(), "网络连接失败");
  EXPECT_EQ(label->textColor(), kit::Color::gray());
  EXPECT_GT(label->bounds().width(), 0);
  EXPECT_LE(label->bounds().height(), 40);
  EXPECT_EQ(label->center(), strip->center());
  auto icon = strip->imageView();
  EXPECT_TRUE(icon->image()) << "the \"wrong\" picture";
  EXPECT_EQ(icon->bounds().size, (kit::Size{20, 20}));
  // The icon's right edge ends 5 points before the text begins.
  EXPECT_DOUBLE_EQ(icon->frame().x() + icon->frame().width(), label->frame().x() - 5);
  EXPECT_DOUBLE_EQ(icon->center().y, label->center().y);
  strip->dismisss();
  EXPECT_EQ(strip->superview(), nullptr);
}

}  // namespace
