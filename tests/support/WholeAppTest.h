#pragma once

#include <chrono>

#include "SampleServerTest.h"
#include "app/MainStoryboard.h"
#include "core/WJUtility.h"

namespace testsupport {

// Every scene as the app registers them, the navigation hooks on, the gateway's notices in the
// status overlay and the app online, on the sample server.
class WholeAppTest : public SampleServerTest {
 protected:
  using SampleServerTest::SampleServerTest;

  void SetUp() override {
    SampleServerTest::SetUp();
    setOnline(true);
    showGatewayNoticesInOverlay();
    MainStoryboard::registerScenes();
    WJUtility::sharedInstance()->setupAOPHooks();
  }
  void TearDown() override {
    settle();
    SampleServerTest::TearDown();
  }

  // Lets the picture downloads the screens started finish before the app goes: the process must
  // not end with them on the way.
  void settle() { waitForQuietServer(std::chrono::milliseconds(150), 1, 20); }
};

}  // namespace testsupport
