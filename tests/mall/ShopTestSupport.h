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
#include "kit/testing/Harness.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/Storyboard.h"
#include "ui/alert/UIViewController+alertView.h"

namespace shoptest {

// The app's scenes on the sample server, online; faults, fixed replies and the request log are
// cleared first. The server's state lives as long as the process, so tests that spend points
// each use a member of their own.
class ShopTest : public ::testing::Test {
 protected:
  ShopTest() : app(options()) {}
  static kit::testing::App::Options options() {
    kit::testing::App::Options o;
    o.useSampleServer = true;
    return o;
  }
  void SetUp() override {
    server().clearFaults();
    server().clearReplies();
    server().clearRequests();
    kit::UserDefaults::standard().setBool("networkStatus", true);
    StatusOverlayBridge::install({.dismiss = [] { kit::StatusOverlay::dismiss(); },
                                  .showError = [](const std::string& text) { kit::StatusOverlay::showErrorWithStatus(text); }});
    MainStoryboard::registerScenes();
    WJUtility::sharedInstance()->setupAOPHooks();
  }
  void TearDown() override {
    settle();
    if (alertView::isShowingAlert()) {
      if (auto top = app.topViewController()) alertView::hideAlert(*top);
    }
    StatusOverlayBridge::install({});
    server().clearFaults();
    server().clearReplies();
  }
  void settle() {
    for (int round = 0; round < 20; ++round) {
      const std::size_t seen = server().requests().size();
      app.runUntil([] { return false; }, std::chrono::milliseconds(150));
      if (server().requests().size() == seen) break;
    }
    kit::DispatchQueue::waitForBackgroundWork();
    app.drain();
  }
  static filmframe::server::Server& server() { return kit::testing::sampleServer(); }

  // Logs in through the user model's login call, as the login screen does.
  void logIn(const std::string& mobile, const std::string& password) {
    bool done = false;
    LSUserModel::sharedUserModel()->userLoginWithParams(
        kit::Value{{"mobile", mobile}, {"password", password}},
        [&](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, const std::shared_ptr<LSUserModel>&,
            const std::shared_ptr<kit::HttpRequest>&) {
          EXPECT_FALSE(error);
          done = true;
        });
    waitFor([&] { return done; }, "login");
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
  std::shared_ptr<Screen> top() {
    return std::dynamic_pointer_cast<Screen>(app.topViewController());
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

  kit::testing::App app;
};

}  // namespace shoptest
