/*
 * Drives a kit window tree from one loop that alternates between SDL events, run loop work and
 * redrawing. An event is turned into touches, scrolling or typing on the current root; queued work
 * then runs, and a changed tree is painted into a Cairo surface, copied to a texture and stretched
 * over the window. Without a window the same loop sleeps in the run loop and does layout instead
 * of painting. run() and pump() share this cycle, pump() being the nested form a script uses while
 * it waits. Quitting is a flag both check, set by events, timers, signals or the end of start-up
 * work.
 */
#include "shell/Host.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "kit/foundation/Log.h"
#include "kit/graphics/TextLayout.h"
#include "kit/ui/Animator.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Responder.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextInput.h"
#include "kit/ui/Window.h"
#include "shell/ScriptRunner.h"

namespace shell {
namespace {

using kit::Point;
using kit::Rect;
using kit::TouchPhase;
using namespace std::chrono_literals;

// The longest the loop sleeps with nothing due, so a stop signal is noticed soon.
constexpr auto kIdleWait = 250ms;
// About 60 frames a second: 1,000,000 / 60 is roughly 16,667 microseconds.
constexpr auto kFrameInterval = std::chrono::microseconds(16667);
// Room left on the display for the window's title bar when fitting it.
constexpr int kTitleBarAllowance = 48;

// The number of the signal that arrived, or 0 for none. The handler writes it and the loops in
// run() and pump() poll it, hence the volatile sig_atomic_t.
volatile std::sig_atomic_t gStopSignal = 0;

// Does no more than record the signal, because logging and tearing down a window are not allowed
// inside a signal handler; the loop does that when it next looks at the flag.
extern "C" void onStopSignal(int sig) {
  // A second Ctrl+C while the loop is stuck ends the process the usual way.
  if (gStopSignal != 0) {
    std::signal(sig, SIG_DFL);
    // The signal stays blocked while its own handler runs, so the raised one is delivered, with
    // the default action, once this returns.
    std::raise(sig);
    return;
  }
  gStopSignal = sig;
}

// SIGINT and SIGTERM ask the loop to stop while it runs; the previous handlers come back after.
class StopSignals {
 public:
  StopSignals() {
    // A signal left over from an earlier run must not stop this one at its first check.
    gStopSignal = 0;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  // A copy would put the old handlers back a second time, at the wrong moment.
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

// Points to whole pixels, rounded up so that a partly covered pixel still gets room: 411 points at
// scale 2.625 is 1078.875, so 1079. The small subtraction absorbs floating point noise, so
// 1170.0000000001 stays 1170 instead of becoming 1171.
int pixels(double points, double scale) {
  return points > 0 ? static_cast<int>(std::ceil(points * scale - 1e-9)) : 0;
}

// A variable set to an empty string counts as not set.
bool hasEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// The display variables as they are set, for a message about a display that is not there.
std::string describeDisplay() {
  std::string named;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (!hasEnv(name)) continue;
    if (!named.empty()) named += ", ";
    named += std::string(name) + "=" + std::getenv(name);
  }
  return named.empty() ? "none is named" : named;
}

std::string displayAdvice() { return "; run with --headless to go on without a window."; }

// Rounds up because a wait cut short wakes too early: with 0.4 ms left, truncation would give 0
// and the loop would spin until the moment came. Anything already due gives 0.
std::chrono::milliseconds roundUp(kit::Clock::Duration d) {
  if (d <= kit::Clock::Duration::zero()) return 0ms;
  return std::chrono::ceil<std::chrono::milliseconds>(d);
}

}  // namespace

// The parameter has been moved from by the time the body runs, so the screen is read from the
// member.
Host::Host(ShellOptions options) : options_(std::move(options)) {
  kit::Screen::main().setSize({static_cast<double>(options_.screen.width), static_cast<double>(options_.screen.height)});
  kit::Screen::main().setScale(options_.screen.scale);
  kit::installBundledFonts();
}

// The timers' callbacks capture this host, so they are cancelled before it goes away.
Host::~Host() {
  auto& loop = kit::RunLoop::main();
  if (pinchTimer_) loop.cancel(pinchTimer_);
  if (exitTimer_) loop.cancel(exitTimer_);
  closeWindow();
  if (surface_) cairo_surface_destroy(surface_);
}

bool Host::start() {
  if (options_.headless) return true;
  // An explicit SDL video driver (offscreen, a particular window system) is the caller's choice.
  if (!hasEnv("DISPLAY") && !hasEnv("WAYLAND_DISPLAY") && !hasEnv("SDL_VIDEODRIVER")) {
    kit::Log::line(
        "filmframe: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window opens: "
        "running headless. Pass --headless to ask for this; stop it with Ctrl+C or --exit-after SECONDS.");
    // From here on the host behaves as if headless had been asked for, and start() counts as a
    // success.
    options_.headless = true;
    return true;
  }
  return openWindow();
}

void Host::setRoot(std::shared_ptr<kit::Window> root) {
  // Runs before the swap, while root() still gives the old window, so touches in progress are
  // cancelled on the tree that received their start.
  cancelInput();
  root_ = std::move(root);
}

std::shared_ptr<kit::Window> Host::root() const { return root_ ? root_ : kit::Window::keyWindow(); }

// --- The window -------------------------------------------------------------------------------

bool Host::openWindow() {
  // The host catches SIGINT and SIGTERM itself, the same way with or without a window.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL reads the scale quality when a texture is created, so this has to come before
  // SDL_CreateTexture. It smooths the frame when the window is not exactly the screen's pixel
  // size.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  // Only the window systems the environment names are tried: one that is not there only prints
  // its own complaints, and past them SDL would settle for a driver that shows nothing.
  const bool driverChosen = hasEnv("SDL_VIDEODRIVER");
  if (!driverChosen) {
    // X11 first where both are named, as SDL itself orders them.
    std::string systems;
    if (hasEnv("DISPLAY")) systems = "x11";
    // A Wayland display named by a bare name is a socket in XDG_RUNTIME_DIR: without that
    // folder, which a shell over ssh often lacks, there is nothing to connect to.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A value that starts with a slash is a full socket path and needs no folder to be found in.
    if (wayland && *wayland && (*wayland == '/' || hasEnv("XDG_RUNTIME_DIR"))) {
      systems += systems.empty() ? "wayland" : ",wayland";
    }
    if (systems.empty()) {
      noDisplay_ = true;
      kit::Log::line("filmframe: no display answers (" + describeDisplay() +
                     ", and XDG_RUNTIME_DIR, where its socket would be, is not set), so no window can show" +
                     displayAdvice());
      return false;
    }
    // SDL tries the names in the order of the list, for example "x11,wayland".
    SDL_SetHint(SDL_HINT_VIDEODRIVER, systems.c_str());
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    // With a driver the caller picked, the failure may have nothing to do with a display, so it is
    // reported as a plain error and noDisplay() stays false.
    noDisplay_ = !driverChosen;
    if (noDisplay_) {
      kit::Log::line("filmframe: no display answers (" + describeDisplay() + "), so no window can show (" +
                     SDL_GetError() + ")" + displayAdvice());
    } else {
      kit::Log::line(std::string("filmframe: cannot open a window: ") + SDL_GetError() + displayAdvice());
    }
    return false;
  }
  // Set as soon as SDL is up, so that closeWindow() shuts it down again on the failure paths
  // below.
  sdlVideo_ = true;
  // When the display DISPLAY names does not answer (a dropped ssh -X), SDL falls back to a driver
  // that draws into memory: the window would "open", and the app would run unseen until killed.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!driverChosen && (driver == "offscreen" || driver == "dummy" || driver.empty())) {
    noDisplay_ = true;
    kit::Log::line("filmframe: no display answers (" + describeDisplay() + "), so no window can show" + displayAdvice());
    closeWindow();
    return false;
  }

