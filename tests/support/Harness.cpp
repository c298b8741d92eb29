#include "Harness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <random>
#include <typeinfo>

#include "kit/foundation/Clock.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/SanitizedBuild.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpEngine.h"
#include "kit/net/ImageCache.h"
#include "kit/media/CaptureDevice.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/ui/Device.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/Application.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Animator.h"
#include "kit/ui/Button.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Renderer.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/ScreenChecker.h"
#include "kit/ui/Responder.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace testsupport {

using namespace kit;

namespace {

constexpr const char* kHomeVariable = "FILMFRAME_HOME";
constexpr const char* kApiBaseVariable = "FILMFRAME_API_BASE";

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void restoreEnvironment(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

bool shown(const View& view) {
  for (const View* v = &view; v; v = v->superviewPtr()) {
    if (v->isHidden() || v->alpha() <= 0.01) return false;
  }
  return view.window() != nullptr;
}

// Buttons titled `title`, front to back.
void collectButtons(const std::shared_ptr<View>& view, const std::string& title,
                    std::vector<std::shared_ptr<Button>>& out) {
  if (!view || view->isHidden()) return;
  const auto& subviews = view->subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) collectButtons(*it, title, out);
  if (auto button = std::dynamic_pointer_cast<Button>(view)) {
    if (button->currentTitle() == title && button->isEnabled() && shown(*button)) out.push_back(button);
  }
}

std::shared_ptr<ViewController> innermost(std::shared_ptr<ViewController> controller) {
  while (controller) {
    if (auto presented = controller->presentedViewController()) {
      controller = presented;
      continue;
    }
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(controller); nav && nav->topViewController()) {
      controller = nav->topViewController();
      continue;
    }
    break;
  }
  return controller;
}

// Requests still on their way when an app ends would otherwise land later: in the next test's
// app (its run loop, its home folder), or while the process's static objects are destroyed.
// Each is ended as cancelled, and whatever that sets off in the background (a picture download
// starting after a look on disk, a decode) is waited for; what it posts to the main run loop is
// thrown away with that run loop's reset, as it would be with the app's process.
void endNetworkWork() {
  if (!HttpEngine::isStarted()) return;
  auto& engine = HttpEngine::shared();
  for (int round = 0; round < 5; ++round) {
    engine.cancelAll();
    const bool idle = engine.waitUntilIdle(std::chrono::seconds(10));
    DispatchQueue::waitForBackgroundWork();
    if (idle && engine.pendingCount() == 0) return;
  }
  Log::line("testsupport: requests were still under way when the app ended");
}

// Stops the sample server when the tests are over, while the process is whole: its workers may be
// answering (or holding back, for a delay) a request, and must not run into the destruction of
// the static objects they use.
class SampleServerEnd : public ::testing::Environment {
 public:
  explicit SampleServerEnd(filmframe::server::Server& server) : server_(server) {}
  void TearDown() override {
    endNetworkWork();
    server_.stop();
  }

 private:
  filmframe::server::Server& server_;
};

// The sample server's time moves with the test's clock, so that a test that lets a minute pass on
// the app's side (a resend countdown) finds a minute passed on the server's too. Each App installs
// a clock of its own that starts at the real time; the server's time only adds what the current
// clock advanced, so it never runs backwards between tests.
std::chrono::system_clock::time_point sampleServerTime() {
  static std::mutex mutex;
  static std::weak_ptr<Clock> followed;
  static Clock::WallTime lastSeen;
  static auto serverTime = std::chrono::system_clock::now();
  std::lock_guard lock(mutex);
  const auto clock = Clock::current();
  const auto wall = clock->wallNow();
  if (followed.lock() != clock) {
    followed = clock;
    lastSeen = wall;
  }
  if (wall > lastSeen) {
    serverTime += wall - lastSeen;
    lastSeen = wall;
  }
  return serverTime;
}

filmframe::server::Server::Options sampleServerOptions() {
  filmframe::server::Server::Options options;
  // Screens are tested on pictures whose pixels the tests know, never on the photographs a
  // person browses.
  options.dataDir = filmframe::server::Server::fixtureDataDir();
  options.passwordCost = filmframe::server::Server::kLowestPasswordCost;
  options.clock = sampleServerTime;
  // The app's tests compare the bytes it uploaded with what it meant to send.
  options.recordedBodyLimit = std::size_t{16} << 20;
  // An app on a busy machine can leave a long reply unread for a few seconds; the server would
  // take it for a stalled client and cut it short. The stall rule has tests of its own.
  options.sendStall = scaled(std::chrono::seconds(10));
  return options;
}

}  // namespace

