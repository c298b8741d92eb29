#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/WJUtility.h"
#include "filmframe/server/Server.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/CaptureDevice.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/media/SyntheticCaptureDevice.h"
#include "kit/net/ImageCache.h"
#include "kit/testing/Harness.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "studio/MainFuctionViewController.h"
#include "studio/StudioScenes.h"
#include "ui/base/BaseViewController.h"
#include "ui/share/ShareScenes.h"

namespace studiotest {

// A screen the fun screen opens by identifier that lives in another folder (film library): a
// plain base screen under that identifier keeps the query it was opened with.
class NeighbourScreen : public BaseViewController {};

// The fun-template screen opened by its scene identifier on a navigation stack in the window,
// over synthetic front and back cameras, talking to the sample server.
class FunScreenTest : public ::testing::Test {
 protected:
  explicit FunScreenTest(kit::Size screen = {375, 667}) : app(options(screen)) {}

  static kit::testing::App::Options options(kit::Size screen) {
    kit::testing::App::Options o;
    o.useSampleServer = true;
    o.screenSize = screen;
    return o;
  }

  void SetUp() override {
    kit::CaptureDevice::setDevices({back, front});
    server().clearRequests();
    server().clearFaults();
    server().clearReplies();
    kit::ImageCache::shared().clearMemory();
    kit::ImageCache::shared().clearDisk();
    kit::PhotoAlbum::reset();
    setNetwork(true);
    WJUtility::sharedInstance()->setupAOPHooks();
    auto storyboard = kit::Storyboard::storyboardWithName("Main");
    registerStudioScenes(*storyboard);
    registerShareScenes(*storyboard);
    storyboard->registerScene<NeighbourScreen>("PiankuViewController");
    root = std::make_shared<BaseViewController>();
    navigation = std::make_shared<kit::NavigationController>(root);
    app.setRoot(navigation);
    WJUtility::sharedInstance()->setCurrentNavigationController(navigation);
  }

  void TearDown() override {
    // Overlays and thumbnails may still be on the wire: wait for a quiet second.
    std::size_t seen = server().requests().size();
    for (int quiet = 0, rounds = 0; quiet < 5 && rounds < 100; ++rounds) {
      app.runUntil([] { return false; }, std::chrono::milliseconds(200));
      const std::size_t now = server().requests().size();
      quiet = now == seen ? quiet + 1 : 0;
      seen = now;
    }
    kit::DispatchQueue::waitForBackgroundWork();
    app.drain();
    kit::DispatchQueue::waitForBackgroundWork();
    WJUtility::sharedInstance()->setCurrentNavigationController(nullptr);
    server().clearFaults();
    server().clearReplies();
    kit::PhotoAlbum::reset();
  }

  static filmframe::server::Server& server() { return kit::testing::sampleServer(); }

  static void setNetwork(bool online) {
    kit::UserDefaults::standard().setBool("networkStatus", online);
    kit::UserDefaults::standard().setBool("networkStatusWifi", false);
  }

  std::shared_ptr<MainFuctionViewController> open(std::optional<kit::Value> query) {
    WJUtility::sharedInstance()->pushControllerWithIdentifier(MainFuctionViewController::kIdentifier, std::move(query));
    app.advance(0.4);
    return std::dynamic_pointer_cast<MainFuctionViewController>(navigation->topViewController());
  }

  // Opened for that movie, with the movies in.
  std::shared_ptr<MainFuctionViewController> openLoaded(const std::string& movieId = "1001") {
    auto screen = open(kit::Value{{"movieId", movieId}});
    EXPECT_TRUE(app.runUntil([&] { return !screen->commonMainFuctionModelArr().empty(); }, std::chrono::seconds(15)));
    return screen;
  }

  // Moves the clock on in small steps, letting real threads work in between, until `done` holds.
  bool settle(const std::function<bool()>& done, int steps = 300) {
    for (int i = 0; i < steps; ++i) {
      if (done()) return true;
      app.advance(0.05);
      app.runUntil(done, std::chrono::milliseconds(20));
    }
    return done();
  }

  // A shot with the shutter, until the photo shows.
  bool shoot(MainFuctionViewController& screen) {
    if (!app.tap(*screen.takePicBtn())) return false;
    return settle([&] { return !screen.isTakePicing() && screen.photoImage()->image() != nullptr; });
  }

  // A view's frame on the whole screen.
  static kit::Rect onScreen(const kit::View& view) {
    return view.superview() ? view.superview()->convertRect(view.frame(), nullptr) : view.frame();
  }

  kit::testing::App app;
  std::shared_ptr<kit::SyntheticCaptureDevice> back =
      std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Back);
  std::shared_ptr<kit::SyntheticCaptureDevice> front =
      std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Front);
  std::shared_ptr<BaseViewController> root;
  std::shared_ptr<kit::NavigationController> navigation;
};

}  // namespace studiotest
