#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "account/AccountScenes.h"
#include "core/LSUserModel.h"
#include "core/StatusOverlayBridge.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "Harness.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TextField.h"
#include "mall/OrderScenes.h"
#include "ui/base/BaseViewController.h"

#include "SampleServerTest.h"

namespace malltest {

// The member the sample server seeds: two addresses, orders in every state, 320 points.
inline constexpr const char* kMobile = "13800138000";
inline constexpr const char* kUserId = "10001";
inline constexpr const char* kShippedOrder = "b2f3c4d5-0003-4e6f-9071-goods0000003";
inline constexpr const char* kWaitingOrder = "d4a5b6c7-0004-4f70-a182-goods0000004";

// Each case finds the seeded orders as they start: its app meets a freshly seeded sample server.
// The order, address and account scenes registered with "Main" as the app registers them, the
// navigation hooks on, a plain screen at the root of a navigation stack, the sample server
// answering and the app online.
// Text under the navigation bar that reads under 3:1 on what lies around it, one line each (the
// bar's own titles are the bar picture's matter).
inline std::vector<std::string> paleTextUnderTheBar(const testsupport::App& app) {
  std::vector<std::string> pale;
  for (const auto& finding : app.check()) {
    if (finding.kind == kit::ScreenFinding::Kind::LowContrast && finding.frame.y() >= 64) pale.push_back(finding.line());
  }
  return pale;
}

class MallTest : public testsupport::SampleServerTest {
 protected:
  void SetUp() override {
    SampleServerTest::SetUp();
    auto storyboard = kit::Storyboard::storyboardWithName("Main");
    registerAccountScenes(*storyboard);
    registerOrderScenes(*storyboard);
    if (!storyboard->hasScene("IntegralShopViewController")) {
      storyboard->registerScene<BaseViewController>("IntegralShopViewController");
    }
    setOnline(true);
    showGatewayNoticesInOverlay();
    home = showPlainHome();
  }

  void TearDown() override {
    kit::DispatchQueue::waitForBackgroundWork();
    SampleServerTest::TearDown();
  }

  // The seeded member unless the case names another.
  void logIn(const std::string& mobile = kMobile, const std::string& password = "123456") {
    SampleServerTest::logIn(mobile, password);
  }

  // Waits for `count` requests on `path` since the case began, and for their replies to land.
  bool requested(const std::string& path, std::size_t count = 1) {
    if (!server().waitForRequestCount(path, count, std::chrono::seconds(5))) return false;
    app.advance(0.2);
    return true;
  }

  std::shared_ptr<BaseViewController> home;
};

}  // namespace malltest
