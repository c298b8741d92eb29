#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/WJUtility.h"
#include "kit/foundation/Value.h"
#include "Harness.h"

class BaseViewController;

namespace kit {
class TextField;
class UserDefaults;
}  // namespace kit

namespace testsupport {

// The app's screens on the process's sample server: the app's requests go to it, and each case
// starts with the server's faults, fixed replies and request log cleared and leaves no fault or
// fixed reply behind. What the suites share beyond that (the start-up's overlay wiring, a home
// screen, logging in, waiting) is here for the fixtures that want it.
class SampleServerTest : public ::testing::Test {
 protected:
  static testsupport::App::Options options(kit::Size screen = {375, 667});

  explicit SampleServerTest(testsupport::App::Options o = options()) : app(o) {}

  void SetUp() override;
  void TearDown() override;

  static filmframe::server::Server& server() { return testsupport::sampleServer(); }
  static kit::UserDefaults& defaults();
  // The network state the app's requests check before they go out.
  static void setOnline(bool online);
  // As the app's start-up does: the gateway's offline notice goes to the status overlay (until
  // the case ends).
  static void showGatewayNoticesInOverlay();
  // A plain screen at the root of a navigation stack in the window, after the navigation hooks:
  // the screen the flows start from and come back to.
  std::shared_ptr<BaseViewController> showPlainHome();

  // Lets time pass (the manual clock, animations, replies arriving on real threads) until
  // `done()` holds; false after `limit` of real time (scaled). The clock stands still while a
  // request is on the wire.
  bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Waits until the status overlay shows `text` (five seconds of real time); with `clockMoves`
  // false only replies and posted work run meanwhile, the screens' timers wait.
  ::testing::AssertionResult overlayShows(const std::string& text, bool clockMoves = true);
  // Lets the requests the screens started end: rounds of `round` until `quietRounds` in a row
  // brought no new request (at most `maxRounds`), then the background work and what it posted.
  void waitForQuietServer(std::chrono::milliseconds round, int quietRounds, int maxRounds);

  // Types `text` into the field, replacing what it held.
  void fill(const std::shared_ptr<kit::TextField>& field, const std::string& text);
  // Logs in through the user model's login call, as the login screen does.
  void logIn(const std::string& mobile, const std::string& password);
  // A member of its own, for cases that change one (the sample server lives for the whole run):
  // registered with a texted code, logged in; its user id.
  std::string registerAndLogIn(const std::string& mobile, const std::string& password = "pw");

  template <typename Screen>
  std::shared_ptr<Screen> top() const {
    return std::dynamic_pointer_cast<Screen>(app.topViewController());
  }
  // Opens a screen by its scene identifier, as the app's pages do, and lets the slide end.
  template <typename Screen>
  std::shared_ptr<Screen> open(const std::string& identifier, std::optional<kit::Value> query = std::nullopt) {
    WJUtility::sharedInstance()->pushControllerWithIdentifier(identifier, std::move(query));
    app.advance(1);
    return top<Screen>();
  }

  testsupport::App app;
};

}  // namespace testsupport
