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

TEST(DesktopWindow, ShowsWhatTheRendererDraws) {
  const auto xvfb = findProgram("Xvfb");
  if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  VirtualDisplay display(*xvfb);
  ASSERT_FALSE(display.display().empty()) << "Xvfb did not start";
  ::setenv("DISPLAY", display.display().c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  ::unsetenv("WAYLAND_DISPLAY");

  kit::Clock::setCurrent(std::make_shared<kit::ManualClock>());
  kit::RunLoop::main().reset();
  {
    // One window pixel per screen pixel, so the two pictures can be compared as they are.
    ShellOptions options;
    options.screen = {360, 640, 1};
    Host host(options);
    ASSERT_TRUE(host.start());
    ASSERT_FALSE(host.isHeadless());
    ASSERT_DOUBLE_EQ(host.windowScale(), 1);

    auto demo = DemoScreen::create(kit::Screen::main().bounds());
    host.setRoot(demo->window());
    host.processPendingEvents();
    host.renderIfNeeded();

    const auto shown = host.readWindowPixels();
    ASSERT_TRUE(shown);
    const auto drawn = kit::renderToImage(*demo->window(), 1);
    ASSERT_EQ(shown->pixelWidth(), drawn->pixelWidth());
    ASSERT_EQ(shown->pixelHeight(), drawn->pixelHeight());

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
    EXPECT_EQ(differing, 0) << "pixels that differ between the window and the renderer";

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
    EXPECT_EQ(demo->statusLabel()->text(), DemoScreen::kStatusLeft);
  }
  kit::RunLoop::main().reset();
  kit::Clock::setCurrent(nullptr);
}

}  // namespace
}  // namespace shell
