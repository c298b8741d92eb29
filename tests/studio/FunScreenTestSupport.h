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
#include "Harness.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "studio/MainFuctionViewController.h"
#include "studio/StudioScenes.h"
#include "ui/base/BaseViewController.h"
#include "ui/share/ShareScenes.h"

#include "Settle.h"
#include "StudioTestSupport.h"

namespace studiotest {

// A screen the fun screen opens by identifier that lives in another folder (film library): a
// plain base screen under that identifier keeps the query it was opened with.
class NeighbourScreen : public BaseViewController {};

// The fun-template screen opened by its scene identifier on a navigation stack in the window,
// over synthetic front and back cameras, talking to the sample server.
class FunScreenTest : public StudioScreenTest {
 protected:
  using StudioScreenTest::StudioScreenTest;

  void SetUp() override {
    kit::CaptureDevice::setDevices({back, front});
    kit::PhotoAlbum::reset();
    WJUtility::sharedInstance()->setupAOPHooks();
    auto storyboard = kit::Storyboard::storyboardWithName("Main");
    registerShareScenes(*storyboard);
    storyboard->registerScene<NeighbourScreen>("PiankuViewController");
    StudioScreenTest::SetUp();
  }

  void TearDown() override {
    StudioScreenTest::TearDown();
    kit::PhotoAlbum::reset();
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

  // Until `done` holds, the clock moving on in small steps (see testsupport::settle).
  bool settle(const std::function<bool()>& done, int steps = 300) { return testsupport::settle(app, done, steps); }

  // A shot with the shutter, until the photo shows.
  bool shoot(MainFuctionViewController& screen) {
    if (!app.tap(*screen.takePicBtn())) return false;
    return settle([&] { return !screen.isTakePicing() && screen.photoImage()->image() != nullptr; });
  }

  // A quick stroke leftwards from the middle of `area` (on the whole screen), as a thumb moves on
  // to the next movie.
  void swipeLeftAcross(const kit::Rect& area) {
    const kit::Point middle = area.center();
    auto& window = *app.window();
    window.sendTouch(1, kit::TouchPhase::Began, middle);
    window.sendTouch(1, kit::TouchPhase::Moved, {middle.x - 60, middle.y});
    window.sendTouch(1, kit::TouchPhase::Moved, {middle.x - 150, middle.y});
    window.sendTouch(1, kit::TouchPhase::Ended, {middle.x - 150, middle.y});
    app.drain();
  }

  // A view's frame on the whole screen.
  static kit::Rect onScreen(const kit::View& view) {
    return view.superview() ? view.superview()->convertRect(view.frame(), nullptr) : view.frame();
  }

  std::shared_ptr<kit::SyntheticCaptureDevice> back =
      std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Back);
  std::shared_ptr<kit::SyntheticCaptureDevice> front =
      std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Front);
};

}  // namespace studiotest