  const double w = options_.screen.width, h = options_.screen.height;
  double fit = options_.zoom;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    // The tighter of the two directions wins, and it can only shrink the zoom. A 390x844 screen at
    // zoom 1 on a 1280x800 usable area has min(1280/390, 752/844) = 0.891 of room, so the window
    // becomes 347x752 and the log says 89%.
    const double room = std::min(usable.w / w, std::max(usable.h - kTitleBarAllowance, 1) / h);
    if (room < fit) {
      fit = room;
      kit::Log::line("filmframe: the display is smaller than the screen; the window shows it at " +
                     std::to_string(static_cast<int>(std::lround(fit * 100))) + "%");
    }
  }
  const int windowW = std::max(1, static_cast<int>(std::lround(w * fit)));
  const int windowH = std::max(1, static_cast<int>(std::lround(h * fit)));
  window_ = SDL_CreateWindow("filmframe", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowW, windowH,
                             SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    kit::Log::line(std::string("filmframe: cannot open a window: ") + SDL_GetError());
    closeWindow();
    return false;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  // The software renderer is the fallback for machines where no accelerated one can be made.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  const double scale = options_.screen.scale;
  if (renderer_) {
    // Same pixel size as the Cairo surface from ensureSurface(), and the same layout of 32-bit
    // ARGB words, so renderIfNeeded() can copy a frame across without converting it. Change the
    // two together.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pixels(w, scale),
                                 pixels(h, scale));
  }
  if (!renderer_ || !texture_) {
    kit::Log::line(std::string("filmframe: cannot draw into the window: ") + SDL_GetError());
    closeWindow();
    return false;
  }
  // The screen's pixels are premultiplied: copied as they are, they show over black.
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);

  // The window may not get the size asked for, so the scale comes from its real width: 347 / 390
  // is about 0.89 window units per point. Input positions are divided by it.
  int actualW = windowW, actualH = windowH;
  SDL_GetWindowSize(window_, &actualW, &actualH);
  windowScale_ = actualW / w;
  framePending_ = true;

  // Typing is on only while a text input has the focus, so an input method wakes up just then.
  SDL_StopTextInput();
  textInputOn_ = false;

  // Work posted from other threads must wake the loop out of its wait for window events.
  wakeEvent_ = SDL_RegisterEvents(1);
  // SDL returns the largest 32-bit value when it has no event numbers left. Then wakeEvent_ is 0,
  // no wake handler is set, and posted work waits until the loop's sleep runs out, 250 ms at most.
  if (wakeEvent_ != static_cast<std::uint32_t>(-1)) {
    auto pending = wakePending_;
    const auto type = wakeEvent_;
    // Holds the shared flag and the event number, not the host. Work posted on the loop's own
    // thread needs no wake, since that thread is not asleep. The exchange lets one wake event wait
    // in the queue at a time, until handleEvent() clears the flag, so a burst of posts does not
    // flood it.
    kit::RunLoop::main().setWakeHandler([pending, type] {
      if (kit::RunLoop::main().isCurrentThread() || pending->exchange(true)) return;
      SDL_Event event{};
      event.type = type;
      SDL_PushEvent(&event);
    });
  } else {
    wakeEvent_ = 0;
  }

  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  kit::Log::line("filmframe: window " + std::to_string(actualW) + "x" + std::to_string(actualH) + " showing the " +
                 std::to_string(options_.screen.width) + "x" + std::to_string(options_.screen.height) + "@" +
                 std::to_string(options_.screen.scale).substr(0, 4) + " screen (" + (info.name ? info.name : "?") +
                 " renderer)");
  return true;
}

