/*
 * Drives the app under test against a sample server that outlives the single case. Setup and
 * teardown reset what is shared between cases: the server's state, the navigation utility and the
 * overlay bridge. The waiting helpers alternate between moving the app's clock and letting real
 * threads deliver replies, and the login helpers build on them to turn a callback into a blocking
 * call.
 */
#include "SampleServerTest.h"

#include <httplib.h>

#include <thread>

#include "core/LSUserModel.h"
#include "core/StatusOverlayBridge.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TextField.h"
#include "ui/base/BaseViewController.h"

namespace testsupport {

testsupport::App::Options SampleServerTest::options(kit::Size screen) {
  testsupport::App::Options o;
  o.useSampleServer = true;
  o.screenSize = screen;
  return o;
}

void SampleServerTest::SetUp() {
  // The layout scale factors of this case's screen, not of the screen of the case that first
  // asked for the navigation utility.
  WJUtility::resetShared();
  server().clearRequests();
  server().clearFaults();
  server().clearReplies();
}

void SampleServerTest::TearDown() {
  // Empty hooks take the place of those a case may have installed through
  // showGatewayNoticesInOverlay.
  StatusOverlayBridge::install({});
  WJUtility::resetShared();
  server().clearFaults();
  server().clearReplies();
}

kit::UserDefaults& SampleServerTest::defaults() { return kit::UserDefaults::standard(); }

void SampleServerTest::setOnline(bool online) { defaults().setBool("networkStatus", online); }

void SampleServerTest::showGatewayNoticesInOverlay() {
  StatusOverlayBridge::install({.dismiss = [] { kit::StatusOverlay::dismiss(); },
                                .showError = [](const std::string& text) { kit::StatusOverlay::showErrorWithStatus(text); }});
}

std::shared_ptr<BaseViewController> SampleServerTest::showPlainHome() {
  // The hooks go in before the home screen is created and shown, so that its first appearance
  // already runs with them.
  WJUtility::sharedInstance()->setupAOPHooks();
  auto home = std::make_shared<BaseViewController>();
  app.setRoot(std::make_shared<kit::NavigationController>(home));
  app.advance(1);
  return home;
}

bool SampleServerTest::until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + testsupport::scaled(limit);
  while (!done()) {
    // The condition is tested before the deadline, so one that already holds succeeds whatever the
    // limit.
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (testsupport::requestsInFlight()) {
      // With a request under way just the run loop turns, in slices of 2 ms, and app time isn't
      // advanced by hand.
      app.runUntil(done, std::chrono::milliseconds(2));
    } else {
      app.advance(0.05);
      // The short sleep gives real threads a chance to work between the clock's steps of 0.05 s.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}

::testing::AssertionResult SampleServerTest::overlayShows(const std::string& text, bool clockMoves) {
  auto shown = [&] { return app.statusOverlayText() == text; };
  if (clockMoves ? until(shown) : app.runUntil(shown)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the overlay shows '" << app.statusOverlayText().value_or("(nothing)")
                                       << "', not '" << text << "'";
}

void SampleServerTest::waitForQuietServer(std::chrono::milliseconds round, int quietRounds, int maxRounds) {
  std::size_t seen = server().requests().size();
  for (int quiet = 0, rounds = 0; quiet < quietRounds && rounds < maxRounds; ++rounds) {
    // The predicate stays false, so the run loop works for the whole round.
    app.runUntil([] { return false; }, round);
    const std::size_t now = server().requests().size();
    // A new request restarts the count. With two quiet rounds wanted and totals of 3 at first,
    // then 4, 4, 4, the count goes 0, 1, 2 and the wait ends after the third round.
    quiet = now == seen ? quiet + 1 : 0;
    seen = now;
  }
  // Background work has to end before the drain, which then runs what that work posted to the main
  // loop.
  kit::DispatchQueue::waitForBackgroundWork();
  app.drain();
}

void SampleServerTest::fill(const std::shared_ptr<kit::TextField>& field, const std::string& text) {
  field->setText("");
  // A failed assertion leaves this helper but not the calling test, which carries on with the
  // failure recorded.
  ASSERT_TRUE(field->becomeFirstResponder());
  app.type(text);
  field->resignFirstResponder();
  app.advance(0.5);  // the view settles back where it was
}

void SampleServerTest::logIn(const std::string& mobile, const std::string& password) {
  bool done = false;
  LSUserModel::sharedUserModel()->userLoginWithParams(
      kit::Value{{"mobile", mobile}, {"password", password}},
      [&](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, const std::shared_ptr<LSUserModel>&,
          const std::shared_ptr<kit::HttpRequest>&) {
        EXPECT_FALSE(error) << error->domain;
        done = true;
      });
  ASSERT_TRUE(until([&] { return done; }, std::chrono::seconds(10))) << "login";
}

std::string SampleServerTest::registerAndLogIn(const std::string& mobile, const std::string& password) {
  httplib::Client client("127.0.0.1", server().port());
  // The code is requested before the registration. Both calls block on a client of their own,
  // outside the app's request path, and the app first takes part at the login.
  EXPECT_TRUE(client.Get(("/user/sendYzm?mobile=" + mobile).c_str()));
  EXPECT_TRUE(client.Get(("/user/regist?password=" + password + "&mobile=" + mobile).c_str()));
  logIn(mobile, password);
  return defaults().stringForKey("userid").value_or("");
}

}  // namespace testsupport
