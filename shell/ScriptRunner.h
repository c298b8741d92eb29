#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "kit/graphics/Geometry.h"
#include "kit/ui/ScreenFinding.h"
#include "shell/Script.h"

namespace kit {
class View;
class Window;
class ViewController;
}  // namespace kit

namespace shell {

// Plays a script against a running view tree, one line at a time, and stops at the first line
// that fails. Everything it does goes through the same doors a person uses: touches into the
// window, text into the keyboard, time through the run loop.
class ScriptRunner {
 public:
  // What the runner needs from whoever hosts the tree.
  struct Environment {
    // The window that takes the touches (the key window when empty or when it returns null).
    std::function<std::shared_ptr<kit::Window>()> window;
    // Lets the app run for that long: real time in the app, the manual clock in tests. Empty: the
    // main run loop advances a manual clock, or runs for that long of real time.
    std::function<void(double seconds)> wait;
    // Writes the screen to a PNG; false (with the reason logged) when it could not.
    std::function<bool(const std::string& path)> screenshot;
    // What Escape does. Empty: the top navigation controller pops, else a presented screen goes.
    std::function<void()> back;
    // True once the host is going away (window closed, Ctrl+C): the script stops before its next
    // line.
    std::function<bool()> stopped;
    // How long `expect` and `expect-screen` keep looking (seconds).
    double expectTimeout = kExpectTimeout;
    // Prints "screen: NAME (line N)" each time a line leaves another screen on top, so a person
    // watching a headless run can follow it.
    bool reportScreens = false;
  };

  // How long `expect` and `expect-screen` keep looking by default, and how often.
  static constexpr double kExpectTimeout = 3;
  static constexpr double kExpectPoll = 0.1;
  // What the app keeps on disk may wait on the network (an upload's answer).
  static constexpr double kStoredTimeout = 20;
  // The pause after a tap or a swipe, so the next tap is not taken as a double tap.
  static constexpr double kSettle = 0.35;
  // Before each line the app comes to rest (no slide, presentation or view animation, nothing
  // ready on the main queue), looked at this often, for at most this long of the app's time.
  static constexpr double kRestPoll = 0.02;
  static constexpr double kRestLimit = 5;
  // A swipe: the share of the screen it crosses, in how many moves, how far apart in time.
  static constexpr double kSwipeShare = 0.4;
  static constexpr int kSwipeSteps = 8;
  static constexpr double kSwipeStepSeconds = 0.016;
  // A pinch: each finger's distance from the middle at the close end and the spread end.
  static constexpr double kPinchNear = 30;
  static constexpr double kPinchFar = 90;
  // How often a watching `check for` lets the app draw a frame.
  static constexpr double kFrameSeconds = 1.0 / 60;

  explicit ScriptRunner(Environment environment, std::ostream& out);

  struct Result {
    bool ok = true;
    int line = 0;         // the line that failed
    std::string message;  // "line N: <the line>: what went wrong"
  };
  Result run(const ParsedScript& script);
  // Parses and runs; a script that does not parse fails before anything runs.
  Result run(std::string_view script);
  // One command; on failure `why` says what went wrong (without the line).
  bool execute(const ScriptCommand& command, std::string& why);

  // The visible view tree: one line per view, indented by depth, with its class, its frame on
  // the screen, its tag and what text it shows.
  void dumpTree(std::ostream& out);

  // The view that shows `text` (a label's text, a button's current title, a field's text) and
  // can be touched where it shows it; null when none. `tap` waits for one as `expect` waits.
  std::shared_ptr<kit::View> findText(const std::string& text);
  std::shared_ptr<kit::View> findTag(long long tag);
  // The first visible view `wanted` picks that a touch where it shows would reach.
  std::shared_ptr<kit::View> findTouchable(const std::function<bool(kit::View&)>& wanted);
  // Every text a person can see now, in tree order (overlays and alerts included, also when they
  // are in the key window and the driven window is another; not what lies under an opaque view).
  std::vector<std::string> visibleTexts();
  // The class name (without namespaces) of the screen on top: what is presented over everything,
  // or the top of a navigation controller. Empty when there is none.
  std::string topScreenName();

  // A class name without its namespaces ("app::GuideViewController" -> "GuideViewController").
  static std::string className(const std::type_info& type);

 private:
  std::shared_ptr<kit::Window> window();
  void wait(double seconds);
  bool tapAt(kit::Point point, std::string& why);
  bool swipe(ScriptCommand::Direction direction, std::optional<kit::Point> origin, std::string& why);
  bool back(std::string& why);
  // One look once the pictures the screen asked for have come; with `watch` seconds, a look at
  // every frame drawn in that time too. Fails on the first look with a finding not allowed.
  bool check(double watch, std::string& why);
  bool checkOnce(std::string& why);
  bool pinch(kit::Point at, bool spread, std::string& why);
  std::shared_ptr<kit::ViewController> topScreen();
  // Lets the app come to rest, as a person waits for the screen to stop moving before the next
  // step; true when it did within kRestLimit.
  bool settle();
  bool moving();
  // A screen is being pushed, popped, presented or dismissed.
  bool transitioning();
  // Without a timeout, the environment's `expectTimeout`.
  bool waitFor(const std::function<bool()>& condition, std::optional<double> timeout = std::nullopt);

  // Findings a script has said it means (`check allow`), for the rest of the script.
  struct Allowance {
    kit::ScreenFinding::Kind kindValue;
    std::string kind;
    std::string text;
    std::string screen;  // the class of the top screen it holds on
    int line = 0;
    bool used = false;
  };

  Environment env_;
  std::ostream& out_;
  std::vector<Allowance> allowances_;
  // The top screens a check looked at, to say why an allowance went unused.
  std::set<std::string> checkedScreens_;
  std::string reportedScreen_;
};

}  // namespace shell