// Also cleans up a window that was only partly opened, so each piece is checked, then put back to
// its starting value; a second call does nothing more. The wake handler goes first because it
// pushes events into SDL. The texture goes before its renderer, which would otherwise free it, and
// the renderer before its window.
void Host::closeWindow() {
  if (wakeEvent_) kit::RunLoop::main().setWakeHandler({});
  wakeEvent_ = 0;
  if (textInputOn_) SDL_StopTextInput();
  textInputOn_ = false;
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  windowScale_ = 1;
  if (sdlVideo_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The host is the one user of SDL; a full quit also lets go of its D-Bus connection.
    SDL_Quit();
  }
  sdlVideo_ = false;
}

// Made on first use and kept for the host's life, so a headless run that takes no picture does
// without it.
bool Host::ensureSurface() {
  if (surface_) return true;
  const double scale = options_.screen.scale;
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels(options_.screen.width, scale),
                                        pixels(options_.screen.height, scale));
  // Cairo reports failure through the status of a surface object, not a null pointer. That object
  // is released too, and the null member then tells callers there is nothing to draw on.
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    kit::Log::line("filmframe: cannot make a drawing surface for the screen");
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    return false;
  }
  return true;
}

void Host::drawIntoSurface(kit::Window& root) {
  if (!ensureSurface()) return;
  kit::renderToSurface(root, surface_, options_.screen.scale);
  // Remembers which window the surface shows, weakly, so that the host does not keep a discarded
  // tree alive.
  drawnRoot_ = std::static_pointer_cast<kit::Window>(root.sharedView());
}

