/*
 * Runs log lines through the masking of passwords and access tokens and compares the whole result,
 * so both a leaked value and damage to the surrounding text fail. Most cases call maskSecrets
 * directly; the last goes through Log::line and a capture to show that logging applies the same
 * masking.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/foundation/Log.h"

namespace {

TEST(LogMask, EveryFormOfAPasswordIsMaskedAndNothingElse) {
  // The form decides where a value ends: a query value at & or a space, a quoted one at the first
  // unescaped quote or the end of the line, a bare one at ; or }. An escaped %26 does not end it.
  // Keys match in any case and with a prefix, as in newPassword, but not with a suffix.
  const struct {
    const char* line;
    const char* masked;
  } cases[] = {
      {"http://127.0.0.1:8960/user/login?mobile=138&password=hunter2",
       "http://127.0.0.1:8960/user/login?mobile=138&password=***"},
      {"/user/login?password=a%20b%26c&mobile=138 failed with error x",
       "/user/login?password=***&mobile=138 failed with error x"},
      {"GET /user/regist?newPassword=s3cret&Password=t", "GET /user/regist?newPassword=***&Password=***"},
      {R"({"mobile": "138", "password": "two words, \"quoted\"", "x": 1})",
       R"({"mobile": "138", "password": "***", "x": 1})"},
      {R"({"password":123456})", R"({"password":***})"},
      {"{\n    mobile = 138;\n    password = hunter2;\n}", "{\n    mobile = 138;\n    password = ***;\n}"},
      {R"({"password": "unterminated)", R"({"password": "***)"},
      // The stored login password and a social access token.
      {"userPSW = hunter2; userid = 10001;", "userPSW = ***; userid = 10001;"},
      {"/user/thirdLogin?access_token=tok-9&open_id=o1&type=2", "/user/thirdLogin?access_token=***&open_id=o1&type=2"},
      {R"({"access_token": "tok 9"})", R"({"access_token": "***"})"},
      // Nothing to hide: the word alone, an empty value, another key that starts with it.
      {"password reset asked", "password reset asked"},
      {"/user/login?password=&mobile=1", "/user/login?password=&mobile=1"},
      {"passwordHint=cat", "passwordHint=cat"},
      {"", ""},
      {"password", "password"},
      {"password=", "password="},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::Log::maskSecrets(c.line), c.masked) << c.line;
}

TEST(LogMask, ALongValueIsMaskedWhole) {
  const std::string value(200000, 'x');
  EXPECT_EQ(kit::Log::maskSecrets("\"password\": \"" + value + "\""), "\"password\": \"***\"");
  EXPECT_EQ(kit::Log::maskSecrets("password=" + value + "&a=1"), "password=***&a=1");
}

TEST(LogMask, CapturedLinesAreTheMaskedOnes) {
  kit::LogCapture log;
  kit::Log::line("/user/login?mobile=138&password=hunter2");
  // This shows the line was captured at all; without it the next check would also pass on an empty
  // log.
  EXPECT_TRUE(log.contains("password=***"));
  EXPECT_FALSE(log.contains("hunter2"));
}

}  // namespace
