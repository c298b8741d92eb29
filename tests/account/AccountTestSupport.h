#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "account/AccountFlow.h"
#include "account/AccountScenes.h"
#include "core/LSUserModel.h"
#include "core/StatusOverlayBridge.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/services/ScriptedSocialService.h"
#include "Harness.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TextField.h"
#include "ui/base/BaseViewController.h"

#include "SampleServerTest.h"

namespace accounttest {

// The account scenes registered with "Main" as the app registers them, the navigation hooks on,
// a plain screen at the root of a navigation stack (the screen that asks for a login), the
// sample server answering, a scripted social service and the app online.
class AccountTest : public testsupport::SampleServerTest {
 protected:
  AccountTest() = default;
  explicit AccountTest(testsupport::App::Options o) : SampleServerTest(o) {}

  void SetUp() override {
    SampleServerTest::SetUp();
    kit::SocialService::setShared(social);
    auto storyboard = kit::Storyboard::storyboardWithName("Main");
    registerAccountScenes(*storyboard);
    // Scenes of other areas the flows lead to, as plain screens.
    for (const char* scene : {"MyIntegrationViewController", "MyOrderViewController",
                              "MyRecAddViewCtroller"}) {
      if (!storyboard->hasScene(scene)) storyboard->registerScene<BaseViewController>(scene);
    }
    setOnline(true);
    showGatewayNoticesInOverlay();
    home = showPlainHome();
  }

  void TearDown() override {
    kit::DispatchQueue::waitForBackgroundWork();
    kit::SocialService::setShared(nullptr);
    SampleServerTest::TearDown();
  }

  // Waits until the status overlay shows `text`, the screens' timers standing still meanwhile.
  ::testing::AssertionResult overlayShows(const std::string& text) { return SampleServerTest::overlayShows(text, false); }

  // The low-contrast findings on the screen below the navigation bar (the bar is drawn by the
  // shared base screen and checked with it), one line each.
  std::vector<std::string> faintTextBelowTheBar() const {
    std::vector<std::string> lines;
    for (const auto& finding : app.check()) {
      if (finding.kind == kit::ScreenFinding::Kind::LowContrast && finding.frame.y() >= 64) {
        lines.push_back(finding.line());
      }
    }
    return lines;
  }

  void presentLogin() {
    AccountFlow::presentLoginScreen();
    app.advance(1);
  }

  std::shared_ptr<kit::ScriptedSocialService> social = std::make_shared<kit::ScriptedSocialService>();
  std::shared_ptr<BaseViewController> home;
};

}  // namespace accounttest
