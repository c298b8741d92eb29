#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <memory>
#include <string>

#include "app/MainStoryboard.h"
#include "core/StatusOverlayBridge.h"
#include "core/WJUtility.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/testing/Harness.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"

namespace contenttest {

// The app's scenes on the sample server, online unless the test says otherwise; the server's
// faults, fixed replies and request log are cleared first.
class ContentTest : public ::testing::Test {
 protected:
  ContentTest() : app(options()) {}
  static kit::testing::App::Options options() {
    kit::testing::App::Options o;
    o.useSampleServer = true;
    return o;
  }
  void SetUp() override {
    server().clearFaults();
    server().clearReplies();
    server().clearRequests();
    setOnline(true);
    // As the app's launch does: the gateway's offline notice goes to the status overlay.
    StatusOverlayBridge::install({.dismiss = [] { kit::StatusOverlay::dismiss(); },
                                  .showError = [](const std::string& text) { kit::StatusOverlay::showErrorWithStatus(text); }});
    MainStoryboard::registerScenes();
    WJUtility::sharedInstance()->setupAOPHooks();
  }
  void TearDown() override {
    settle();
    StatusOverlayBridge::install({});
    server().clearFaults();
    server().clearReplies();
  }
  // Lets the picture downloads the screens started finish before the app goes: the process must
  // not end with them on the way.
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
  static void setOnline(bool online) { kit::UserDefaults::standard().setBool("networkStatus", online); }
  // The storyboard's first screen stack in the window.
  void showInitialScene() {
    app.setRoot(kit::Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController());
  }
  // A screen pushed on a navigation stack in the window.
  void showPushed(const std::shared_ptr<kit::ViewController>& screen) {
    app.setRoot(std::make_shared<kit::NavigationController>(screen));
  }
  // The top screen when it is of the class named `identifier`.
  std::shared_ptr<BaseViewController> topScreenNamed(const std::string& identifier) {
    auto screen = std::dynamic_pointer_cast<BaseViewController>(app.topViewController());
    if (!screen) return nullptr;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(*screen).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name && identifier == name.get() ? screen : nullptr;
  }
  void waitFor(const std::function<bool()>& done, const char* what) {
    ASSERT_TRUE(app.runUntil(done, std::chrono::seconds(10))) << what;
  }

  kit::testing::App app;
};

}  // namespace contenttest
