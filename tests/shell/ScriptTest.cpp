/*
 * Feeds literal script text to the parser and checks the commands or the error that come back;
 * nothing is played. Single lines go through parseScriptLine with a line number chosen by the
 * test, and whole scripts go through parseScript, which counts the lines itself. A good line gives
 * a command whose fields depend on its kind, and a bad one gives no command and fills the error
 * string. The tables hold one script line per row, so new syntax is covered by adding a row.
 */
#include <gtest/gtest.h>

#include "kit/foundation/DateFormat.h"
#include "shell/Script.h"

namespace shell {
namespace {

using Kind = ScriptCommand::Kind;
using Direction = ScriptCommand::Direction;

// Runs one table over the command forms except `check allow`, which has a test of its own because
// it fills other fields. Spacing is free before the command and between its parts, and a quoted
// text keeps its inner spaces.
TEST(ScriptParse, ReadsEveryCommand) {
  // What a row expects. The defaults are what a command should hold when its line says nothing
  // about that field, so a short row such as `back` also checks that tag, point and seconds stay
  // at zero.
  struct Case {
    const char* line;
    Kind kind;
    std::string text;
    long long tag = 0;
    kit::Point point{};
    Direction direction = Direction::Left;
    double seconds = 0;
  };
  // The tag carries more than tap tags. A swipe has 1 when the line gives a starting point and 0
  // when it does not; a pinch has -1 without a point and 0 with one; expect-count keeps its count
  // there. Shares keep their written number, so `50%,80%` gives the point (50, 80), not (0.5,
  // 0.8). `tap today` becomes a plain text tap on the date in yyyy-MM-dd form, worked out while
  // parsing.
  const Case cases[] = {
      {"tap \"确定\"", Kind::TapText, "确定"},
      {"  tap   \"带 空格 的\"  ", Kind::TapText, "带 空格 的"},
      {R"(tap "say \"hi\" \\ bye")", Kind::TapText, R"(say "hi" \ bye)"},
      {"tap #1001", Kind::TapTag, "", 1001},
      {"tap #-3", Kind::TapTag, "", -3},
      {"tap 187,527", Kind::TapPoint, "", 0, {187, 527}},
      {"tap 10.5, 20", Kind::TapPoint, "", 0, {10.5, 20}},
      {"tap 50%,80%", Kind::TapPoint, "", 0, {50, 80}},
      {"tap today", Kind::TapText, kit::DateFormat::formatNow("yyyy-MM-dd")},
      {"swipe left", Kind::Swipe, "", 0, {}, Direction::Left},
      {"swipe right", Kind::Swipe, "", 0, {}, Direction::Right},
      {"swipe up", Kind::Swipe, "", 0, {}, Direction::Up},
      {"swipe down", Kind::Swipe, "", 0, {}, Direction::Down},
      {"swipe left 300,590", Kind::Swipe, "", 1, {300, 590}, Direction::Left},
      {"swipe up 50%,88%", Kind::Swipe, "", 1, {50, 88}, Direction::Up},
      {"type \"hello\"", Kind::Type, "hello"},
      {"wait 2", Kind::Wait, "", 0, {}, Direction::Left, 2},
      {"wait 0.25", Kind::Wait, "", 0, {}, Direction::Left, 0.25},
      {"back", Kind::Back, ""},
      {"expect \"无网络\"", Kind::Expect, "无网络"},
      {"expect-screen GuideViewController", Kind::ExpectScreen, "GuideViewController"},
      {"screenshot out.png", Kind::Screenshot, "out.png"},
      {"dump", Kind::Dump, ""},
      {"default isLogin YES", Kind::SetDefault, "isLogin"},
      {"default userid \"10001\"", Kind::SetDefault, "userid"},
      {"expect-count uploadError 2", Kind::ExpectCount, "uploadError", 2},
      {"server \"/__control/fault/clear\"", Kind::Server, "/__control/fault/clear"},
      {"check", Kind::Check, ""},
      {"check for 3", Kind::Check, "", 0, {}, Direction::Left, 3},
      {"check for 0.5", Kind::Check, "", 0, {}, Direction::Left, 0.5},
      {"key return", Kind::Key, "return"},
      {"key backspace", Kind::Key, "backspace"},
      {"pinch out", Kind::Pinch, "out", -1},
      {"pinch in 100,200", Kind::Pinch, "in", 0, {100, 200}},
      {"pinch out 50%,40%", Kind::Pinch, "out", 0, {50, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    // The 7 is arbitrary: the parser has to copy the number it is given into the command, as a
    // single line cannot know its place in a script.
    const auto command = parseScriptLine(c.line, 7, error);
    // Has to stop the test here, because the checks below read through the optional. The parser's
    // own message is printed to say why the line was refused.
    ASSERT_TRUE(command) << error;
    EXPECT_EQ(command->kind, c.kind);
    EXPECT_EQ(command->line, 7);
    EXPECT_EQ(command->text, c.text);
    EXPECT_EQ(command->tag, c.tag);
    EXPECT_EQ(command->point, c.point);
    // Direction is compared for swipes alone. In the other rows Left is just a filler needed to
    // reach the seconds field, so it promises nothing about the command.
    if (c.kind == Kind::Swipe) {
      EXPECT_EQ(command->direction, c.direction);
    }
    EXPECT_DOUBLE_EQ(command->seconds, c.seconds);
  }
}

// A refused line must give no command and a message that starts with the line number, names the
// fault and quotes the line. Script writers see this text, so changing its wording means changing
// this table.
TEST(ScriptParse, RejectsBadLinesNamingTheLineAndTheFault) {
  const std::pair<const char*, const char*> cases[] = {
      {"tapp \"x\"", "line 4: unknown command \"tapp\""},
      {"tap", "line 4: tap needs"},
      {"tap \"open", "line 4: the text has no closing quote"},
      {"tap \"a\" b", "line 4: unexpected text after the closing quote"},
      {"tap \"\"", "line 4: tap needs a text that is not empty"},
      {"tap #", "line 4: a tag is # and a whole number"},
      {"tap #12x", "line 4: a tag is # and a whole number"},
      {"tap 12", "line 4: a point is two numbers"},
      {"tap -1,5", "line 4: a point is two numbers"},
      {"tap 1,nan", "line 4: a point is two numbers"},
      {"tap 50%,80", "line 4: a point is two numbers, or two shares"},
      {"tap 120%,5%", "line 4: a point's shares go from 0% to 100%"},
      {"swipe sideways", "line 4: swipe goes left, right, up or down"},
      {"swipe", "line 4: swipe goes"},
      {"swipe left there", "line 4: swipe goes left, right, up or down, across the middle or from x,y"},
      {"type hello", "line 4: expected a text in double quotes"},
      {"expect", "line 4: expected a text in double quotes"},
      {"wait", "line 4: wait takes seconds"},
      {"wait -1", "line 4: wait takes seconds"},
      {"wait soon", "line 4: wait takes seconds"},
      {"wait 1e9", "line 4: wait takes seconds"},
      {"wait inf", "line 4: wait takes seconds"},
      {"back now", "line 4: back takes nothing after it"},
      {"dump all", "line 4: dump takes nothing after it"},
      {"expect-screen", "line 4: expect-screen needs one class name"},
      {"expect-screen A B", "line 4: expect-screen needs one class name"},
      {"screenshot", "line 4: screenshot needs one file name"},
      {"check now", "line 4: check takes nothing, or allow"},
      {"check for", "line 4: check takes nothing, or allow"},
      {"check for 0", "line 4: check for takes seconds above 0"},
      {"check for -2", "line 4: check for takes seconds above 0"},
      {"check for soon", "line 4: check for takes seconds above 0"},
      {"check for 600", "line 4: check for takes seconds above 0"},
      {"check allowance covered \"x\" on A because y", "line 4: check takes nothing, or allow"},
      {"check allow", "line 4: check takes nothing, or allow"},
      {"check allow squashed \"x\" on A because y", "line 4: check allow names one of"},
      {"check allow covered", "line 4: check allow needs the finding's"},
      {"check allow covered \"\" on A because y", "line 4: check allow needs a text that is not empty"},
      {"check allow covered \"x\" because y", "line 4: check allow needs the screen it is for"},
      {"check allow covered \"x\" on because y", "line 4: check allow needs the screen it is for"},
      {"check allow covered \"x\" at A because y", "line 4: check allow needs the screen it is for"},
      {"check allow covered \"x\"", "line 4: check allow needs the screen it is for"},
      {"check allow covered \"x\" on A", "line 4: check allow needs a reason"},
      {"check allow covered \"x\" on A because", "line 4: check allow needs a reason"},
      {"check allow covered \"x\" on A becausey", "line 4: check allow needs a reason"},
      {"check allow covered \"x", "line 4: the text has no closing quote"},
      {"key", "line 4: key takes return or backspace"},
      {"pinch", "line 4: pinch goes in or out"},
      {"pinch wide", "line 4: pinch goes in or out"},
      {"pinch out here", "line 4: pinch goes in or out"},
      {"key enter", "line 4: key takes return or backspace"},
  };
  for (const auto& [line, message] : cases) {
    SCOPED_TRACE(line);
    std::string error;
    EXPECT_FALSE(parseScriptLine(line, 4, error));
    // rfind with position 0 can match at the start only, so this is a prefix test. A message with
    // the right words but the wrong line number fails it.
    EXPECT_EQ(error.rfind(message, 0), 0u) << error;
    EXPECT_NE(error.find(line), std::string::npos) << "the message quotes the line: " << error;
  }
}

// Checks how the parts of `check allow` are split: the kind goes to value, the quoted text to
// text, the word after `on` to screen, and everything after `because` to reason. A kind may be two
// words, as in `off screen`, so it cannot be cut at the first space.
TEST(ScriptParse, CheckAllowNamesTheKindTheTextTheScreenAndWhy) {
  // The literals are escaped twice, once for C++ and once for the script. `\\n` below reaches the
  // parser as a backslash and an n, and must come out as a real line break in the text.
  const struct {
    const char* line;
    const char* kind;
    const char* text;
    const char* screen;
    const char* reason;
  } cases[] = {
      {"check allow covered \"取消\" on HomeScreen because the bar button means it", "covered", "取消", "HomeScreen",
       "the bar button means it"},
      {"check allow off screen \"#12\" on  MineViewController  because  a drawer", "off screen", "#12",
       "MineViewController", "a drawer"},
      {"check allow off-centre \"say \\\"hi\\\"\" on A because pending mend", "off-centre", "say \"hi\"", "A",
       "pending mend"},
      {"check allow low contrast \"重拍\" on MainFuctionViewController because the bar is white", "low contrast", "重拍",
       "MainFuctionViewController", "the bar is white"},
      {"check allow low contrast \"兑换商品成功\\n到我的订单中看看吧\" on A because a toast", "low contrast",
       "兑换商品成功\n到我的订单中看看吧", "A", "a toast"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    const auto command = parseScriptLine(c.line, 1, error);
    ASSERT_TRUE(command) << error;
    EXPECT_EQ(command->kind, Kind::CheckAllow);
    EXPECT_EQ(command->value, c.kind);
    EXPECT_EQ(command->text, c.text);
    EXPECT_EQ(command->screen, c.screen);
    EXPECT_EQ(command->reason, c.reason);
  }
}

// Skipped lines still count, so a command reports the line an editor would show. Comments may be
// indented, a line may end in CR LF, and the last line needs no line break.
TEST(ScriptParse, SkipsBlankAndCommentLinesAndCountsThem) {
  const auto parsed = parseScript("# a login walk-through\n\n  \ttap \"登录\"\r\n   # indented note\nwait 1\n\nback");
  ASSERT_TRUE(parsed.error.empty()) << parsed.error;
  // Guards the indexing below: with fewer commands, commands[2] would read past the end.
  ASSERT_EQ(parsed.commands.size(), 3u);
  EXPECT_EQ(parsed.commands[0].line, 3);
  EXPECT_EQ(parsed.commands[0].text, "登录");
  EXPECT_EQ(parsed.commands[1].line, 5);
  EXPECT_EQ(parsed.commands[2].line, 7);
  EXPECT_EQ(parsed.commands[2].kind, Kind::Back);
}

// Parsing is all or nothing. The two good lines before `fly away` are dropped as well, so a script
// with a typing mistake cannot run halfway and then stop.
TEST(ScriptParse, OneBadLineRejectsTheWholeScript) {
  const auto parsed = parseScript("tap \"a\"\nwait 1\nfly away\nback\n");
  EXPECT_TRUE(parsed.commands.empty());
  EXPECT_EQ(parsed.error.rfind("line 3: unknown command \"fly\"", 0), 0u) << parsed.error;
}

// No text at all is a valid script with no commands, so an empty command list alone does not mean
// failure; a caller has to look at the error.
TEST(ScriptParse, EmptyScriptIsFine) {
  const auto parsed = parseScript("");
  EXPECT_TRUE(parsed.error.empty());
  EXPECT_TRUE(parsed.commands.empty());
}

}  // namespace
}  // namespace shell
