#pragma once

#include <chrono>
#include <memory>

#include "SampleServerTest.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/ImageCache.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "studio/StudioScenes.h"
#include "ui/base/BaseViewController.h"

namespace studiotest {

// A studio screen's frame: the studio's scenes registered as the app registers them, a plain
// screen at the root of a navigation stack the navigation utility pushes on, an empty picture
// cache, the app online without Wi-Fi, on the sample server.
class StudioScreenTest : public testsupport::SampleServerTest {
 protected:
  explicit StudioScreenTest(kit::Size screen = {375, 667}) : SampleServerTest(options(screen)) {}

  void SetUp() override {
    SampleServerTest::SetUp();
    kit::ImageCache::shared().clearMemory();
    kit::ImageCache::shared().clearDisk();
    setNetwork(true);
    registerStudioScenes(*kit::Storyboard::storyboardWithName("Main"));
    root = std::make_shared<BaseViewController>();
    navigation = std::make_shared<kit::NavigationController>(root);
    app.setRoot(navigation);
    WJUtility::sharedInstance()->setCurrentNavigationController(navigation);
  }

  void TearDown() override {
    // Thumbnails, overlays and prefetches the screen asked for may still be on the wire; the
    // process must not end under a request the in-process server is reading: wait for a second
    // without a new one. Cache writes and still downloads end before this test's home goes.
    waitForQuietServer(std::chrono::milliseconds(200), 5, 100);
    kit::DispatchQueue::waitForBackgroundWork();
    WJUtility::sharedInstance()->setCurrentNavigationController(nullptr);
    SampleServerTest::TearDown();
  }

  static void setNetwork(bool online, bool wifi = false) {
    kit::UserDefaults::standard().setBool("networkStatus", online);
    kit::UserDefaults::standard().setBool("networkStatusWifi", wifi);
  }

  std::shared_ptr<BaseViewController> root;
  std::shared_ptr<kit::NavigationController> navigation;
};

}  // namespace studiotest