bool Host::renderIfNeeded() {
  if (!window_) {
    // Nobody sees a frame, but the frame's layout pass still runs: lists make their cells, and so
    // ask for their pictures, in layout, as they do on screen.
    if (auto r = root(); r && r->takeNeedsRedraw()) r->layoutIfNeeded();
    return false;
  }
  auto r = root();
  bool drew = false;
  if (r) {
    const bool changed = r->takeNeedsRedraw();
    // A window other than the one drawn last needs a draw even when it reports no change, or the
    // previous tree would stay on screen.
    if (changed || drawnRoot_.lock() != r) {
      drawIntoSurface(*r);
      drew = surface_ != nullptr;
    }
  } else if (!drawnRoot_.expired() || !surface_) {
    // Nothing to show: a blank screen.
    if (ensureSurface()) {
      cairo_t* cr = cairo_create(surface_);
      cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
      cairo_paint(cr);
      cairo_destroy(cr);
      // Cairo may hold drawing back, so it has to be flushed before the pixels are read directly
      // below.
      cairo_surface_flush(surface_);
      drawnRoot_.reset();
      drew = true;
    }
  }
  if (drew) {
    SDL_UpdateTexture(texture_, nullptr, cairo_image_surface_get_data(surface_), cairo_image_surface_get_stride(surface_));
    // waitTime() counts the next animation frame from this moment.
    lastFrame_ = kit::Clock::current()->now();
    framePending_ = true;
  }
  // Also reached with nothing drawn: a window that was uncovered gets the frame the texture still
  // holds, without painting the tree again.
  if (framePending_) present();
  return drew;
}

// Needs a window with its renderer and texture. The frame is stretched over the whole window,
// which is where the zoom takes effect.
void Host::present() {
  framePending_ = false;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

kit::ImagePtr Host::snapshot() {
  auto r = root();
  if (!r) return nullptr;
  if (window_) {
    renderIfNeeded();  // the surface holds the frame on screen, up to date
  } else {
    // Without a window renderIfNeeded() paints nothing, so the tree is drawn afresh for each
    // snapshot, changed or not.
    drawIntoSurface(*r);
  }
  if (!surface_) return nullptr;
  return kit::Image::fromCairoSurface(surface_, options_.screen.scale);
}

bool Host::writeScreenshot(const std::string& path) {
  auto image = snapshot();
  if (!image) {
    kit::Log::line("filmframe: no screenshot: nothing is on screen");
    return false;
  }
  if (!image->writePNG(path)) {
    kit::Log::line("filmframe: could not write the screenshot to " + path);
    return false;
  }
  kit::Log::line("filmframe: screenshot saved to " + path);
  return true;
}

std::string Host::saveScreenshot() {
  const auto wall = kit::Clock::current()->wallNow();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(wall);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // The milliseconds within the second, padded to three digits (7 becomes 007), keep two shots
  // taken in the same second apart.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count() % 1000;
  char name[64];
  std::snprintf(name, sizeof name, "filmframe-%s-%03lld.png", stamp, static_cast<long long>(millis));
  std::error_code ec;
  auto path = std::filesystem::absolute(name, ec);
  // If the current folder cannot be resolved, the bare name is used, which still means the current
  // folder.
  const std::string file = ec ? std::string(name) : path.string();
  return writeScreenshot(file) ? file : std::string();
}

kit::ImagePtr Host::readWindowPixels() {
  if (!renderer_) return nullptr;
  renderIfNeeded();
  int w = 0, h = 0;
  // The output size is in real pixels and can be larger than the window size on a high-density
  // display.
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return nullptr;
  // Read before presenting: after a present the back buffer's content is undefined.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  const int status = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
  SDL_RenderPresent(renderer_);
  if (status != 0) {
    kit::Log::line(std::string("filmframe: cannot read the window back: ") + SDL_GetError());
    return nullptr;
  }
  for (auto& p : px) p |= 0xFF000000u;  // what a window shows is opaque
  return kit::Image::fromPixels(w, h, std::move(px), 1, kit::ImageOrientation::Up, false);
}

kit::Point Host::toPoints(double x, double y) const { return {x / windowScale_, y / windowScale_}; }

// --- The loop ---------------------------------------------------------------------------------

int Host::run() {
  // Drains and renders once before afterStartup(), so a script, tree dump or screenshot finds a
  // tree that has been laid out. If that start-up work already quits, the loop body does not run
  // at all.
  auto& loop = kit::RunLoop::main();
  loop.bindToCurrentThread();
  // Lives as long as this call, so every way out of it restores the previous signal handlers.
  StopSignals signals;
  quitting_ = false;
  exitCode_ = 0;
  if (options_.exitAfter) {
    const auto delay = std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(*options_.exitAfter));
    exitTimer_ = loop.scheduleAfter(delay, [this] {
      // The timer has fired, so its id is dropped before anything tries to cancel it.
      exitTimer_ = 0;
      kit::Log::line("filmframe: --exit-after time is up");
      quit(0);
    });
  }

  loop.drain();
  renderIfNeeded();
  afterStartup();
  while (!quitting_) {
    if (gStopSignal != 0) {
      kit::Log::line(std::string("filmframe: stopping on ") + (gStopSignal == SIGINT ? "SIGINT" : "SIGTERM"));
      quit(0);
      break;
    }
    if (window_) {
      // Done before each sleep, since the work of the previous pass may have moved the focus.
      updateTextInput();
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(waitTime().count()))) {
        handleEvent(event);
        // Takes the rest of the queue too, so a burst of mouse moves leads to one redraw instead
        // of one for each.
        processPendingEvents();
      }
    } else {
      loop.runOnce(waitTime());
    }
    loop.drain();
    renderIfNeeded();
  }
  if (exitTimer_) loop.cancel(exitTimer_);
  exitTimer_ = 0;
  // Lifts the two pinch fingers if the loop stopped between wheel notches, so the tree is not left
  // in the middle of a gesture.
  endPinch();
  return exitCode_;
}