filmframe::server::Server& sampleServer() {
  static filmframe::server::Server server(sampleServerOptions());
  static const bool stopsAtEnd = [] {
    ::testing::AddGlobalTestEnvironment(new SampleServerEnd(server));
    return true;
  }();
  (void)stopsAtEnd;
  // Started on first use, and again in a repeated run after the last one stopped it.
  const bool started = server.start();
  EXPECT_TRUE(started) << "the sample server did not start";
  return server;
}

std::string refusingBaseUrl() {
  int port = 9;  // discard: nothing listens there either
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return "http://127.0.0.1:" + std::to_string(port);
}

std::chrono::milliseconds scaled(std::chrono::milliseconds limit) { return kit::kSanitizedBuild ? limit * 4 : limit; }

bool requestsInFlight() { return HttpEngine::isStarted() && HttpEngine::shared().pendingCount() > 0; }

TemporaryDirectory::TemporaryDirectory(const std::string& prefix) {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = std::move(candidate);
      return;
    }
  }
  ADD_FAILURE() << "no temporary folder could be made under " << base;
}

TemporaryDirectory::~TemporaryDirectory() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

App::App() : App(Options{}) {}

App::App(Options options) : options_(options), home_("filmframe-home") {
  previousHome_ = environment(kHomeVariable);
  setenv(kHomeVariable, home_.path().c_str(), 1);
  if (options_.useSampleServer) {
    previousApiBase_ = environment(kApiBaseVariable);
    setenv(kApiBaseVariable, sampleServer().baseUrl().c_str(), 1);
    // The server lives for the whole test process; each app meets it as freshly seeded, not with
    // the orders, points and accounts an earlier test left.
    EXPECT_TRUE(sampleServer().resetState()) << "the sample server's state was not reset";
  }
  UserDefaults::resetStandard();

  if (options_.manualClock) {
    clock_ = std::make_shared<ManualClock>();
    Clock::setCurrent(clock_);
  } else {
    Clock::setCurrent(std::make_shared<SystemClock>());
  }
  RunLoop::main().reset();
  Animator::shared().reset();
  Keyboard::shared().reset();
  NotificationCenter::defaultCenter().reset();
  StatusOverlay::reset();
  Application::sharedApplication().reset();
  ImageCache::shared().clearMemory();
  // Pictures an earlier test missed are not this test's findings.
  NamedImage::takeMissingNames();
  Device::reset();
  PhotoAlbum::reset();
  CaptureDevice::resetDevices();
  Screen::main().setSize(options_.screenSize);
  Screen::main().setScale(options_.screenScale);

  window_ = std::make_shared<Window>(Screen::main().bounds());
  window_->makeKeyAndVisible();
}

App::~App() {
  endNetworkWork();
  if (auto first = Responder::firstResponder()) first->resignFirstResponder();
  StatusOverlay::reset();
  if (window_) {
    window_->setRootViewController(nullptr);
    for (const auto& view : std::vector<std::shared_ptr<View>>(window_->subviews())) view->removeFromSuperview();
  }
  window_.reset();
  RunLoop::main().reset();
  Animator::shared().reset();
  Keyboard::shared().reset();
  NotificationCenter::defaultCenter().reset();
  Screen::main().reset();
  Application::sharedApplication().reset();
  Device::reset();
  PhotoAlbum::reset();
  CaptureDevice::resetDevices();
  Clock::setCurrent(nullptr);
  restoreEnvironment(kHomeVariable, previousHome_);
  if (options_.useSampleServer) restoreEnvironment(kApiBaseVariable, previousApiBase_);
  UserDefaults::resetStandard();
}

