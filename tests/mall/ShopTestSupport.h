#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/MainStoryboard.h"
#include "core/LSUserModel.h"
#include "core/StatusOverlayBridge.h"
#include "core/UserInfoUtil.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "Harness.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/Storyboard.h"
#include "ui/alert/UIViewController+alertView.h"

#include "WholeAppTest.h"

namespace shoptest {

// The app's scenes on the sample server, online; faults, fixed replies and the request log are
// cleared first. The server's state lives as long as the process, so tests that spend points
// each use a member of their own.
class ShopTest : public testsupport::WholeAppTest {
 protected:
  void TearDown() override {
    settle();
    if (alertView::isShowingAlert()) {
      if (auto top = app.topViewController()) alertView::hideAlert(*top);
    }
    SampleServerTest::TearDown();
  }

  // Logs in and opens the mall grid once, which stores the balance the detail checks against.
  void logInAndVisitMall(const std::string& mobile, const std::string& password) {
    logIn(mobile, password);
    const std::size_t sent = server().requests("/found/toMall").size();
    auto grid = std::make_shared<kit::NavigationController>(
        kit::Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateViewControllerWithIdentifier("IntegralShopViewController"));
    app.setRoot(grid);
    waitFor([&] { return server().requests("/found/toMall").size() > sent && !UserInfoUtil::getUserInfo().integral().value_or("").empty(); },
            "balance stored");
  }
  void showPushed(const std::shared_ptr<kit::ViewController>& screen) {
    app.setRoot(std::make_shared<kit::NavigationController>(screen));
    app.advance(0.5);
  }
  template <typename Screen>
  std::shared_ptr<Screen> waitForTop(const char* what) {
    std::shared_ptr<Screen> screen;
    EXPECT_TRUE(app.runUntil(
        [&] {
          app.advance(0.1);
          screen = top<Screen>();
          return screen != nullptr;
        },
        std::chrono::seconds(10)))
        << what;
    app.advance(0.5);  // the push has landed
    return screen;
  }
  void waitFor(const std::function<bool()>& done, const char* what) {
    ASSERT_TRUE(app.runUntil(
        [&] {
          app.advance(0.05);
          return done();
        },
        std::chrono::seconds(10)))
        << what;
  }
  long long balance(const std::string& id) {
    return std::stoll(server().mall(id).value()["integral"].get<std::string>());
  }
};

}  // namespace shoptest