void Host::quit(int exitCode) {
  // The first request decides the exit code: quit(0) followed by quit(2) still exits with 0.
  if (!quitting_) exitCode_ = exitCode;
  quitting_ = true;
}

// Runs the one-off jobs from the options in a fixed order: script, tree dump, screenshot. The
// later ones therefore show what the script left behind, and a failed script does not skip them.
void Host::afterStartup() {
  const bool scripted = !options_.scriptPath.empty() || options_.dumpTree;
  int code = 0;
  if (!options_.scriptPath.empty()) {
    std::ifstream in(options_.scriptPath, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    // An empty script file is not an error: copying nothing marks the text stream as failed, not
    // the file stream tested here.
    if (!in || in.bad()) {
      kit::Log::line("filmframe: cannot read the script " + options_.scriptPath);
      // Status 2 sets an unreadable script apart from one that ran and failed, which gives 1.
      quit(2);
      return;
    }
    code = runScript(text.str(), options_.scriptPath);
    if (quitting_) {
      // Stopped part way (window closed, --exit-after): the script did not pass.
      if (code != 0) exitCode_ = code;
      return;
    }
  }
  if (options_.dumpTree) {
    ScriptRunner::Environment env;
    env.window = [this] { return root(); };
    ScriptRunner runner(std::move(env), std::cout);
    runner.dumpTree(std::cout);
    std::cout.flush();
  }
  if (!options_.screenshotPath.empty()) {
    const bool written = writeScreenshot(options_.screenshotPath);
    // A script's failure outranks the screenshot's result: failed with the picture saved gives 1,
    // passed with the picture not saved also gives 1, both fine gives 0. A windowed run with only
    // a screenshot asked for stays open.
    if (isHeadless() || scripted) quit(code != 0 ? code : (written ? 0 : 1));
    return;
  }
  if (scripted) quit(code);
}

void Host::pump(double seconds) {
  auto& loop = kit::RunLoop::main();
  // A negative time counts as zero, which still gives one pass on a real clock.
  const auto span = std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
  // On a manual clock time moves only when told to, so the span is stepped through at once with no
  // sleeping, and window events are not read.
  if (kit::Clock::current()->isManual()) {
    loop.advance(span);
    loop.drain();
    renderIfNeeded();
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + span;
  do {
    if (gStopSignal != 0) {
      quit(0);
      break;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Sleeps until the deadline or the next due work, whichever is nearer: 30 ms left against an
    // idle wait of 250 gives 30, and 1 s left with a timer due in 100 ms gives 100. A deadline
    // already passed would be negative and is raised to 0.
    const auto slice = std::clamp(std::min(left, waitTime()), 0ms, kIdleWait);
    if (window_) {
      updateTextInput();
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(slice.count()))) {
        handleEvent(event);
        processPendingEvents();
      }
    } else {
      loop.runOnce(slice);
    }
    loop.drain();
    renderIfNeeded();
  } while (!quitting_ && std::chrono::steady_clock::now() < deadline);
}

int Host::runScript(const std::string& text, const std::string& name) {
  ScriptRunner::Environment env;
  env.window = [this] { return root(); };
  env.wait = [this](double seconds) { pump(seconds); };
  env.screenshot = [this](const std::string& path) { return writeScreenshot(path); };
  // Left empty when no back handler is set as the script starts; one set later is not picked up by
  // this run.
  if (back_) env.back = [this] { back(); };
  // Lets the runner notice that the host quit during a wait.
  env.stopped = [this] { return quitting_; };
  env.expectTimeout = ShellOptions::scriptExpectSeconds();
  env.reportScreens = true;
  ScriptRunner runner(std::move(env), std::cout);
  const auto result = runner.run(std::string_view(text));
  std::cout.flush();
  if (!result.ok) {
    kit::Log::line("filmframe: script " + name + " failed at " + result.message);
    return 1;
  }
  kit::Log::line("filmframe: script " + name + " passed");
  return 0;
}

std::chrono::milliseconds Host::waitTime() const {
  std::chrono::milliseconds wait = kIdleWait;
  const auto now = kit::Clock::current()->now();
  if (auto due = kit::RunLoop::main().nextTimerDue()) wait = std::min(wait, roundUp(*due - now));
  if (window_ && kit::Animator::shared().isAnimating()) wait = std::min(wait, roundUp(lastFrame_ + kFrameInterval - now));
  return wait;
}

// Compares what the focus needs with what is switched on and acts only on a difference, so it is
// cheap to call on every pass.
void Host::updateTextInput() {
  auto responder = kit::Responder::firstResponder();
  const bool wanted = responder && dynamic_cast<kit::TextInput*>(responder.get());
  if (wanted && !textInputOn_) {
    // The input method places its candidate list next to the field.
    if (auto* view = dynamic_cast<kit::View*>(responder.get())) {
      const Rect r = view->convertRect(view->bounds(), nullptr);
      // SDL wants window coordinates, so points are multiplied by the scale, the reverse of
      // toPoints().
      SDL_Rect area{static_cast<int>(r.x() * windowScale_), static_cast<int>(r.y() * windowScale_),
                    static_cast<int>(r.width() * windowScale_), static_cast<int>(r.height() * windowScale_)};
      SDL_SetTextInputRect(&area);
    }
    SDL_StartTextInput();
    textInputOn_ = true;
  } else if (!wanted && textInputOn_) {
    SDL_StopTextInput();
    textInputOn_ = false;
    // Left set, this would keep Backspace, Return and Escape ignored after the focus has gone.
    composing_ = false;
  }
}

void Host::processPendingEvents() {
  // A headless host may not have started SDL, so there may be no queue to read.
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_Event event;
  while (!quitting_ && SDL_PollEvent(&event)) handleEvent(event);
}

// --- Input ------------------------------------------------------------------------------------

void Host::handleEvent(const SDL_Event& event) {
  if (wakeEvent_ != 0 && event.type == wakeEvent_) {
    // Cleared before the caller drains the run loop: work posted after this point pushes a new
    // wake event, so it cannot be missed.
    wakePending_->store(false);
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      quit(0);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // The button or Ctrl release may go to another window now, so the gesture is dropped
          // instead of waiting for an end that might not come.
          cancelInput();
          break;
        case SDL_WINDOWEVENT_CLOSE:
          quit(0);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // The picture itself has not changed, so asking for another present is enough.
          framePending_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) mouseDown(toPoints(event.button.x, event.button.y));
      break;
    case SDL_MOUSEMOTION:
      mouseMove(toPoints(event.motion.x, event.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) mouseUp(toPoints(event.button.x, event.button.y));
      break;
    case SDL_MOUSEWHEEL: {
      // The precise values carry the fractions of a notch that touchpads send.
      double dx = event.wheel.preciseX, dy = event.wheel.preciseY;
      // A flipped wheel reports both directions reversed; undoing that gives the code below one
      // sign convention.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
      }
      const SDL_Keymod mods = SDL_GetModState();
      if ((mods & KMOD_SHIFT) && dx == 0) {  // Shift turns the wheel sideways
        // The sign is turned so that wheel up (dy = 1) becomes dx = -1, which moves the content
        // offset 40 points towards the left edge.
        dx = -dy;
        dy = 0;
      }
      wheel(toPoints(event.wheel.mouseX, event.wheel.mouseY), dx, dy, (mods & KMOD_CTRL) != 0);
      break;
    }
    case SDL_KEYDOWN:
      keyDown(event);
      break;
    case SDL_KEYUP:
      if (event.key.keysym.sym == SDLK_LCTRL || event.key.keysym.sym == SDLK_RCTRL) endPinch();
      break;
    case SDL_TEXTEDITING:
      // The input method shows what is being composed in its own window; keys it consumes must
      // not also edit the field.
      composing_ = event.edit.text[0] != '\0';
      break;
    case SDL_TEXTINPUT:
      // The text has been committed, so editing keys act on the field again.
      composing_ = false;
      kit::Keyboard::shared().insertText(event.text.text);
      break;
    default:
      break;
  }
}

