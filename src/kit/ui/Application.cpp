/*
 * Holds the application's lifecycle state, tells the delegate about each change, and opens
 * addresses through a replaceable opener or a spawned xdg-open. Each lifecycle method first checks
 * the current state and returns if the step does not fit, then stores the new state before calling
 * the delegate, so the delegate already sees it. Window and screen queries are passed on to Window
 * and Screen. Results for an open completion come back through the main queue, even when the
 * answer is known at once.
 */
#include "kit/ui/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <thread>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

// Both come from the build (FILMFRAME_BUILD_NUMBER and the project's version).
#if !defined(FILMFRAME_BUILD_NUMBER) || !defined(FILMFRAME_VERSION)
#error "the build passes FILMFRAME_BUILD_NUMBER and FILMFRAME_VERSION"
#endif

// The child started by openWithDesktop inherits this process's environment through it.
extern char** environ;

namespace kit {

Application& Application::sharedApplication() {
  static auto* instance = new Application;
  return *instance;
}

std::shared_ptr<Window> Application::keyWindow() const { return Window::keyWindow(); }

std::shared_ptr<ViewController> Application::rootViewController() const {
  auto window = keyWindow();
  return window ? window->rootViewController() : nullptr;
}

Size Application::screenSize() const { return Screen::main().bounds().size; }
double Application::screenScale() const { return Screen::main().scale(); }
void Application::setScreenSize(Size size) { Screen::main().setSize(size); }
void Application::setScreenScale(double scale) { Screen::main().setScale(scale); }

// --- Lifecycle --------------------------------------------------------------------------------

bool Application::launch(const Value& launchOptions) {
  if (state_ != State::NotRunning) {
    Log::line("Application: launch ignored, the application is running already");
    return false;
  }
  // Leaving NotRunning before the delegate is called makes a launch from inside the delegate a
  // refused second launch.
  state_ = State::Inactive;
  // The local copy keeps the delegate alive during the call even if it replaces itself through
  // setDelegate.
  auto delegate = delegate_;
  const bool agreed = delegate ? delegate->application(*this, launchOptions.is_object() ? launchOptions : Value::object())
                               : true;
  // Posted whatever the delegate answered; a refusal only leaves the application Inactive.
  NotificationCenter::defaultCenter().post(kDidFinishLaunchingNotification);
  if (agreed) becomeActive();
  return agreed;
}

void Application::becomeActive() {
  if (state_ != State::Inactive) return;
  state_ = State::Active;
  if (auto delegate = delegate_) delegate->applicationDidBecomeActive(*this);
}

void Application::resignActive() {
  if (state_ != State::Active) return;
  state_ = State::Inactive;
  if (auto delegate = delegate_) delegate->applicationWillResignActive(*this);
}

void Application::enterBackground() {
  // Does nothing unless the state is Active. The check after it stops the step for the states that
  // cannot go to the background, and also if the delegate moved the state elsewhere while
  // resigning.
  resignActive();
  if (state_ != State::Inactive) return;
  state_ = State::Background;
  if (auto delegate = delegate_) delegate->applicationDidEnterBackground(*this);
}

void Application::enterForeground() {
  if (state_ != State::Background) return;
  state_ = State::Inactive;
  if (auto delegate = delegate_) delegate->applicationWillEnterForeground(*this);
  // Goes through the Inactive check again, so a delegate that terminated the application in the
  // call above is not made active.
  becomeActive();
}

void Application::terminate() {
  if (state_ == State::NotRunning || state_ == State::Terminated) return;
  state_ = State::Terminated;
  if (auto delegate = delegate_) delegate->applicationWillTerminate(*this);
}

void Application::reset() {
  delegate_.reset();
  state_ = State::NotRunning;
  opener_ = {};
  badge_ = 0;
}

// --- Addresses --------------------------------------------------------------------------------

namespace {

// A scheme as addresses spell it: a letter, then letters, digits, "+", "-" or ".". This also keeps
// the address from starting with "-", which the opener would read as an option of its own.
bool hasScheme(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

bool Application::openURL(const std::string& url) {
  if (!hasScheme(url)) {
    Log::line("Application: not an address to open: \"" + url + "\"");
    return false;
  }
  return opener_ ? opener_(url) : openWithDesktop(url);
}

void Application::openURL(const std::string& url, OpenCompletion completion) {
  // Defers the answer to the main queue, so the caller's completion does not run inside openURL
  // itself.
  const auto answer = [completion](bool opened) {
    if (completion) DispatchQueue::main()->async([completion, opened] { completion(opened); });
  };
  if (!hasScheme(url)) {
    Log::line("Application: not an address to open: \"" + url + "\"");
    answer(false);
  } else if (opener_) {
    answer(opener_(url));
  } else if (!openWithDesktop(url, completion)) {
    answer(false);
  }
}

bool Application::openWithDesktop(const std::string& url, OpenCompletion completion) {
  std::string program = "xdg-open";
  // argv needs writable char pointers, so program and address are copied into local strings that
  // outlive the spawn call.
  std::string argument = url;
  std::vector<char*> argv{program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp searches PATH and returns the error number instead of setting errno. The address
  // goes in as a single argument, so no shell interprets its characters.
  const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) {
    Log::line("Application: xdg-open could not be started (error " + std::to_string(error) + ")");
    return false;
  }
  // xdg-open hands over to the handler and exits; reap it so no zombie stays behind. Its exit
  // status says whether anything took the address.
  std::thread([pid, completion = std::move(completion)] {
    int status = 0;
    const bool reaped = waitpid(pid, &status, 0) == pid;
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is tested first; a child
    // killed by a signal counts as not opened.
    const bool opened = reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!opened) Log::line("Application: xdg-open did not open the address (status " + std::to_string(status) + ")");
    if (completion) DispatchQueue::main()->async([completion, opened] { completion(opened); });
  }).detach();
  return true;
}

// --- Bundle -----------------------------------------------------------------------------------

const Value& Application::infoDictionary() {
  static const Value info = {
      {"CFBundleVersion", FILMFRAME_BUILD_NUMBER},
      {"CFBundleShortVersionString", FILMFRAME_VERSION},
  };
  return info;
}

std::string Application::buildNumber() { return FILMFRAME_BUILD_NUMBER; }
std::string Application::version() { return FILMFRAME_VERSION; }

}  // namespace kit
