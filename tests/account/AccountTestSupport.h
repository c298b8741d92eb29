#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <string>

#include "account/AccountFlow.h"
#include "account/AccountScenes.h"
#include "core/LSUserModel.h"
#include "core/StatusOverlayBridge.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/services/ScriptedSocialService.h"
#include "kit/testing/Harness.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TextField.h"
#include "ui/base/BaseViewController.h"

namespace accounttest {

// The account scenes registered with "Main" as the app registers them, the navigation hooks on,
// a plain screen at the root of a navigation stack (the screen that asks for a login), the
// sample server answering, a scripted social service and the app online.
class AccountTest : public ::testing::Test {
 protected:
  AccountTest() : AccountTest(options()) {}
  explicit AccountTest(kit::testing::App::Options o) : app(o) {}

  static kit::testing::App::Options options() {
    kit::testing::App::Options o;
    o.useSampleServer = true;
    return o;
  }

  void SetUp() override {
    server().clearRequests();
    server().clearFaults();
    server().clearReplies();
    kit::SocialService::setShared(social);
    auto storyboard = kit::Storyboard::storyboardWithName("Main");
    registerAccountScenes(*storyboard);
    // Scenes of other areas the flows lead to, as plain screens.
    for (const char* scene : {"MyIntegrationViewController", "MyOrderViewController",
                              "MyRecAddViewCtroller"}) {
      if (!storyboard->hasScene(scene)) storyboard->registerScene<BaseViewController>(scene);
    }
    WJUtility::sharedInstance()->setupAOPHooks();
    defaults().setBool("networkStatus", true);
    // As the app's start-up does: the gateway's offline notice goes to the status overlay.
    StatusOverlayBridge::install({.dismiss = [] { kit::StatusOverlay::dismiss(); },
                                  .showError = [](const std::string& text) { kit::StatusOverlay::showErrorWithStatus(text); }});
    home = std::make_shared<BaseViewController>();
    app.setRoot(std::make_shared<kit::NavigationController>(home));
    app.advance(1);
  }

  void TearDown() override {
    kit::DispatchQueue::waitForBackgroundWork();
    kit::SocialService::setShared(nullptr);
    StatusOverlayBridge::install({});
    server().clearFaults();
    server().clearReplies();
  }

  static filmframe::server::Server& server() { return kit::testing::sampleServer(); }
  static kit::UserDefaults& defaults() { return kit::UserDefaults::standard(); }

  template <typename Screen>
  std::shared_ptr<Screen> top() const {
    return std::dynamic_pointer_cast<Screen>(app.topViewController());
  }

  // Types `text` into the field, replacing what it held.
  void fill(const std::shared_ptr<kit::TextField>& field, const std::string& text) {
    field->setText("");
    ASSERT_TRUE(field->becomeFirstResponder());
    app.type(text);
    field->resignFirstResponder();
    app.advance(0.5);  // the view settles back where it was
  }

  // Lets time pass (the manual clock, animations, replies arriving on real threads) until
  // `done()` holds; false after five seconds of real time.
  bool until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      app.advance(0.05);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // Waits until the status overlay shows `text`; false (with the text shown instead) otherwise.
  ::testing::AssertionResult overlayShows(const std::string& text) {
    if (app.runUntil([&] { return app.statusOverlayText() == text; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the overlay shows '" << app.statusOverlayText().value_or("(nothing)")
                                         << "', not '" << text << "'";
  }

  void presentLogin() {
    AccountFlow::presentLoginScreen();
    app.advance(1);
  }

  kit::testing::App app;
  std::shared_ptr<kit::ScriptedSocialService> social = std::make_shared<kit::ScriptedSocialService>();
  std::shared_ptr<BaseViewController> home;
};

}  // namespace accounttest
