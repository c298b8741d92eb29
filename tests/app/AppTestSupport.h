#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MainStoryboard.h"
#include "core/WJNetworkManager.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/Reachability.h"
#include "kit/services/AnalyticsService.h"
#include "kit/services/GeoCodeSearch.h"
#include "kit/services/LocationService.h"
#include "kit/services/ScriptedPushService.h"
#include "kit/services/ScriptedSocialService.h"
#include "Harness.h"
#include "kit/ui/Application.h"
#include "kit/ui/Storyboard.h"

namespace apptest {

// A geocoder that answers every search with the result the test set.
class FixedGeoCodeSearch : public kit::GeoCodeSearch {
 public:
  FixedGeoCodeSearch(kit::ReverseGeoCodeResult result, int errorCode) : result_(std::move(result)), errorCode_(errorCode) {}
  bool reverseGeoCode(const kit::ReverseGeoCodeOption&) override {
    deliver(result_, errorCode_);
    return true;
  }

 private:
  kit::ReverseGeoCodeResult result_;
  int errorCode_;
};

// The app started the way the host starts it: the storyboard's initial scene in the window, then
// the delegate's launch, with scripted outside services and a network state the test chooses. The
// sample server answers the app's requests.
class StartUpTest : public ::testing::Test {
 protected:
  explicit StartUpTest(kit::Size screen = {375, 667}) : app(options(screen)) {}

  static testsupport::App::Options options(kit::Size screen = {375, 667}) {
    testsupport::App::Options o;
    o.useSampleServer = true;
    o.screenSize = screen;
    return o;
  }

  void SetUp() override {
    testsupport::sampleServer().clearRequests();
    testsupport::sampleServer().clearFaults();
    testsupport::sampleServer().clearReplies();
    WJUtility::resetShared();
    kit::SocialService::setShared(social);
    MainStoryboard::registerScenes();
    // A new process: the network manager's monitor not started, waiting for the launch, and
    // reading the same network state as the delegate's.
    WJNetworkManager::reset();
    auto state = network;
    kit::Reachability::setDefaultSource([state] { return state->load(); });
    app.setRoot(kit::Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController());
  }

  void TearDown() override {
    // No request may still be on the wire when the process ends.
    if (delegate && delegate->launchRequest()) {
      EXPECT_TRUE(app.runUntil([&] { return delegate->launchRequest()->isFinished(); }));
    }
    kit::Application::sharedApplication().reset();
    delegate.reset();
    WJNetworkManager::reset();
    kit::Reachability::setDefaultSource({});
    // A picture download still running writes into this test's home, not the next one's.
    kit::DispatchQueue::waitForBackgroundWork();
    kit::SocialService::setShared(nullptr);
    WJUtility::resetShared();
    testsupport::sampleServer().clearFaults();
    testsupport::sampleServer().clearReplies();
  }

  kit::UserDefaults& defaults() { return kit::UserDefaults::standard(); }

  // What a second launch of the same build finds.
  void storeSameBuild() { defaults().setString("CFBundleVersion", kit::Application::buildNumber()); }

  AppDelegate::Services services() {
    AppDelegate::Services s;
    s.push = push;
    s.analytics = analytics;
    auto state = network;
    s.makeReachability = [state] { return kit::Reachability::withSource([state] { return state->load(); }); };
    s.makeLocationService = [this] {
      auto service = std::make_shared<kit::ScriptedLocationService>();
      locations.push_back(service);
      return service;
    };
    s.makeGeoCodeSearch = [this]() -> std::shared_ptr<kit::GeoCodeSearch> {
      return std::make_shared<FixedGeoCodeSearch>(geocoded, geocodeError);
    };
    return s;
  }

  // Launches (and so becomes active) without letting the run loop turn.
  void launch() {
    delegate = std::make_shared<AppDelegate>(app.window(), services());
    auto& application = kit::Application::sharedApplication();
    application.setDelegate(delegate);
    application.launch();
  }

  std::shared_ptr<kit::ViewController> root() const { return app.window()->rootViewController(); }

  std::filesystem::path activityPicture() const { return app.home() / "Library" / "Caches" / "activity.jpg"; }

  testsupport::App app;
  std::shared_ptr<kit::ScriptedSocialService> social = std::make_shared<kit::ScriptedSocialService>();
  std::shared_ptr<kit::ScriptedPushService> push = std::make_shared<kit::ScriptedPushService>();
  std::shared_ptr<kit::ScriptedAnalyticsService> analytics = std::make_shared<kit::ScriptedAnalyticsService>();
  std::shared_ptr<std::atomic<kit::Reachability::Status>> network =
      std::make_shared<std::atomic<kit::Reachability::Status>>(kit::Reachability::Status::ReachableViaWiFi);
  std::vector<std::weak_ptr<kit::ScriptedLocationService>> locations;
  kit::ReverseGeoCodeResult geocoded;
  int geocodeError = kit::kSearchNoError;
  std::shared_ptr<AppDelegate> delegate;
};

}  // namespace apptest