std::vector<ScreenFinding> App::check() const {
  auto findings = ScreenChecker(window_).check();
  if (allowances_.empty()) return findings;
  std::string screen;
  if (auto top = topViewController()) {
    const auto& controller = *top;
    screen = ScreenChecker::className(typeid(controller));
  }
  std::erase_if(findings, [&](const ScreenFinding& finding) {
    return std::any_of(allowances_.begin(), allowances_.end(), [&](const Allowance& allowance) {
      return allowance.kind == finding.kind && allowance.text == finding.name && allowance.screenClass == screen;
    });
  });
  return findings;
}

bool App::allow(std::string_view kind, std::string text, std::string screenClass, std::string reason) {
  const auto known = ScreenFinding::kindNamed(kind);
  if (!known || text.empty() || screenClass.empty() || reason.empty()) return false;
  allowances_.push_back({*known, std::move(text), std::move(screenClass), std::move(reason)});
  return true;
}

std::string App::checkReport() const {
  std::string report;
  for (const auto& finding : check()) report += finding.line() + "\n";
  return report;
}

void App::setRoot(std::shared_ptr<ViewController> controller) {
  window_->setRootViewController(std::move(controller));
  window_->layoutIfNeeded();
  drain();
}

void App::advance(double s) {
  if (clock_) {
    RunLoop::main().advance(Clock::seconds(s));
  }
  drain();
  window_->layoutIfNeeded();
}

bool App::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const bool held = RunLoop::main().runUntil(done, scaled(limit));
  window_->layoutIfNeeded();
  return held;
}

void App::drain() { RunLoop::main().drain(); }

bool App::tap(Point windowPoint) {
  window_->tap(windowPoint);
  drain();
  window_->layoutIfNeeded();
  return true;
}

void App::pinch(Point first, Point second, double scale, int steps, bool lift) {
  const Point middle{(first.x + second.x) / 2, (first.y + second.y) / 2};
  auto spread = [&](const Point& p, double factor) {
    return Point{middle.x + (p.x - middle.x) * factor, middle.y + (p.y - middle.y) * factor};
  };
  window_->sendTouches(TouchPhase::Began, {{1, first}, {2, second}});
  drain();
  if (steps < 1) steps = 1;
  for (int i = 1; i <= steps; ++i) {
    const double factor = 1 + (scale - 1) * i / steps;
    window_->sendTouches(TouchPhase::Moved, {{1, spread(first, factor)}, {2, spread(second, factor)}});
    drain();
  }
  if (lift) {
    window_->sendTouches(TouchPhase::Ended, {{1, spread(first, scale)}, {2, spread(second, scale)}});
    drain();
  }
  window_->layoutIfNeeded();
}

bool App::tap(const View& view) {
  window_->layoutIfNeeded();
  if (!shown(view)) return false;
  Rect visible = view.convertRect(view.bounds(), window_.get()).intersection(window_->bounds());
  if (visible.width() <= 0 || visible.height() <= 0) return false;
  return tap(Point{visible.x() + visible.width() / 2, visible.y() + visible.height() / 2});
}

bool App::tapButton(const std::string& title) {
  auto button = findButton(title);
  if (!button) {
    ADD_FAILURE() << "no visible button titled \"" << title << "\"";
    return false;
  }
  return tap(*button);
}

void App::type(const std::string& text) {
  Keyboard::shared().insertText(text);
  drain();
}

std::shared_ptr<Button> App::findButton(const std::string& title) const {
  window_->layoutIfNeeded();
  std::vector<std::shared_ptr<Button>> found;
  collectButtons(window_, title, found);
  return found.empty() ? nullptr : found.front();
}

std::vector<std::shared_ptr<ViewController>> App::navigationStack() const {
  auto top = topViewController();
  if (!top) return {};
  if (auto nav = top->navigationController()) return nav->viewControllers();
  return {};
}

std::shared_ptr<ViewController> App::topViewController() const { return innermost(window_->rootViewController()); }

std::optional<std::string> App::statusOverlayText() const {
  if (!StatusOverlay::isVisible()) return std::nullopt;
  return StatusOverlay::statusText();
}

std::shared_ptr<AlertView> App::visibleAlert() const { return AlertView::visibleAlert(); }

std::shared_ptr<ActionSheet> App::visibleActionSheet() const { return ActionSheet::visibleSheet(); }

ImagePtr App::screenshot() const {
  window_->layoutIfNeeded();
  return renderToImage(*window_, Screen::main().scale());
}

}  // namespace testsupport
