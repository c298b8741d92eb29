#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"
#include "kit/graphics/Geometry.h"

namespace kit {

class Application;
class ViewController;
class Window;

// What the application tells the app about its life. Every call optional.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  // Launch is over; `launchOptions` is a dictionary (empty for a plain launch).
  virtual bool application(Application& /*application*/, const Value& /*launchOptions*/) { return true; }
  virtual void applicationDidBecomeActive(Application&) {}
  virtual void applicationWillResignActive(Application&) {}
  virtual void applicationDidEnterBackground(Application&) {}
  virtual void applicationWillEnterForeground(Application&) {}
  virtual void applicationWillTerminate(Application&) {}
};

// The running app as the host sees it: the delegate that hears the lifecycle, the key window and
// its root screen, the screen's size and scale, opening addresses in the desktop's handler, and
// the bundle's version. The host (desktop window, headless runner, tests) drives the lifecycle;
// each step is told to the delegate once, in the platform's order, and steps that make no sense in
// the current state are ignored. Main thread only.
class Application {
 public:
  enum class State { NotRunning, Inactive, Active, Background, Terminated };
  // Posted (object: none) once the delegate's launch method has returned, before the application
  // becomes active; services that wait for the end of launching listen for it.
  static constexpr const char* kDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
  // Opens an address; true when it was handed on.
  using UrlOpener = std::function<bool(const std::string& url)>;
  using OpenCompletion = std::function<void(bool opened)>;

  static Application& sharedApplication();

  void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }

  // --- Windows and screen ---
  std::shared_ptr<Window> keyWindow() const;
  // The key window's root screen (null without either).
  std::shared_ptr<ViewController> rootViewController() const;
  Size screenSize() const;
  double screenScale() const;
  void setScreenSize(Size size);
  void setScreenScale(double scale);

  // --- Lifecycle, driven by the host ---
  State applicationState() const { return state_; }
  // Launch: the delegate's application(_, launchOptions), then `kDidFinishLaunchingNotification`,
  // then (when the delegate agreed) becoming active.
  // Returns the delegate's answer; a second launch is ignored (false).
  bool launch(const Value& launchOptions = Value::object());
  void resignActive();       // Active -> Inactive
  void enterBackground();    // Inactive (or Active, resigning first) -> Background
  void enterForeground();    // Background -> Inactive, then active again
  void becomeActive();       // Inactive -> Active
  void terminate();          // from any running state; the delegate hears it once

  // --- Addresses ---
  // Hands the address to the opener (xdg-open unless replaced). Addresses without a scheme
  // ("https:", "filmframe:", ...) are refused (false, logged).
  bool openURL(const std::string& url);
  // The same, and `completion` hears on the main queue whether the address was opened: false for
  // an address refused, an opener that could not be started (no xdg-open) or one that ended in
  // failure (nothing on the desktop handles it).
  void openURL(const std::string& url, OpenCompletion completion);
  // An empty opener puts xdg-open back.
  void setUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }
  // Runs `xdg-open <url>` as a child with the address as its one argument (no shell); the child is
  // reaped in the background, and `completion` (when given) hears on the main queue whether it
  // exited successfully. False when it could not be started (then `completion` is not called).
  static bool openWithDesktop(const std::string& url, OpenCompletion completion = {});

  // --- Bundle ---
  // "CFBundleVersion" (the build number) and "CFBundleShortVersionString" (the version), both texts.
  static const Value& infoDictionary();
  static std::string buildNumber();
  static std::string version();

  int applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(int number) { badge_ = number < 0 ? 0 : number; }

  // Back to not running, with no delegate and the default opener (between tests).
  void reset();

 private:
  Application() = default;

  std::shared_ptr<ApplicationDelegate> delegate_;
  State state_ = State::NotRunning;
  UrlOpener opener_;
  int badge_ = 0;
};

}  // namespace kit
