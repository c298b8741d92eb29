#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The phone screen the host shows: its size in points and how many pixels make a point.
struct ScreenSpec {
  int width = 375;
  int height = 667;
  double scale = 2;

  bool operator==(const ScreenSpec&) const = default;
};

// What `filmframe` was asked to do on its command line.
struct ShellOptions {
  static constexpr int kMaxScreenSide = 4096;  // points
  static constexpr double kMaxScale = 4;
  static constexpr double kMaxZoom = 4;
  // A year: anything longer overflows the clock's count of nanoseconds before long.
  static constexpr double kMaxExitAfter = 365.0 * 24 * 60 * 60;
  // How long a script's `expect` and `expect-screen` look in the app: real time against a real
  // server, and an instrumented build on a busy machine can take longer than a person would wait
  // (a line that passes stops waiting at once anyway).
  static constexpr int kScriptExpectSeconds = 10;
  // What a script's expect gets in this build: a sanitizer build does the same work several times
  // slower, so its lines look three times as long.
  static int scriptExpectSeconds();

  ScreenSpec screen;
  bool headless = false;
  // Seconds of running after start-up before the host quits by itself.
  std::optional<double> exitAfter;
  // Where the screen goes as a PNG once start-up is over (headless: then exit).
  std::string screenshotPath;
  // Window pixels per point before fitting the window to the display.
  double zoom = 1;
  // A driver script to play once started; the process exits with its result.
  std::string scriptPath;
  // Print the visible view tree once started (after the script, when there is one).
  bool dumpTree = false;
  // Show the widget demo instead of the app.
  bool demo = false;
  bool help = false;
  bool version = false;

  // "WxH@S" ("414x736@3"), or "WxH" keeping the default scale. Sides are whole points from 1 to
  // kMaxScreenSide; the scale a number from 1 to kMaxScale. Anything else gives nothing.
  static std::optional<ScreenSpec> parseScreen(std::string_view text);

  // The arguments after the program name. On a bad argument, `error` says what is wrong and the
  // returned options are the defaults.
  static ShellOptions parse(const std::vector<std::string>& args, std::string& error);

  // What --help prints.
  static std::string usage();
};

}  // namespace shell
