#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/graphics/Geometry.h"

namespace shell {

// One line of a driver script. The language is deliberately small:
//
//   tap "确定"            the first visible view showing that text (a label's text, a button's title)
//   tap #1001            the first visible view with that tag
//   tap 187,527          a point on the screen
//   tap 50%,80%          a point as shares of the screen's width and height
//   swipe left|right|up|down [x,y]  across the middle, or from the point
//   type "hello"         into whatever has the keyboard
//   wait 2               seconds of the app running
//   back                 what Escape does
//   expect "无网络"       that text shows somewhere on screen (waits a little for it)
//   expect-screen Name   the class of the screen on top
//   screenshot out.png
//   dump                 prints the visible view tree
//   default isLogin YES  sets a user-defaults key: YES/NO a bool, a "text" a text
//   expect-count uploadError 1   the array under that defaults key has that many items (0: none)
//   server "/__control/fault?path=/x&action=close"   a GET to the API server, which must answer 2xx
//   check                what a person would find wrong on the screen (see kit::ScreenChecker),
//                        once the pictures it asked for have come
//   check for 3          the same on every frame drawn in the next 3 seconds
//   check allow covered "取消" because the bar button is meant to sit over it
//                        every later check takes that one finding as meant
//   key return|backspace the keyboard's key, to whatever has the keyboard
//   pinch out|in [x,y]   two fingers spread (zoom in) or close, at the middle or at the point
//
// Blank lines and lines starting with # are skipped.
struct ScriptCommand {
  enum class Kind {
    TapText, TapTag, TapPoint, Swipe, Type, Wait, Back, Expect, ExpectScreen, Screenshot, Dump,
    SetDefault, ExpectCount, Server, Check, CheckAllow, Key, Pinch
  };
  enum class Direction { Left, Right, Up, Down };

  Kind kind = Kind::Dump;
  int line = 0;        // 1-based, in the script
  std::string source;  // the line as written, trimmed
  std::string text;    // TapText, Type, Expect, ExpectScreen, Screenshot, CheckAllow, Key; the key or path of the others
  std::string value;   // SetDefault: "YES", "NO" or the text (see `valueIsText`); CheckAllow: the kind
  std::string reason;  // CheckAllow
  std::string screen;  // CheckAllow: the class of the screen the finding is allowed on
  bool valueIsText = false;  // SetDefault: the value is a text; TapPoint: the point is in percent
  long long tag = 0;  // TapTag; ExpectCount: the count
  kit::Point point;
  Direction direction = Direction::Left;
  double seconds = 0;  // Wait; Check: how long to watch (0: one look)
};

struct ParsedScript {
  std::vector<ScriptCommand> commands;
  // "line N: what is wrong" for the first line that does not parse; empty when all did.
  std::string error;
};

// Reads a whole script before anything runs, so a typo on line 20 does not leave the app half way
// through the first 19 lines.
ParsedScript parseScript(std::string_view script);

// One line on its own (`lineNumber` only goes into the error).
std::optional<ScriptCommand> parseScriptLine(std::string_view line, int lineNumber, std::string& error);

}  // namespace shell