void Host::mouseDown(Point p) {
  // A pinch still waiting for its idle timer is lifted first, so its fingers do not mix with the
  // mouse touch.
  endPinch();
  auto r = root();
  if (!r || mouseDown_) return;
  mouseDown_ = true;
  r->sendTouch(kMouseTouch, TouchPhase::Began, p);
}

void Host::mouseMove(Point p) {
  // A touch has no hover, so movement without the button held is not passed on.
  if (!mouseDown_) return;
  if (auto r = root()) r->sendTouch(kMouseTouch, TouchPhase::Moved, p);
}

void Host::mouseUp(Point p) {
  if (!mouseDown_) return;
  // Cleared even if there is no root to tell, so the next press can start a new touch.
  mouseDown_ = false;
  if (auto r = root()) r->sendTouch(kMouseTouch, TouchPhase::Ended, p);
}

void Host::wheel(Point p, double dx, double dy, bool pinch) {
  if (pinch) {
    pinchStep(p, dy);
    return;
  }
  // The pinch must be over first: scrollAt() passes over a scroll view that is zooming.
  endPinch();
  // Wheel up shows what is above: the content offset goes down.
  scrollAt(p, dx * kWheelStep, -dy * kWheelStep);
}

bool Host::scrollAt(Point p, double dx, double dy) {
  auto r = root();
  if (!r || (dx == 0 && dy == 0)) return false;
  // The hit test needs up-to-date frames, which a change since the last frame may have left
  // waiting for layout.
  r->layoutIfNeeded();
  auto hit = r->hitTest(p);
  // The innermost scroll view that can still move that way takes the wheel; one at its edge
  // hands it to the scroll view around it.
  for (kit::View* v = hit.get(); v; v = v->superviewPtr()) {
    auto* scroll = dynamic_cast<kit::ScrollView*>(v);
    if (!scroll || !scroll->isScrollEnabled() || scroll->isDragging() || scroll->isZooming()) continue;
    const Point from = scroll->contentOffset();
    const Point lo = scroll->minimumContentOffset();
    const Point hi = scroll->maximumContentOffset();
    // The upper bound is raised to at least the lower one, as std::clamp requires. At offset 380
    // with a maximum of 400, a 40 point step stops at 400; the next one changes nothing, so the
    // search goes on to the scroll view outside.
    const Point to{std::clamp(from.x + dx, lo.x, std::max(lo.x, hi.x)),
                   std::clamp(from.y + dy, lo.y, std::max(lo.y, hi.y))};
    if (to == from) continue;
    scroll->setContentOffset(to, false);
    return true;
  }
  return false;
}

