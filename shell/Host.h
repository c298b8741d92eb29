#pragma once

#include <cairo.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/RunLoop.h"
#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"
#include "shell/ShellOptions.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace kit {
class Window;
}

namespace shell {

// Runs a kit view tree on the main thread: in a desktop window (SDL2) that shows the phone screen
// and turns the mouse, wheel and keyboard into touches, scrolling, pinches and typing, or headless
// with no window at all. Between input events it runs the main run loop's tasks and timers, and it
// redraws only when the tree changed or something moves.
//
// The app plugs in by giving the host its window (`setRoot`) or by making its window the key
// window; the host shows whichever it has.
class Host {
 public:
  // Touch identifiers the host uses for the mouse and the two fingers of a wheel pinch.
  static constexpr int kMouseTouch = 1;
  static constexpr int kPinchTouchA = 2;
  static constexpr int kPinchTouchB = 3;
  // Points scrolled per wheel notch.
  static constexpr double kWheelStep = 40;
  // Half the distance between the two pinch fingers when a pinch starts, and the factor each
  // wheel notch changes their distance by.
  static constexpr double kPinchHalfSpan = 50;
  static constexpr double kPinchStep = 1.1;
  // A wheel pinch lifts its fingers after this long without another notch (or when Ctrl goes up).
  static constexpr double kPinchIdleSeconds = 0.3;

  // Applies the screen of `options` to kit::Screen::main().
  explicit Host(ShellOptions options);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Opens the window, unless headless. Without a display (neither DISPLAY nor WAYLAND_DISPLAY)
  // the host says so and goes headless. False, with the reason logged, when a window was wanted
  // and could not be opened; `noDisplay()` tells when that was because no display answered.
  bool start();
  bool noDisplay() const { return noDisplay_; }
  // The exit status of a window that could not show because no display answered, apart from the
  // other failures, so that a launcher can run headless instead.
  static constexpr int kNoDisplayStatus = 3;
  bool isHeadless() const { return window_ == nullptr; }

  // The tree shown and fed input; the key window while none is set.
  void setRoot(std::shared_ptr<kit::Window> root);
  std::shared_ptr<kit::Window> root() const;

  // What Escape does (the app's "back"). Without one, Escape only logs.
  void setBackHandler(std::function<void()> handler) { back_ = std::move(handler); }
  bool hasBackHandler() const { return static_cast<bool>(back_); }

  // Lets the app run for `seconds` (real time; a manual clock advances instead): window events,
  // run loop tasks and timers, redraws. Returns early when the host is asked to quit.
  void pump(double seconds);

  // Plays the driver script in `text` (named `name` in messages) against the tree shown. Returns
  // the process exit code: 0 when every line passed, 1 with the failing line reported.
  int runScript(const std::string& text, const std::string& name);

  // The loop: runs until quit (window closed, SIGINT or SIGTERM, --exit-after, or a headless
  // --screenshot written). Returns the process exit code.
  int run();
  void quit(int exitCode = 0);
  bool isQuitting() const { return quitting_; }

  // One input event. Positions are in window coordinates (points when headless).
  void handleEvent(const SDL_Event& event);
  // Handles every event waiting in SDL's queue (SDL's events subsystem must be up).
  void processPendingEvents();

  // Draws the screen when the tree changed (or an animation runs) and shows it. True when drawn.
  bool renderIfNeeded();

  // The screen now, at its scale: the pixels the window shows before they are fitted to it.
  kit::ImagePtr snapshot();
  // Writes snapshot() as a PNG; logs where (or why not).
  bool writeScreenshot(const std::string& path);
  // F12: a time-stamped PNG in the current folder. Its absolute path, or "" when it failed.
  std::string saveScreenshot();

  // Windowed: the frame as the window shows it, read back from the renderer (window pixels).
  kit::ImagePtr readWindowPixels();
  // Window coordinates per point (1 when headless).
  double windowScale() const { return windowScale_; }

  // Window coordinates to points, and back.
  kit::Point toPoints(double x, double y) const;

 private:
  struct Pinch {
    kit::Point center;
    double half = kPinchHalfSpan;
  };

  bool openWindow();
  void closeWindow();
  bool ensureSurface();
  void drawIntoSurface(kit::Window& root);
  void present();
  void afterStartup();
  std::chrono::milliseconds waitTime() const;
  void updateTextInput();

  void mouseDown(kit::Point p);
  void mouseMove(kit::Point p);
  void mouseUp(kit::Point p);
  void wheel(kit::Point p, double dx, double dy, bool pinch);
  bool scrollAt(kit::Point p, double dx, double dy);
  void pinchStep(kit::Point p, double notches);
  void endPinch();
  void keyDown(const SDL_Event& event);
  void back();
  void cancelInput();

  ShellOptions options_;
  std::shared_ptr<kit::Window> root_;
  std::function<void()> back_;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool sdlVideo_ = false;
  bool noDisplay_ = false;
  std::uint32_t wakeEvent_ = 0;
  std::shared_ptr<std::atomic<bool>> wakePending_ = std::make_shared<std::atomic<bool>>(false);

  cairo_surface_t* surface_ = nullptr;  // the screen at its pixel size, what the texture shows
  std::weak_ptr<kit::Window> drawnRoot_;
  bool framePending_ = true;  // the window wants the frame shown again (exposed)
  kit::Clock::TimePoint lastFrame_{};
  double windowScale_ = 1;

  bool quitting_ = false;
  int exitCode_ = 0;
  kit::RunLoop::TimerId exitTimer_ = 0;

  bool mouseDown_ = false;
  std::optional<Pinch> pinch_;
  kit::RunLoop::TimerId pinchTimer_ = 0;
  bool composing_ = false;
  bool textInputOn_ = false;
};

}  // namespace shell
