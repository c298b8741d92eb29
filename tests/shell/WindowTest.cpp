// The desktop window on a real (virtual) X display: what it shows must be what the renderer draws.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "kit/foundation/Clock.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "shell/DemoScreen.h"
#include "shell/Host.h"

namespace shell {
namespace {

std::optional<std::string> findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const auto end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const auto candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

// An X server of its own on a free display (Xvfb picks it and tells us which), stopped at the end.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& xvfb) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const int devnull = ::open("/dev/null", O_WRONLY);
      if (devnull >= 0) {
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
      }
      ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x800x24", "-nolisten", "tcp",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ < 0) {
      ::close(fds[0]);
      return;
    }
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The window part, run in a child process: SDL's system libraries (D-Bus, the GL driver) keep a
// few allocations until the process ends, which a leak checker at exit would hold against us.
// Returns what went wrong, or "" when all is well.
std::string checkWindowAgainstRenderer(const std::string& display) {
  ::setenv("DISPLAY", display.c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  ::unsetenv("WAYLAND_DISPLAY");
  kit::Clock::setCurrent(std::make_shared<kit::ManualClock>());
  kit::RunLoop::main().reset();

  // One window pixel per screen pixel, so the two pictures can be compared as they are.
  ShellOptions options;
  options.screen = {360, 640, 1};
  Host host(options);
  if (!host.start() || host.isHeadless()) return "no window opened on " + display;
  if (host.windowScale() != 1) return "the window is not at one pixel per point";

  auto demo = DemoScreen::create(kit::Screen::main().bounds());
  host.setRoot(demo->window());
  host.processPendingEvents();
  host.renderIfNeeded();

  const auto shown = host.readWindowPixels();
  if (!shown) return "the window could not be read back";
  const auto drawn = kit::renderToImage(*demo->window(), 1);
  if (shown->pixelWidth() != drawn->pixelWidth() || shown->pixelHeight() != drawn->pixelHeight()) {
    return "the window is " + std::to_string(shown->pixelWidth()) + "x" + std::to_string(shown->pixelHeight()) +
           ", the rendering " + std::to_string(drawn->pixelWidth()) + "x" + std::to_string(drawn->pixelHeight());
  }
  int differing = 0;
  for (int y = 0; y < drawn->pixelHeight(); ++y) {
    for (int x = 0; x < drawn->pixelWidth(); ++x) {
      // The window shows the premultiplied pixels over black.
      const std::uint32_t a = shown->pixel(x, y), b = drawn->pixel(x, y);
      for (int shift : {0, 8, 16}) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > 2) {
          ++differing;
          break;
        }
      }
    }
  }
  if (differing != 0) return std::to_string(differing) + " pixels differ between the window and the renderer";

  // A click in the window reaches the tree: the left button.
  const auto at = demo->leftButton()->frame().center();
  SDL_Event event{};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.x = static_cast<int>(at.x);
  event.button.y = static_cast<int>(at.y);
  host.handleEvent(event);
  event.type = SDL_MOUSEBUTTONUP;
  host.handleEvent(event);
  if (demo->statusLabel()->text() != DemoScreen::kStatusLeft) return "a click on the left button did not reach it";
  return "";
}

TEST(DesktopWindow, ShowsWhatTheRendererDraws) {
  const auto xvfb = findProgram("Xvfb");
  if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  VirtualDisplay display(*xvfb);
  ASSERT_FALSE(display.display().empty()) << "Xvfb did not start";

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    std::string problem;
    try {
      problem = checkWindowAgainstRenderer(display.display());
    } catch (const std::exception& e) {
      problem = std::string("exception: ") + e.what();
    }
    if (!problem.empty()) {
      [[maybe_unused]] const auto n = ::write(fds[1], problem.data(), problem.size());
    }
    ::close(fds[1]);
    ::_exit(problem.empty() ? 0 : 1);
  }
  ::close(fds[1]);
  std::string problem;
  char buf[256];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) problem.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the window check crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0) << problem;
  EXPECT_EQ(problem, "");
}

}  // namespace
}  // namespace shell
