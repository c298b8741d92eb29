#pragma once

// Test support for screens and everything under them. A test builds one `testsupport::App` (or
// derives its fixture from `testsupport::ScreenTest`, which holds one as `app`) and drives the
// screens the way a user would:
//
//   class LoginScreenTest : public testsupport::ScreenTest {};
//   TEST_F(LoginScreenTest, WrongCodeShowsTheError) {
//     app.setRoot(std::make_shared<kit::NavigationController>(std::make_shared<LoginScreen>()));
//     app.tapButton("获取验证码");
//     app.type("1234");
//     app.advance(0.5);                                  // the manual clock, timers and animations
//     EXPECT_EQ(app.statusOverlayText(), "验证码错误");
//   }
//
// What App sets up for its lifetime and puts back afterwards: a temporary app home (FILMFRAME_HOME,
// deleted at the end), a ManualClock as the process clock, the screen size and scale, a key window
// the size of the screen, and a clean main loop, animator, keyboard, notification centre, status
// overlay, shared Application (no delegate, not running) and shared image cache memory. Network
// work runs on real threads: `runUntil` waits real time for it.
//
// The sample API server runs in the test process on a free loopback port: `sampleServer()`; with
// `Options::useSampleServer` the app's requests go to it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filmframe/server/Server.h"
#include "kit/foundation/Clock.h"
#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/ScreenFinding.h"
#include "kit/ui/View.h"

namespace kit {
class AlertView;
class ActionSheet;
class Button;
class View;
class ViewController;
class Window;
}  // namespace kit

namespace testsupport {

// The platform's names the harness speaks in.
using kit::ActionSheet;
using kit::AlertView;
using kit::Button;
using kit::Clock;
using kit::Image;
using kit::ImagePtr;
using kit::ManualClock;
using kit::Point;
using kit::Rect;
using kit::ScreenFinding;
using kit::Size;
using kit::View;
using kit::ViewController;
using kit::Window;

// The process's sample server, started on first use (a failure to start fails the test).
filmframe::server::Server& sampleServer();

// A cap on a wait for real work (replies, decodes, files): the same in an ordinary build, four
// times as long in a sanitizer build, whose code runs several times slower.
std::chrono::milliseconds scaled(std::chrono::milliseconds limit);

// The address of a loopback port where nothing listens (bound, never listening, released):
// connecting to it is refused at once, as to a server that is down.
std::string refusingBaseUrl();

// Whether a request of the app is on the wire. A test that moves the manual clock while it waits
// holds it still meanwhile: a reply takes real time, and the clock running ahead would time the
// request out (or fire the screens' timers) long before the server could answer.
bool requestsInFlight();

// A folder made for the test and removed with everything in it at the end.
class TemporaryDirectory {
 public:
  explicit TemporaryDirectory(const std::string& prefix = "filmframe-test");
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class App {
 public:
  struct Options {
    Size screenSize{375, 667};
    double screenScale = 2;
    // False keeps the system clock (for tests that wait on real network replies with timeouts).
    bool manualClock = true;
    // Points the app's API base (FILMFRAME_API_BASE) at the sample server for the App's lifetime,
    // its state back to the seeded one.
    bool useSampleServer = false;
  };
  App();
  explicit App(Options options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // --- What was set up ---
  const std::filesystem::path& home() const { return home_.path(); }
  // Null when the options asked for the system clock.
  const std::shared_ptr<ManualClock>& clock() const { return clock_; }
  const std::shared_ptr<Window>& window() const { return window_; }

  // Makes `controller` the window's root screen (it appears at once) and lays the tree out.
  void setRoot(std::shared_ptr<ViewController> controller);

  // --- Time ---
  // Moves the manual clock forward, firing the timers and animation steps due on the way, then
  // runs what that posted. Without a manual clock, only runs what is ready.
  void advance(double seconds);
  // Runs the main loop (posted work, timers) until `done()` holds; false after `limit` of real time
  // (scaled()).
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Runs everything that is ready now.
  void drain();

  // --- Input ---
  // A tap in the middle of the view's visible part (down and up). False when the view is not in
  // the window, hidden or has no area.
  bool tap(const View& view);
  bool tap(Point windowPoint);
  // Taps the visible, enabled button whose current title is `title` (the topmost when several).
  bool tapButton(const std::string& title);
  // Two fingers put down at `first` and `second` (window points) and moved apart (scale > 1) or
  // together about their middle in `steps` moves until their distance is `scale` times the first;
  // lifted at the end unless `lift` is false.
  void pinch(Point first, Point second, double scale, int steps = 4, bool lift = true);
  // Types into the first responder through the on-screen keyboard.
  void type(const std::string& text);

  // --- What is on screen ---
  // The navigation stack of the navigation controller that shows the top screen (empty without one).
  std::vector<std::shared_ptr<ViewController>> navigationStack() const;
  // The screen the user sees: what the root presents (outermost last), inside a navigation
  // controller its top screen.
  std::shared_ptr<ViewController> topViewController() const;
  // The status overlay's text while it is shown; nullopt when it is not.
  std::optional<std::string> statusOverlayText() const;
  std::shared_ptr<AlertView> visibleAlert() const;
  std::shared_ptr<ActionSheet> visibleActionSheet() const;
  // The visible button titled `title`, topmost first, or null.
  std::shared_ptr<Button> findButton(const std::string& title) const;
  // The window drawn at the screen's scale.
  ImagePtr screenshot() const;
  // What a person would find wrong on the screen now (see ScreenChecker), and the same one line
  // each, empty when nothing is: `EXPECT_EQ(app.checkReport(), "");` names every finding.
  std::vector<ScreenFinding> check() const;
  std::string checkReport() const;
  // Leaves out of check() a finding of `kind` ("low contrast", as a script's `check allow` names
  // it) on the view showing `text` while `screenClass` is the top screen, as a script's
  // allowance does; `reason` says why the screen means it, for whoever reads the test. False,
  // and nothing allowed, for a kind the checker does not know or an empty text, screen or reason.
  bool allow(std::string_view kind, std::string text, std::string screenClass, std::string reason);

 private:
  Options options_;
  TemporaryDirectory home_;
  std::optional<std::string> previousHome_;
  std::optional<std::string> previousApiBase_;
  std::shared_ptr<ManualClock> clock_;
  std::shared_ptr<Window> window_;
  struct Allowance {
    ScreenFinding::Kind kind;
    std::string text;
    std::string screenClass;
    std::string reason;
  };
  std::vector<Allowance> allowances_;
};

// A GoogleTest fixture with an `App` made fresh for every case.
class ScreenTest : public ::testing::Test {
 protected:
  App app;
};

}  // namespace testsupport
