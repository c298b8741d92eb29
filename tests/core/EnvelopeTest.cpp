/*
 * Checks how server replies and transport failures become the errors the app shows. A reply that
 * is a dictionary becomes an envelope, and its code decides whether an error comes with it, worded
 * by the comment. A request that failed on the way has its error worded from the online flag and
 * the error code instead.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/ApiRetObj.h"
#include "core/WJBaseModel.h"
#include "kit/net/HttpError.h"

using kit::Value;

TEST(EnvelopeTest, TheCodeDecidesTheErrorAndTheCommentWordsIt) {
  // An empty errorDomain means that no error is expected. The code is turned into text and
  // compared with "0": 0, 0.0 and false all become "0" and pass, while "00" stays "00" and is an
  // error. A missing code and a null one are errors too, and stay apart as "(null)" and "<null>".
  const struct {
    const char* name;
    Value reply;
    const char* code;
    std::optional<std::string> errorDomain;
  } cases[] = {
      {"number 0", {{"code", 0}, {"comment", "ok"}}, "0", std::nullopt},
      {"text 0", {{"code", "0"}}, "0", std::nullopt},
      {"double 0", {{"code", 0.0}}, "0", std::nullopt},
      {"text 1", {{"code", "1"}, {"comment", "密码错误"}}, "1", "密码错误"},
      {"number 2", {{"code", 2}, {"comment", "无此电影"}}, "2", "无此电影"},
      {"text 00 is not 0", {{"code", "00"}, {"comment", "x"}}, "00", "x"},
      {"missing code", {{"comment", "维护中"}}, "(null)", "维护中"},
      {"null code", {{"code", nullptr}, {"comment", "c"}}, "<null>", "c"},
      {"false is 0", {{"code", false}}, "0", std::nullopt},
      {"array code", {{"code", Value::array({0})}, {"comment", "c"}}, "(array)", "c"},
      {"number comment", {{"code", "3"}, {"comment", 404}}, "3", "404"},
      {"missing comment", {{"code", "3"}}, "3", ApiRetObj::kFallbackMessage},
      {"empty comment", {{"code", "3"}, {"comment", ""}}, "3", ""},
      {"dictionary comment", {{"code", "3"}, {"comment", {{"a", 1}}}}, "3", ApiRetObj::kFallbackMessage},
  };
  for (const auto& c : cases) {
    std::optional<ApiError> error;
    const auto envelope = ApiRetObj::processResultDic(c.reply, &error);
    // Stops the case here, because the lines below read through the envelope.
    ASSERT_NE(envelope, nullptr) << c.name;
    EXPECT_EQ(envelope->code(), c.code) << c.name;
    // The whole reply stays reachable from the envelope, for an error as well as for a success.
    EXPECT_EQ(envelope->originObj(), c.reply) << c.name;
    EXPECT_EQ(error.has_value(), c.errorDomain.has_value()) << c.name;
    // Needs both, so that a mismatch already reported above does not lead to reading an empty
    // optional.
    if (error && c.errorDomain) {
      EXPECT_EQ(error->domain, *c.errorDomain) << c.name;
      // The server's code does not reach the error: a reply with "3" gives an error code of 0, and
      // the "3" is found only in the envelope.
      EXPECT_EQ(error->code, 0) << c.name;
      EXPECT_TRUE(error->userInfo.is_null()) << c.name;
    }
  }
}

TEST(EnvelopeTest, OnlyADictionaryMakesAnEnvelope) {
  // The array holds a dictionary with an error code, yet it is not unwrapped; only the outermost
  // type counts.
  for (const Value& reply : {Value(), Value::array({{{"code", "1"}}}), Value("text"), Value(0),
                             Value::binary({1, 2})}) {
    // Filled beforehand, so that clearing it or writing over it would show.
    std::optional<ApiError> error = ApiError{"earlier", 5, nullptr};
    EXPECT_EQ(ApiRetObj::processResultDic(reply, &error), nullptr) << reply.dump();
    EXPECT_EQ(error->domain, "earlier") << "the error place is left as it was";
  }
  // An empty dictionary is enough for an envelope, and a caller not interested in the error may
  // pass null for its place.
  EXPECT_NE(ApiRetObj::processResultDic(Value::object(), nullptr), nullptr);
}

TEST(EnvelopeTest, TransportErrorsAreWordedByTheMonitorFlagAndTheirCode) {
  // Offline wins over the code: all three offline rows get the same words. Online, only TimedOut
  // and CannotConnectToHost have words of their own, and the other codes keep the domain that
  // domainFor gives them.
  const struct {
    int code;
    bool online;
    std::string domain;
  } cases[] = {
      {kit::HttpError::TimedOut, true, "链接超时"},
      {kit::HttpError::CannotConnectToHost, true, "无服务"},
      {kit::HttpError::TimedOut, false, "无网络"},
      {kit::HttpError::CannotConnectToHost, false, "无网络"},
      {kit::HttpError::BadServerResponse, false, "无网络"},
      {kit::HttpError::NotConnectedToInternet, true, kit::HttpError::domainFor(kit::HttpError::NotConnectedToInternet)},
      {kit::HttpError::CannotFindHost, true, kit::HttpError::domainFor(kit::HttpError::CannotFindHost)},
      {kit::HttpError::NetworkConnectionLost, true, kit::HttpError::domainFor(kit::HttpError::NetworkConnectionLost)},
  };
  for (const auto& c : cases) {
    const kit::HttpError error = kit::HttpError::make(c.code, "detail", "http://127.0.0.1:1/x?password=1");
    const ApiError worded = WJBaseModel::wordedError(error, c.online);
    EXPECT_EQ(worded.domain, c.domain) << c.code << " online " << c.online;
    EXPECT_EQ(worded.code, c.code) << "the code is always kept";
    EXPECT_EQ(kit::stringForKey(worded.userInfo, "url"), error.url) << "and the user info";
  }
  // An HTTP status failure while online keeps its domain, and the status and body stay readable in
  // the user info.
  const auto status = kit::HttpError::badStatus(500, "oops", "http://x/y");
  const ApiError unchanged = WJBaseModel::wordedError(status, true);
  EXPECT_EQ(unchanged.domain, status.domain);
  EXPECT_EQ(kit::intForKey(unchanged.userInfo, "statusCode"), 500);
  EXPECT_EQ(kit::stringForKey(unchanged.userInfo, "responseBody"), "oops");
}
