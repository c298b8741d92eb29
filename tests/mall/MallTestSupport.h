#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "account/AccountScenes.h"
#include "core/LSUserModel.h"
#include "core/StatusOverlayBridge.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/testing/Harness.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TextField.h"
#include "mall/OrderScenes.h"
#include "ui/base/BaseViewController.h"

namespace malltest {

// The member the sample server seeds: two addresses, orders in every state, 320 points.
inline constexpr const char* kMobile = "13800138000";
inline constexpr const char* kUserId = "10001";
inline constexpr const char* kShippedOrder = "b2f3c4d5-0003-4e6f-9071-goods0000003";
inline constexpr const char* kWaitingOrder = "d4a5b6c7-0004-4f70-a182-goods0000004";

// Each case runs in a process of its own (ctest), so it finds the seeded orders as they start.
// The order, address and account scenes registered with "Main" as the app registers them, the
// navigation hooks on, a plain screen at the root of a navigation stack, the sample server
// answering and the app online.
class MallTest : public ::testing::Test {
 protected:
  MallTest() : app(options()) {}

  static kit::testing::App::Options options() {
    kit::testing::App::Options o;
    o.useSampleServer = true;
    return o;
  }

  void SetUp() override {
    server().clearRequests();
    server().clearFaults();
    server().clearReplies();
    auto storyboard = kit::Storyboard::storyboardWithName("Main");
    registerAccountScenes(*storyboard);
    registerOrderScenes(*storyboard);
    if (!storyboard->hasScene("IntegralShopViewController")) {
      storyboard->registerScene<BaseViewController>("IntegralShopViewController");
    }
    WJUtility::sharedInstance()->setupAOPHooks();
    defaults().setBool("networkStatus", true);
    StatusOverlayBridge::install({.dismiss = [] { kit::StatusOverlay::dismiss(); },
                                  .showError = [](const std::string& text) { kit::StatusOverlay::showErrorWithStatus(text); }});
    home = std::make_shared<BaseViewController>();
    app.setRoot(std::make_shared<kit::NavigationController>(home));
    app.advance(1);
  }

  void TearDown() override {
    kit::DispatchQueue::waitForBackgroundWork();
    StatusOverlayBridge::install({});
    server().clearFaults();
    server().clearReplies();
  }

  static filmframe::server::Server& server() { return kit::testing::sampleServer(); }
  static kit::UserDefaults& defaults() { return kit::UserDefaults::standard(); }

  // Logs in through the user model's login call, as the login screen does.
  void logIn(const std::string& mobile = kMobile, const std::string& password = "123456") {
    bool done = false;
    LSUserModel::sharedUserModel()->userLoginWithParams(
        kit::Value{{"mobile", mobile}, {"password", password}},
        [&](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&,
            const std::shared_ptr<LSUserModel>&, const std::shared_ptr<kit::HttpRequest>&) {
          EXPECT_FALSE(error) << error->domain;
          done = true;
        });
    ASSERT_TRUE(until([&] { return done; }));
  }

  // A member of its own, for cases that change addresses (the sample server lives for the run).
  std::string registerAndLogIn(const std::string& mobile) {
    httplib::Client client("127.0.0.1", server().port());
    EXPECT_TRUE(client.Get(("/user/sendYzm?mobile=" + mobile).c_str()));
    EXPECT_TRUE(client.Get(("/user/regist?password=pw&mobile=" + mobile).c_str()));
    logIn(mobile, "pw");
    return defaults().stringForKey("userid").value_or("");
  }

  template <typename Screen>
  std::shared_ptr<Screen> top() const {
    return std::dynamic_pointer_cast<Screen>(app.topViewController());
  }

  template <typename Screen>
  std::shared_ptr<Screen> open(const std::string& identifier, std::optional<kit::Value> query = std::nullopt) {
    WJUtility::sharedInstance()->pushControllerWithIdentifier(identifier, std::move(query));
    app.advance(1);
    return top<Screen>();
  }

  // Types `text` into the field, replacing what it held.
  void fill(const std::shared_ptr<kit::TextField>& field, const std::string& text) {
    field->setText("");
    ASSERT_TRUE(field->becomeFirstResponder());
    app.type(text);
    field->resignFirstResponder();
    app.advance(0.5);
  }

  // Lets time pass (the manual clock, animations, replies on real threads) until `done()` holds;
  // false after five seconds of real time.
  bool until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      app.advance(0.05);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  ::testing::AssertionResult overlayShows(const std::string& text) {
    if (until([&] { return app.statusOverlayText() == text; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the overlay shows '" << app.statusOverlayText().value_or("(nothing)")
                                         << "', not '" << text << "'";
  }

  // Waits for `count` requests on `path` since the case began, and for their replies to land.
  bool requested(const std::string& path, std::size_t count = 1) {
    if (!server().waitForRequestCount(path, count, std::chrono::seconds(5))) return false;
    app.advance(0.2);
    return true;
  }

  kit::testing::App app;
  std::shared_ptr<BaseViewController> home;
};

}  // namespace malltest
