/*
 * Drives the web page screen through the shared navigator: a query value goes in with the push,
 * and the screen comes back as the top view controller. The "key" entry supplies the address;
 * without it the web view stays idle and a message is logged.
 */
#include "ui/web/LSWebView.h"

#include <gtest/gtest.h>

#include "SharingTestSupport.h"
#include "kit/foundation/Log.h"
#include "kit/ui/Storyboard.h"
#include "ui/web/WebScenes.h"

namespace {

class LSWebViewTest : public sharingtest::SharingTest {
 protected:
  void SetUp() override {
    SharingTest::SetUp();
    registerWebScenes(*WJUtility::sharedInstance()->mainStoryBoard());
  }
  void TearDown() override {
    // The storyboard is shared, so the scene is taken out again before the base teardown.
    WJUtility::sharedInstance()->mainStoryBoard()->removeScene(LSWebView::kSceneIdentifier);
    SharingTest::TearDown();
  }
  std::shared_ptr<LSWebView> open(std::optional<kit::Value> query) {
    WJUtility::sharedInstance()->pushControllerWithIdentifier("LSWebView", std::move(query));
    // Lets the push finish before the top controller is read.
    app.advance(1);
    return std::dynamic_pointer_cast<LSWebView>(app.topViewController());
  }
};

TEST_F(LSWebViewTest, LoadsTheAddressUnderKeyWithTheBarShown) {
  // Hidden first, so that the check below shows the push bringing the bar back.
  navigation->setNavigationBarHidden(true, false);
  auto screen = open(kit::Value{{"key", base() + "/web/update.html"}, {"title", "ignored"}});
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->navTitleLabel()->text(), "网站详情");
  EXPECT_FALSE(navigation->isNavigationBarHidden());
  ASSERT_TRUE(app.runUntil([&] { return !screen->webView()->isLoading(); }));
  EXPECT_EQ(screen->webView()->title(), "版本更新");
}

TEST_F(LSWebViewTest, WithoutAnAddressNothingLoads) {
  kit::LogCapture log;
  auto screen = open(kit::Value{{"title", "x"}});
  ASSERT_TRUE(screen);
  EXPECT_FALSE(screen->webView()->isLoading());
  EXPECT_TRUE(log.contains("no page address"));
}

}  // namespace