void Host::pinchStep(Point p, double notches) {
  auto r = root();
  // No pinch while the mouse button is down, since the mouse touch is already in progress.
  if (!r || mouseDown_ || notches == 0) return;
  // The two fingers lie on a level line, the same distance either side of the centre. It reads
  // pinch_, so it may be called only once that is set.
  const auto fingers = [this] {
    const Point c = pinch_->center;
    return std::vector<kit::Window::TouchPoint>{{kPinchTouchA, {c.x - pinch_->half, c.y}},
                                                {kPinchTouchB, {c.x + pinch_->half, c.y}}};
  };
  if (!pinch_) {
    r->layoutIfNeeded();
    auto hit = r->hitTest(p);
    if (!hit) return;
    // Both fingers start on the view under the pointer when it is wide enough.
    const Rect area = hit->convertRect(hit->bounds(), nullptr);
    // Each finger stays at least 1 point inside the view: with the pointer 30 points from the left
    // edge and 200 from the right, half is min(50, 29, 199) = 29. Below 4 it is raised to 4, to
    // keep the fingers apart, even if one then lands outside the view.
    double half = std::min({kPinchHalfSpan, p.x - area.minX() - 1, area.maxX() - 1 - p.x});
    half = std::max(half, 4.0);
    // The centre is fixed by the first notch; later ones change only the spread, wherever the
    // pointer has moved.
    pinch_ = Pinch{p, half};
    r->sendTouches(TouchPhase::Began, fingers());
  }
  // Scaling by a power makes notches reversible: one up takes 50 to 55, one down brings it back to
  // 50. The limits keep the fingers from meeting or running off without end. The first notch also
  // gets here, so it zooms at once.
  pinch_->half = std::clamp(pinch_->half * std::pow(kPinchStep, notches), 2.0, 4000.0);
  r->sendTouches(TouchPhase::Moved, fingers());

  auto& loop = kit::RunLoop::main();
  // Each notch restarts the countdown, so the pinch ends after a pause and not in the middle of
  // steady turning.
  if (pinchTimer_) loop.cancel(pinchTimer_);
  pinchTimer_ = loop.scheduleAfter(
      std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(kPinchIdleSeconds)), [this] {
        pinchTimer_ = 0;
        endPinch();
      });
}

