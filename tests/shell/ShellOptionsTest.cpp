/*
 * Checks how the command line becomes ShellOptions and that the help text agrees with the script
 * language. Parsing reports trouble through an error string that stays empty on success, so the
 * tests look at that string as well as at the options. The help test joins three sources: sample
 * lines go through the script parser, their first words are looked up in the usage text, and the
 * waiting times printed there are compared with the constants in the code.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "shell/Script.h"
#include "shell/ScriptRunner.h"
#include "shell/ShellOptions.h"

namespace shell {
namespace {

// Takes the arguments by value so that a test can pass a braced list straight in.
ShellOptions parse(std::vector<std::string> args, std::string& error) { return ShellOptions::parse(args, error); }

TEST(ShellOptionsParse, ReadsTheOptionsItKnows) {
  std::string error;
  // Both ways of giving a value appear here: as the next argument, as with `--screen`, and after
  // an equals sign, as with `--exit-after`. Flags such as `--headless` stand alone and must not
  // swallow the argument behind them.
  const auto options = parse({"--headless", "--screen", "414x736@3", "--exit-after=2.5", "--zoom", "0.5",
                              "--script", "tour.ffscript", "--screenshot", "out.png", "--dump-tree"},
                             error);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(options.headless);
  // `414x736@3` reads as width, height and scale.
  EXPECT_EQ(options.screen, (ScreenSpec{414, 736, 3}));
  ASSERT_TRUE(options.exitAfter);
  EXPECT_EQ(*options.exitAfter, 2.5);
  EXPECT_EQ(options.zoom, 0.5);
  EXPECT_EQ(options.scriptPath, "tour.ffscript");
  EXPECT_EQ(options.screenshotPath, "out.png");
  EXPECT_TRUE(options.dumpTree);
}

// Covers a value that is absent, out of range, not a number or given to a flag that takes none,
// and an option that does not exist. A refusal must also leave the options at their defaults, not
// half filled in.
TEST(ShellOptionsParse, RefusesWhatItCannotUseWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--exit-after"}, "--exit-after needs a value"},
      {{"--exit-after", "-1"}, "--exit-after wants"},
      {{"--exit-after", "soon"}, "--exit-after wants"},
      // Longer than the host's clock can count: it would wrap round and quit at once.
      {{"--exit-after", "10000000000"}, "--exit-after wants"},
      {{"--exit-after", "99999999999999999999999999"}, "--exit-after wants"},
      {{"--screen", "375x0"}, "--screen wants"},
      {{"--zoom", "5"}, "--zoom wants"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--script", ""}, "--script needs a file name"},
      {{"--frobnicate"}, "unknown option"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::string error;
    const auto options = parse(c.args, error);
    // The expected words may stand anywhere in the message, so text around them can change freely.
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_FALSE(options.exitAfter) << "a refused command line gives the defaults";
  }
}

// The help is where a person learns the script language: every command the player runs has its
// line there, with its options, and the help promises the wait the host really gives `expect`.
TEST(ShellOptionsUsage, NamesEveryScriptCommandThePlayerRuns) {
  const std::string usage = ShellOptions::usage();
  // One sample for each kind of command. A new command needs a line here and a line in the help,
  // or the count after the loop fails.
  const std::vector<std::string> lines = {
      "tap \"确定\"", "tap #12", "tap 10,20", "swipe left", "type \"a\"", "wait 1", "back", "expect \"a\"",
      "expect-screen Home", "screenshot a.png", "dump", "default isLogin YES", "expect-count uploadError 0",
      "server \"/x\"", "check", "check allow covered \"取消\" on SearchViewController because it is meant", "key return", "pinch out"};
  std::set<ScriptCommand::Kind> kinds;
  for (const auto& line : lines) {
    SCOPED_TRACE(line);
    std::string error;
    const auto command = parseScriptLine(line, 1, error);
    ASSERT_TRUE(command) << error;
    kinds.insert(command->kind);
    // For a command without arguments find returns npos, and substr then gives the whole line, so
    // `back` is its own verb.
    const std::string verb = line.substr(0, line.find(' '));
    // Built afresh for each sample, since reading to the end leaves the stream exhausted and a
    // later verb would find nothing.
    std::istringstream help(usage);
    std::string helpLine;
    bool named = false;
    while (std::getline(help, helpLine)) named = named || helpLine.rfind("  " + verb + " ", 0) == 0;
    EXPECT_TRUE(named) << "no help line starts with \"" << verb << "\"";
  }
  // Relies on Pinch being the last enumerator and on the values running from 0 without gaps. The
  // 18 samples give 18 different kinds, so Pinch must be 17. A kind added after Pinch would go
  // unnoticed until this line names it.
  EXPECT_EQ(kinds.size(), static_cast<std::size_t>(ScriptCommand::Kind::Pinch) + 1)
      << "a script command without a line here (and in the help)";
  EXPECT_NE(usage.find("waits up to " + std::to_string(ShellOptions::kScriptExpectSeconds) + " seconds"),
            std::string::npos);
  // Words a command takes as they are, which a reader cannot guess from a placeholder.
  for (const char* spelled : {"tap today", "key return|backspace", "pinch out|in", "swipe left|right|up|down"}) {
    EXPECT_NE(usage.find(std::string("  ") + spelled), std::string::npos) << spelled;
  }
  // A command that waits says how long: a script writer otherwise adds a `wait` before it.
  const std::string countLine = "  expect-count ";
  const auto count = usage.find(countLine);
  ASSERT_NE(count, std::string::npos);
  // Cuts out the help for expect-count alone, up to the `server` entry, so a waiting time
  // mentioned under another command cannot satisfy the check. It depends on `server` following
  // expect-count in the help.
  const auto nextCommand = usage.find("\n  server ", count);
  EXPECT_NE(usage.substr(count, nextCommand - count)
                .find("waits up to " + std::to_string(static_cast<int>(ScriptRunner::kStoredTimeout)) + " seconds"),
            std::string::npos)
      << "expect-count waits for the list, and its help line does not say so";
  for (const char* option : {"--screen", "--zoom", "--headless", "--screenshot", "--exit-after", "--script",
                             "--dump-tree", "--demo", "--version", "--help"}) {
    EXPECT_NE(usage.find(std::string("  ") + option), std::string::npos) << option;
  }
}

// 365 days of 86400 seconds make 31536000, which is still accepted. Half a second more is refused,
// so the limit itself is part of the range.
TEST(ShellOptionsParse, TheLongestExitAfterIsAYear) {
  std::string error;
  const auto options = parse({"--exit-after", "31536000"}, error);
  EXPECT_EQ(error, "");
  ASSERT_TRUE(options.exitAfter);
  EXPECT_EQ(*options.exitAfter, 31536000);
  parse({"--exit-after", "31536000.5"}, error);
  EXPECT_NE(error, "");
}

}  // namespace
}  // namespace shell
