/*
 * Turns script text into typed commands, or into one error for the first line that does not parse.
 * The text is cut into lines, and on each one that is neither blank nor a # comment the first word
 * picks a branch, which checks the arguments and fills the fields its kind uses. Small helpers
 * trim, read numbers and read quoted texts; they hand back an empty optional on bad input, and the
 * branch wraps the reason with the line number and the line itself. Swipe and pinch read their
 * point by passing a made-up tap line back through the line parser.
 */
#include "shell/Script.h"

#include "kit/foundation/DateFormat.h"
#include "kit/ui/ScreenFinding.h"

#include <charconv>
#include <cmath>

namespace shell {
namespace {

using Kind = ScriptCommand::Kind;

// A wait longer than an hour is surely a typo for something else.
constexpr double kLongestWait = 3600;
// A watch checks every frame; a minute of that is already more than any message lasts.
constexpr double kLongestWatch = 60;

// Returns a view into the caller's text, so that text must outlive it. Dropping \r as well lets a
// script with Windows line endings parse.
std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  // A blank text has to leave here: substr throws when its start is npos.
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// Accepts a number only when it is the whole text apart from blanks around it: "2.5" passes, while
// "2s", "" and "1 2" give nullopt.
std::optional<double> parseNumber(std::string_view s) {
  s = trim(s);
  if (s.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars stops quietly at the first character it cannot use, so `end` must reach the end of
  // the text. It also reads "inf" and "nan", which the range checks of the callers should not have
  // to handle.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A double-quoted text at the start of `s`; \" and \\ stand for themselves. `after` gets what
// follows the closing quote.
std::optional<std::string> parseQuotedPrefix(std::string_view s, std::string& error, std::string_view& after) {
  s = trim(s);
  if (s.size() < 2 || s.front() != '"') {
    error = "expected a text in double quotes";
    return std::nullopt;
  }
  std::string out;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    // A backslash before anything but a quote, a backslash or n is kept as an ordinary character,
    // so \t stays two characters.
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) {
      // Stepping over the escaped character keeps an escaped quote from being taken for the
      // closing one: "a\"b" gives a"b.
      out += s[++i];
    } else if (c == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      // A text of two lines, as a label that wraps by hand shows it.
      out += '\n';
      ++i;
    } else if (c == '"') {
      // Set only on success, and still a view into the text passed in.
      after = trim(s.substr(i + 1));
      return out;
    } else {
      out += c;
    }
  }
  error = "the text has no closing quote";
  return std::nullopt;
}

// A double-quoted text and nothing after it.
std::optional<std::string> parseQuoted(std::string_view s, std::string& error) {
  std::string_view after;
  auto text = parseQuotedPrefix(s, error, after);
  // `after` counts only when a text was read; otherwise `error` already holds the reason from the
  // prefix parser and goes out unchanged.
  if (text && !after.empty()) {
    error = "unexpected text after the closing quote";
    return std::nullopt;
  }
  return text;
}

}  // namespace

// Each branch returns a finished command or the result of fail(), so a half-filled command never
// leaves here. `error` is written only on failure.
std::optional<ScriptCommand> parseScriptLine(std::string_view rawLine, int lineNumber, std::string& error) {
  const std::string_view line = trim(rawLine);
  ScriptCommand command;
  command.line = lineNumber;
  command.source = std::string(line);
  const auto space = line.find_first_of(" \t");
  // Without a blank in the line `space` is npos, so the verb is the whole line and `rest` is
  // empty.
  const std::string_view verb = line.substr(0, space);
  const std::string_view rest = space == std::string_view::npos ? std::string_view{} : trim(line.substr(space));
  const auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNumber) + ": " + why + " in: " + std::string(line);
    return std::nullopt;
  };
  const auto noArguments = [&](Kind kind) -> std::optional<ScriptCommand> {
    if (!rest.empty()) return fail(std::string(verb) + " takes nothing after it");
    command.kind = kind;
    return command;
  };
  // Takes the bare reason from a helper, apart from `error`, so that fail() can wrap it with the
  // line number.
  std::string why;

  if (verb == "tap") {
    if (rest.empty()) return fail("tap needs a \"text\", a #tag, today or a point x,y");
    if (rest.front() == '"') {
      auto text = parseQuoted(rest, why);
      if (!text) return fail(why);
      // The runner compares a view's whole text with this one, so an empty text would match a
      // label that shows nothing.
      if (text->empty()) return fail("tap needs a text that is not empty");
      command.kind = Kind::TapText;
      command.text = std::move(*text);
      return command;
    }
    if (rest == "today") {
      // The day's date as the app writes it ("yyyy-MM-dd"), which a script cannot spell ahead.
      command.kind = Kind::TapText;
      // Worked out while parsing, so the date is that of the moment the script is read, not of the
      // tap.
      command.text = kit::DateFormat::formatNow("yyyy-MM-dd");
      return command;
    }
    if (rest.front() == '#') {
      const std::string_view digits = rest.substr(1);
      long long tag = 0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), tag);
      // "#12a" fails because the digits end early, and a number too large for long long fails
      // through `ec`. A minus sign is accepted, so #-5 is a tag.
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        return fail("a tag is # and a whole number");
      }
      command.kind = Kind::TapTag;
      command.tag = tag;
      return command;
    }
    const auto comma = rest.find(',');
    // Without a comma both halves stay empty, and the number check below turns the line down.
    std::string_view xs = comma == std::string_view::npos ? std::string_view{} : trim(rest.substr(0, comma));
    std::string_view ys = comma == std::string_view::npos ? std::string_view{} : trim(rest.substr(comma + 1));
    // "50%,80%": shares of the window, so one script taps the same place on every screen size.
    const bool share = !xs.empty() && xs.back() == '%';
    // Both halves must carry the % or neither: "50%,80" is refused rather than mixing a share with
    // a coordinate.
    if (share != (!ys.empty() && ys.back() == '%')) return fail("a point is two numbers, or two shares x%,y%");
    if (share) {
      xs.remove_suffix(1);
      ys.remove_suffix(1);
    }
    const auto x = parseNumber(xs);
    const auto y = parseNumber(ys);
    if (!x || !y || *x < 0 || *y < 0) return fail("a point is two numbers x,y of zero or more");
    if (share && (*x > 100 || *y > 100)) return fail("a point's shares go from 0% to 100%");
    command.kind = Kind::TapPoint;
    // Shares are stored as percent, since the window's size is not known here. The runner scales
    // them when the command runs: 50 on a window 400 wide becomes 200 from its left edge.
    command.point = {*x, *y};
    command.valueIsText = share;
    return command;
  }
  if (verb == "swipe") {
    // Across the middle of the screen, or from a point given as x,y or x%,y% (a strip of
    // thumbnails scrolls only under a finger on it).
    const auto gap = rest.find_first_of(" \t");
    const std::string_view way = rest.substr(0, gap);
    command.kind = Kind::Swipe;
    if (way == "left") {
      command.direction = ScriptCommand::Direction::Left;
    } else if (way == "right") {
      command.direction = ScriptCommand::Direction::Right;
    } else if (way == "up") {
      command.direction = ScriptCommand::Direction::Up;
    } else if (way == "down") {
      command.direction = ScriptCommand::Direction::Down;
    } else {
      return fail("swipe goes left, right, up or down, across the middle or from x,y");
    }
    if (gap != std::string_view::npos) {
      // The made-up line starts with tap, so this goes one level deep. "swipe left 50%,80%" is
      // read as "tap 50%,80%"; a quoted text, a #tag or today also parses as a tap, which is why
      // the kind is checked. The inner error is dropped for one that speaks of swiping.
      auto at = parseScriptLine("tap " + std::string(trim(rest.substr(gap))), lineNumber, why);
      if (!at || at->kind != Kind::TapPoint) return fail("swipe goes left, right, up or down, across the middle or from x,y");
      command.point = at->point;
      command.valueIsText = at->valueIsText;
      // The default 0 means the middle of the screen. Pinch marks its point the other way round: 0
      // with a point, -1 without.
      command.tag = 1;  // from the point
    }
    return command;
  }
  if (verb == "type" || verb == "expect") {
    auto text = parseQuoted(rest, why);
    if (!text) return fail(why);
    if (text->empty()) return fail(std::string(verb) + " needs a text that is not empty");
    command.kind = verb == "type" ? Kind::Type : Kind::Expect;
    command.text = std::move(*text);
    return command;
  }
  if (verb == "wait") {
    const auto seconds = parseNumber(rest);
    // A missing number ends here too, since parseNumber gives nullopt for an empty text.
    if (!seconds || *seconds < 0 || *seconds > kLongestWait) return fail("wait takes seconds from 0 to 3600");
    command.kind = Kind::Wait;
    command.seconds = *seconds;
    return command;
  }
  if (verb == "expect-screen" || verb == "screenshot") {
    // The argument is taken as it stands, without quotes or escapes, so a file name with a blank
    // in it is refused.
    if (rest.empty() || rest.find_first_of(" \t") != std::string_view::npos) {
      return fail(verb == "screenshot" ? "screenshot needs one file name" : "expect-screen needs one class name");
    }
    command.kind = verb == "screenshot" ? Kind::Screenshot : Kind::ExpectScreen;
    command.text = std::string(rest);
    return command;
  }
  if (verb == "default" || verb == "expect-count") {
    const auto gap = rest.find_first_of(" \t");
    const std::string_view key = rest.substr(0, gap);
    // The key ends at the first blank and the value is all that follows, so a quoted value may
    // hold blanks.
    const std::string_view value = gap == std::string_view::npos ? std::string_view{} : trim(rest.substr(gap));
    if (key.empty() || value.empty()) return fail(std::string(verb) + " needs a key and a value");
    command.text = std::string(key);
    if (verb == "expect-count") {
      long long count = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), count);
      if (ec != std::errc() || end != value.data() + value.size() || count < 0) {
        return fail("expect-count needs a whole number of zero or more");
      }
      command.kind = Kind::ExpectCount;
      command.tag = count;
      return command;
    }
    command.kind = Kind::SetDefault;
    // Only the bare words make a bool; "YES" in quotes goes on below and is stored as a text.
    if (value == "YES" || value == "NO") {
      command.value = std::string(value);
      return command;
    }
    auto text = parseQuoted(value, why);
    if (!text) return fail("default takes YES, NO or a \"text\"");
    command.value = std::move(*text);
    command.valueIsText = true;
    return command;
  }
  if (verb == "server") {
    auto path = parseQuoted(rest, why);
    if (!path) return fail(why);
    // The runner joins this straight onto the server's base address, so the slash has to come from
    // the script.
    if (path->empty() || path->front() != '/') return fail("server needs a path starting with /");
    command.kind = Kind::Server;
    command.text = std::move(*path);
    return command;
  }
  if (verb == "check") {
    if (rest.empty()) {
      // `seconds` stays 0, which the runner takes as a single look.
      command.kind = Kind::Check;
      return command;
    }
    constexpr std::string_view kFor = "for";
    // The blank after the word is required, so "check forever" is not read as a watch; it falls
    // through to the usage error below.
    if (rest.substr(0, kFor.size()) == kFor && rest.size() > kFor.size() &&
        (rest[kFor.size()] == ' ' || rest[kFor.size()] == '\t')) {
      const auto seconds = parseNumber(trim(rest.substr(kFor.size())));
      // Zero is refused because it would turn the watch into the single look of a plain check.
      if (!seconds || *seconds <= 0 || *seconds > kLongestWatch) return fail("check for takes seconds above 0, up to 60");
      command.kind = Kind::Check;
      command.seconds = *seconds;
      return command;
    }
    constexpr std::string_view kAllow = "allow";
    if (rest.substr(0, kAllow.size()) != kAllow || rest.size() == kAllow.size() ||
        (rest[kAllow.size()] != ' ' && rest[kAllow.size()] != '\t')) {
      return fail("check takes nothing, or allow <kind> \"text\" on <Screen> because <reason>, or for <seconds>");
    }
    const std::string_view allowed = trim(rest.substr(kAllow.size()));
    const auto quote = allowed.find('"');
    const std::string_view kind = trim(allowed.substr(0, quote));
    // The runner dereferences kindNamed() on this same word without testing it, so an unknown kind
    // must not get past here. With no quote in the line, `kind` is everything after allow.
    if (!kit::ScreenFinding::kindNamed(kind)) {
      return fail("check allow names one of: " + kit::ScreenFinding::kindNames());
    }
    if (quote == std::string_view::npos) return fail("check allow needs the finding's \"text\"");
    std::string_view after;
    auto text = parseQuotedPrefix(allowed.substr(quote), why, after);
    if (!text) return fail(why);
    if (text->empty()) return fail("check allow needs a text that is not empty");
    // "on <Screen>": the class of the screen on top, so the same text on a later screen is checked.
    const auto word = [](std::string_view& from) {
      const auto gap = from.find_first_of(" \t");
      const std::string_view first = from.substr(0, gap);
      from = gap == std::string_view::npos ? std::string_view{} : trim(from.substr(gap));
      return first;
    };
    std::string_view tail = after;
    const std::string_view on = word(tail);
    const std::string_view screen = on == "on" ? word(tail) : std::string_view{};
    // The second test catches a forgotten class name, where "on because ..." would take because as
    // the screen.
    if (screen.empty() || screen == "because") {
      return fail("check allow needs the screen it is for: ... on <ScreenClass> because <reason>");
    }
    after = tail;
    constexpr std::string_view kBecause = "because";
    const std::string_view reason =
        after.substr(0, kBecause.size()) == kBecause ? trim(after.substr(kBecause.size())) : std::string_view{};
    // "becauseof" would leave "of" as the reason, so the character after the word must be a blank.
    if (reason.empty() || (after.size() > kBecause.size() && after[kBecause.size()] != ' ' &&
                           after[kBecause.size()] != '\t')) {
      return fail("check allow needs a reason: ... because <why the screen means it>");
    }
    command.kind = Kind::CheckAllow;
    // Kind, text and screen together are what the runner matches a finding against; the reason
    // plays no part in that.
    command.value = std::string(kind);
    command.text = std::move(*text);
    command.reason = std::string(reason);
    command.screen = std::string(screen);
    return command;
  }
  if (verb == "pinch") {
    // "pinch out" spreads two fingers (zooms in), "pinch in" brings them together; at the middle
    // of the screen, or at a point given as x,y or x%,y%.
    const auto gap = rest.find_first_of(" \t");
    const std::string_view way = rest.substr(0, gap);
    if (way != "in" && way != "out") return fail("pinch goes in or out, at the middle or at x,y");
    command.kind = Kind::Pinch;
    command.text = std::string(way);
    command.tag = -1;  // no point given
    if (gap != std::string_view::npos) {
      // Read through a tap line as for swipe, so both take the same forms of point and the same
      // limits.
      auto at = parseScriptLine("tap " + std::string(trim(rest.substr(gap))), lineNumber, why);
      if (!at || at->kind != Kind::TapPoint) return fail("pinch goes in or out, at the middle or at x,y");
      command.point = at->point;
      command.valueIsText = at->valueIsText;
      command.tag = 0;
    }
    return command;
  }
  if (verb == "key") {
    if (rest != "return" && rest != "backspace") return fail("key takes return or backspace");
    command.kind = Kind::Key;
    command.text = std::string(rest);
    return command;
  }
  if (verb == "back") return noArguments(Kind::Back);
  if (verb == "dump") return noArguments(Kind::Dump);
  // An empty line given directly also ends here, with an empty verb; parseScript skips such lines
  // beforehand.
  return fail("unknown command \"" + std::string(verb) + "\"");
}

// Stops at the first bad line. A caller tells failure by a non-empty `error`, as a script of blank
// lines and comments gives no commands and no error.
ParsedScript parseScript(std::string_view script) {
  ParsedScript parsed;
  int number = 0;
  while (!script.empty()) {
    const auto end = script.find('\n');
    const std::string_view raw = script.substr(0, end);
    // The last line needs no newline, and a newline at the very end adds no further line.
    script = end == std::string_view::npos ? std::string_view{} : script.substr(end + 1);
    // Counted before the skip below, so the numbers agree with the lines of the script, blank ones
    // and comments included.
    ++number;
    const std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#') continue;
    std::string error;
    auto command = parseScriptLine(line, number, error);
    if (!command) {
      // Commands read before the bad line are dropped, so a caller cannot run part of a script.
      parsed.commands.clear();
      parsed.error = error;
      return parsed;
    }
    parsed.commands.push_back(std::move(*command));
  }
  return parsed;
}

}  // namespace shell