void Host::endPinch() {
  if (pinchTimer_) kit::RunLoop::main().cancel(pinchTimer_);
  pinchTimer_ = 0;
  if (!pinch_) return;
  // Copied and cleared before the touches are sent, so code that runs in response and comes back
  // here finds no pinch to end twice.
  const Pinch done = *pinch_;
  pinch_.reset();
  if (auto r = root()) {
    r->sendTouches(TouchPhase::Ended, {{kPinchTouchA, {done.center.x - done.half, done.center.y}},
                                       {kPinchTouchB, {done.center.x + done.half, done.center.y}}});
  }
}

// Handles editing and command keys; ordinary characters arrive as SDL_TEXTINPUT events. A held key
// repeats for Backspace and Return, but not for Escape or F12, where one press should act once.
void Host::keyDown(const SDL_Event& event) {
  const bool repeat = event.key.repeat != 0;
  auto& keyboard = kit::Keyboard::shared();
  switch (event.key.keysym.sym) {
    case SDLK_BACKSPACE:
      if (!composing_) keyboard.deleteBackward();
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (!composing_) keyboard.pressReturn();
      break;
    case SDLK_ESCAPE:
      if (!composing_ && !repeat) back();
      break;
    case SDLK_F12:
      if (!repeat) saveScreenshot();
      break;
    default:
      break;
  }
}

void Host::back() {
  if (back_) {
    back_();
    return;
  }
  kit::Log::line("filmframe: back (Escape); nothing handles it yet");
}

// Unlike endPinch() and mouseUp(), this cancels the touches, so the tree does not take an
// interrupted press for a finished one.
void Host::cancelInput() {
  if (pinchTimer_) kit::RunLoop::main().cancel(pinchTimer_);
  pinchTimer_ = 0;
  // Noted before the state is cleared, because afterwards nothing would show that the tree still
  // has touches to cancel.
  const bool active = mouseDown_ || pinch_;
  mouseDown_ = false;
  pinch_.reset();
  composing_ = false;
  if (!active) return;
  if (auto r = root()) r->cancelAllTouches();
}

}  // namespace shell
