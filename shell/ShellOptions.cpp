/*
 * Turns the command line into a ShellOptions value and builds the help text. The parser walks the
 * arguments once, left to right, sending numbers through two strict helpers that give nothing
 * unless the whole text fits. The first bad argument ends the walk with a message in `error` and
 * default options, so a caller has to look at `error` to tell a refusal from an empty command
 * line. No state is kept between calls.
 */
#include "shell/ShellOptions.h"

#include <charconv>
#include <cmath>

#include "kit/foundation/SanitizedBuild.h"
#include "shell/ScriptRunner.h"

namespace shell {
namespace {

// Plain digits only: no sign, no spaces, nothing after.
std::optional<int> parseSide(std::string_view text) {
  // std::from_chars takes a leading minus for an int, so the first character is checked here. The
  // empty test comes first because front() needs at least one character.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "414px" reads as 414 but stops at the "p", so `end` falls short and the text is refused.
  // Digits too many for an int come back as an error code.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > ShellOptions::kMaxScreenSide) return std::nullopt;
  return value;
}

// A plain decimal number ("2", "1.5", "0.25"): no sign, exponent, "inf" or "nan".
std::optional<double> parsePlainNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    // Keeps out forms std::from_chars would read as a double: "-1", "1e3", "inf", "nan". With no
    // minus possible, callers get a value of zero or more and need no test for negatives.
    if ((c < '0' || c > '9') && c != '.') return std::nullopt;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The character filter still lets "." and "1.2.3" through. The first has no digits and gives an
  // error; the second stops at its second dot, short of the end.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

// Takes the scale off the end first, then splits the rest at the first "x". "414x736@3" gives
// scale 3, leaves "414x736", then sides 414 and 736. A second "@" or "x" stays in the part after
// the split, where the number helpers refuse it.
std::optional<ScreenSpec> ShellOptions::parseScreen(std::string_view text) {
  ScreenSpec spec;
  const auto at = text.find('@');
  if (at != std::string_view::npos) {
    const auto scale = parsePlainNumber(text.substr(at + 1));
    // With "@" present the scale must be there too: "414x736@" passes an empty text on and is
    // refused, not given the default of 2.
    if (!scale || *scale < 1 || *scale > kMaxScale) return std::nullopt;
    spec.scale = *scale;
    text = text.substr(0, at);
  }
  const auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = parseSide(text.substr(0, x));
  const auto height = parseSide(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  spec.width = *width;
  spec.height = *height;
  return spec;
}

// Options may come in any order, and when one that takes a value is repeated, the last value
// stands. `error` is cleared on entry, so an old message can't pass for a new failure.
ShellOptions ShellOptions::parse(const std::vector<std::string>& args, std::string& error) {
  ShellOptions options;
  error.clear();
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // Only names starting with "--" are split at "=", so "-h=1" stays whole and ends up as an
    // unknown option. The first "=" counts: "--script=a=b" names the file "a=b".
    if (name.rfind("--", 0) == 0) {
      if (const auto eq = name.find('='); eq != std::string::npos) {
        // Copy the value out before the name is shortened, since resize drops everything from the
        // "=" on.
        inlineValue = name.substr(eq + 1);
        name.resize(eq);
      }
    }
    // For options that are simply on or off. Even "--headless=" is refused, because an empty
    // inline value is still a value.
    const auto flag = [&](bool& target) {
      if (inlineValue) {
        error = name + " takes no value";
        return false;
      }
      target = true;
      return true;
    };
    // Gives the inline value if there is one, else the next argument, whatever it looks like.
    // Taking the next one moves `i`, so the loop won't read it again as an option; call this at
    // most once per option.
    const auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      return args[++i];
    };

    bool ok = true;
    if (name == "--help" || name == "-h") {
      ok = flag(options.help);
    } else if (name == "--version") {
      ok = flag(options.version);
    } else if (name == "--headless") {
      ok = flag(options.headless);
    } else if (name == "--screen") {
      const auto v = value();
      // value() has already put its message in `error`, so this branch only marks the failure.
      if (!v) {
        ok = false;
      } else if (auto spec = parseScreen(*v)) {
        options.screen = *spec;
      } else {
        // The side limit comes from the constant but the scale range is written out, so a change
        // to kMaxScale needs this text changed too.
        error = "--screen wants WIDTHxHEIGHT@SCALE such as 414x736@3 (sides 1 to " +
                std::to_string(kMaxScreenSide) + " points, scale 1 to 4), not \"" + *v + "\"";
        ok = false;
      }
    } else if (name == "--exit-after") {
      const auto v = value();
      const auto seconds = v ? parsePlainNumber(*v) : std::nullopt;
      // Tested before `seconds`, which is also empty when no value came: this keeps the "needs a
      // value" message and makes sure `*v` below exists. Zero seconds is accepted.
      if (!v) {
        ok = false;
      } else if (!seconds || *seconds > kMaxExitAfter) {
        error = "--exit-after wants a number of seconds up to a year (31536000), not \"" + *v + "\"";
        ok = false;
      } else {
        options.exitAfter = *seconds;
      }
    } else if (name == "--screenshot") {
      const auto v = value();
      if (!v) {
        ok = false;
      } else if (v->empty()) {
        error = "--screenshot needs a file name";
        ok = false;
      } else {
        options.screenshotPath = *v;
      }
    } else if (name == "--script") {
      const auto v = value();
      if (!v) {
        ok = false;
      } else if (v->empty()) {
        error = "--script needs a file name";
        ok = false;
      } else {
        options.scriptPath = *v;
      }
    } else if (name == "--dump-tree") {
      ok = flag(options.dumpTree);
    } else if (name == "--demo") {
      ok = flag(options.demo);
    } else if (name == "--zoom") {
      const auto v = value();
      const auto zoom = v ? parsePlainNumber(*v) : std::nullopt;
      if (!v) {
        ok = false;
      } else if (!zoom || *zoom <= 0 || *zoom > kMaxZoom) {
        error = "--zoom wants a number above 0 and at most 4, not \"" + *v + "\"";
        ok = false;
      } else {
        options.zoom = *zoom;
      }
    } else {
      // Quotes the argument as typed, with any "=value" part that was cut from `name`. `i` still
      // points at it, as value() was not called on this path.
      error = "unknown option \"" + args[i] + "\"";
      ok = false;
    }
    // Stops at the first failure and drops what earlier arguments set: "--headless --zoom 9"
    // returns with headless false.
    if (!ok) return ShellOptions{};
  }
  return options;
}

std::string ShellOptions::usage() {
  // Both strings carry the closing bracket and the line end of the "(waits up to " phrases they
  // complete below, so text placed after them starts a new line.
  const std::string wait = std::to_string(kScriptExpectSeconds) + " seconds)\n";
  // The cast gives "20"; std::to_string on the double would print "20.000000". A fraction of a
  // second would be dropped.
  const std::string stored = std::to_string(static_cast<int>(ScriptRunner::kStoredTimeout)) + " seconds)\n";
  return "Usage: filmframe [options]\n"
         "\n"
         "Runs filmframe in a window the size of a phone screen, or without a window.\n"
         "\n"
         "Options:\n"
         "  --screen WxH@S       the phone screen: width and height in points, S pixels per\n"
         "                       point (default 375x667@2; e.g. 414x736@3, 320x568@2)\n"
         "  --zoom Z             window pixels per point (default 1); the window shrinks to\n"
         "                       fit a smaller display\n"
         "  --headless           run without a window (no display needed)\n"
         "  --screenshot FILE    write the screen as a PNG once started; headless, then exit\n"
         "  --exit-after SECONDS quit by itself after running this long (at most a year)\n"
         "  --script FILE        play a driver script once started, then exit (non-zero at\n"
         "                       the first line that fails); see below\n"
         "  --dump-tree          print the visible view tree once started, then exit\n"
         "  --demo               show the widget demo instead of the app\n"
         "  --version            print the version and exit\n"
         "  --help               print this help and exit\n"
         "\n"
         "In the window: the mouse is a finger (left button), the wheel scrolls, Ctrl+wheel\n"
         "pinches, typing goes to the focused text field, Escape goes back, F12 saves a\n"
         "screenshot in the current folder.\n"
         "\n"
         "Script lines (blank lines and lines starting with # are skipped):\n"
         "  tap \"TEXT\" | tap #TAG | tap X,Y   touch a view showing TEXT, with TAG, or a point\n"
         "  tap X%,Y%                         a point as shares of the screen (any screen size)\n"
         "  tap today                         touch the text of today's date as the app writes\n"
         "                                    it (yyyy-MM-dd)\n"
         "  swipe left|right|up|down [X,Y]    a quick stroke across the middle of the screen, or\n"
         "                                    from the point\n"
         "  pinch out|in [X,Y]                two fingers spread (zoom in) or close, at the\n"
         "                                    middle or at the point\n"
         "  type \"TEXT\"                       type into the focused text field\n"
         "  key return|backspace              press that key of the keyboard\n"
         "  wait SECONDS                      let the app run\n"
         "  back                              what Escape does\n"
         "  expect \"TEXT\"                     TEXT shows on screen (waits up to " + wait +
         "  expect-screen CLASS               the screen on top is of that class (waits up to\n"
         "                                    " + wait +
         "  default KEY YES|NO|\"TEXT\"         set a user-defaults key\n"
         "  expect-count KEY N                the list under that defaults key has N items\n"
         "                                    (waits up to " + stored +
         "  server \"/PATH?QUERY\"              a GET to the API server, which must answer 2xx\n"
         "                                    (its /__control/ paths need --control)\n"
         "  screenshot FILE                   write the screen as a PNG\n"
         "  dump                              print the visible view tree\n"
         "  check                             once the pictures asked for have come, look\n"
         "                                    once and fail on anything off screen, covered,\n"
         "                                    clipped, missing, hidden, off centre, low in\n"
         "                                    contrast, drawn over other text, or words a\n"
         "                                    picture's edge cuts\n"
         "  check for SECONDS                 the same, then on every frame of that time\n"
         "  check allow KIND \"TEXT\" on SCREEN because WHY\n"
         "                                    take that finding as meant on that screen class\n";
}

// Gives 30 when kSanitizedBuild is true and 10 otherwise.
int ShellOptions::scriptExpectSeconds() { return kit::kSanitizedBuild ? kScriptExpectSeconds * 3 : kScriptExpectSeconds; }

}  // namespace shell
