/*
 * Drives the shared user model's calls against a test server and checks both ends: the request the
 * server recorded and the completion the caller received. A test sets a reply or a fault for a
 * path, starts the call with an Outcome's completion, and waits for the Outcome before reading its
 * fields. Tests that need the completion held back, or need to see that it does not come, drive
 * the main run loop themselves. Login state and the offline flag live in the process-wide user
 * defaults, while the timeout and the reachability status belong to the shared network manager, so
 * these must be set before the call they are meant to affect.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "GatewayTestSupport.h"
#include "core/HttpRequest+WJNetwork.h"
#include "core/LSUserModel.h"
#include "core/StatusOverlayBridge.h"
#include "core/UserInfoUtil.h"
#include "core/WJNetworkManager.h"
#include "kit/foundation/Clock.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/net/ImageCache.h"
#include "kit/net/Reachability.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/SanitizedBuild.h"
#include "kit/foundation/UserDefaults.h"
#include "Harness.h"

using namespace gateway_testing;
using filmframe::server::Fault;
using kit::Value;

namespace {

// The generic call hands the parsed reply on without judging its "code", and its outcomes here
// carry no envelope.
class GenericCallTest : public GatewayTest {};

TEST_F(GenericCallTest, SendsTheParametersAndThePathAndHandsBackTheParsedReply) {
  server().setReply("/movie/getTLibrary", {{"code", "0"}, {"comment", ""}, {"allRecord", {{{"id", "7"}}}}});
  Outcome outcome;
  auto operation = userModel()->GetOrvelDataMethod("/movie/getTLibrary", {{"page", "2"}, {"path", "mine"}},
                                                   outcome.completion());
  ASSERT_NE(operation, nullptr);
  ASSERT_TRUE(outcome.wait());

  const auto request = server().waitForRequest("/movie/getTLibrary", 1s);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "GET");
  const std::map<std::string, std::string> expectedQuery{{"page", "2"}, {"path", server().baseUrl() + "/"}};
  // Comparing the whole map also catches a parameter added by mistake. "page" passes through as
  // "2", while the caller's "mine" gives way to the server's base URL with a slash.
  EXPECT_EQ(request->query, expectedQuery) << "the caller's own path is replaced";

  EXPECT_EQ(outcome.calls, 1);
  EXPECT_TRUE(outcome.onMainThread);
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(outcome.envelope, nullptr);
  // The completion receives the same operation that the call returned, so a caller can match a
  // reply to its request.
  EXPECT_EQ(outcome.operation, operation);
  EXPECT_EQ(outcome.reply["allRecord"][0]["id"], "7");
}

TEST_F(GenericCallTest, ARefusalStillArrivesAsAPlainReply) {
  server().setReply("/set/isSign", {{"code", "1"}, {"comment", "请先登录"}});
  Outcome outcome;
  userModel()->GetOrvelDataMethod("/set/isSign", nullptr, outcome.completion());
  ASSERT_TRUE(outcome.wait());
  EXPECT_FALSE(outcome.error) << "the generic call leaves \"code\" to the screen";
  EXPECT_EQ(outcome.envelope, nullptr);
  EXPECT_EQ(outcome.reply, Value({{"code", "1"}, {"comment", "请先登录"}}));
}

// The cleanup works on the raw body before it is parsed, so the characters vanish from inside
// texts as well: "a|b" reaches the screen as "ab", and a text broken over two lines is joined
// without a space.
TEST_F(GenericCallTest, RemovesLineBreaksBarsAndTabsBeforeParsing) {
  // Raw line breaks inside JSON texts would not parse; the server sends them anyway.
  const struct {
    const char* name;
    // The third body is split into several literals because a hex escape takes in every hex digit
    // that follows it. Without the breaks, the letters b, c and d would be read as part of the
    // escapes before them.
    std::string body;
    Value expected;
  } cases[] = {
      {"CRLF inside a text and between members", "{\"code\":\"0\",\r\n\"comment\":\"第一行\r\n第二行\"}",
       {{"code", "0"}, {"comment", "第一行第二行"}}},
      {"bars and tabs inside texts", "{\"url\":\"a|b\",\t\"name\":\"x\ty\"}", {{"url", "ab"}, {"name", "xy"}}},
      {"unicode line and paragraph separators", "{\"t\":\"a\xe2\x80\xa8" "b\xe2\x80\xa9" "c\xc2\x85" "d\"}",
       {{"t", "abcd"}}},
  };
  for (const auto& c : cases) {
    // The fault carries its body as raw text. A Value given to setReply could not express an
    // unescaped line break inside a JSON text.
    server().setFault("/main/bigPic", Fault{.action = Fault::Action::NotJson, .times = 1, .body = c.body});
    Outcome outcome;
    userModel()->GetOrvelDataMethod("/main/bigPic", nullptr, outcome.completion());
    ASSERT_TRUE(outcome.wait()) << c.name;
    EXPECT_FALSE(outcome.error) << c.name;
    EXPECT_EQ(outcome.reply, c.expected) << c.name;
  }
}

// A body that is no JSON object or array reaches the screen as no reply at all.
TEST_F(GenericCallTest, ABodyThatIsNotJsonGivesNoReplyAndNoError) {
  // Four of these five are valid JSON, yet a scalar at the top level counts as no reply, just as a
  // web page does: 123 arrives as null, without an error.
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"a web page", ""},  // the fault's own default body
      {"number", "123"},
      {"text", "\"abc\""},
      {"bool", "true"},
      {"null", "null"},
  };
  for (const auto& c : cases) {
    server().setFault("/main/twoPic", Fault{.action = Fault::Action::NotJson, .times = 1, .body = c.body});
    Outcome outcome;
    // The capture has to exist before the call starts, or the line checked below could be missed.
    kit::LogCapture log;
    userModel()->GetOrvelDataMethod("/main/twoPic", nullptr, outcome.completion());
    ASSERT_TRUE(outcome.wait()) << c.name;
    EXPECT_FALSE(outcome.error) << c.name;
    EXPECT_EQ(outcome.envelope, nullptr) << c.name;
    EXPECT_TRUE(outcome.reply.is_null()) << c.name << ": " << kit::describe(outcome.reply);
    // With neither an error nor a reply for the caller, the log line naming the path is the trace
    // that tells this case from a request that went well.
    EXPECT_TRUE(log.contains("/main/twoPic")) << c.name;
  }
}

TEST_F(GenericCallTest, OfflineShowsNoNetworkOneSecondLaterAndSendsNothing) {
  auto clock = std::make_shared<kit::ManualClock>();
  // The manual clock is installed before the call so that the delayed message is timed by it. The
  // delay can then be checked to the millisecond: nothing new at 999 ms, the text at 1000 ms.
  kit::Clock::setCurrent(clock);
  std::vector<std::string> overlay;
  StatusOverlayBridge::install({.dismiss = [&] { overlay.push_back("dismiss"); },
                                .showError = [&](const std::string& text) { overlay.push_back(text); }});
  // This stored flag, not the reachability monitor, is what makes the generic call give up before
  // it creates a request.
  kit::UserDefaults::standard().setBool("networkStatus", false);

  Outcome outcome;
  // Offline, the call returns null instead of an operation, so callers must not use the result
  // unchecked. The overlay is dismissed at once, and only the error text waits for the clock.
  EXPECT_EQ(userModel()->GetOrvelDataMethod("/movie/getTLibrary", {{"page", "1"}}, outcome.completion()), nullptr);
  EXPECT_EQ(overlay, std::vector<std::string>{"dismiss"});
  kit::RunLoop::main().advance(999ms);
  EXPECT_EQ(overlay, std::vector<std::string>{"dismiss"});
  kit::RunLoop::main().advance(1ms);
  EXPECT_EQ(overlay, (std::vector<std::string>{"dismiss", "无网络"}));

  // A request sent now is the only one the server ever sees.
  kit::UserDefaults::standard().setBool("networkStatus", true);
  Outcome online;
  userModel()->GetOrvelDataMethod("/main/startPage", nullptr, online.completion());
  ASSERT_TRUE(online.wait());
  // Asked without a path, the server lists its requests for all paths. A count of one shows that
  // the offline call was neither sent at the time nor kept back and sent once the flag was true
  // again.
  const auto requests = server().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/main/startPage");
  // The offline call leaves its completion uncalled even now. The null result is the caller's only
  // direct sign that no reply will follow.
  EXPECT_EQ(outcome.calls, 0);
}

// Transport failures and the words the user reads for them.
class TransportFailureTest : public GatewayTest {};

TEST_F(TransportFailureTest, ATimeOutReadsLinkTimedOut) {
  auto client = WJNetworkManager::sharedManager()->defaultAFRequestManager();
  // The client is shared by the whole process, so its timeout is noted here and put back below.
  const auto previous = client->timeout();
  client->setTimeout(200ms);
  // The reply is held for 3 s against a timeout of 200 ms, so the client gives up long before the
  // server answers.
  server().setFault("/main/layer", Fault{.delay = 3s, .times = 1});
  Outcome outcome;
  userModel()->GetOrvelDataMethod("/main/layer", nullptr, outcome.completion());
  const bool arrived = outcome.wait();
  // The timeout is restored before the first ASSERT, because a failing ASSERT leaves the test body
  // at once and later tests would inherit the 200 ms.
  client->setTimeout(previous);
  ASSERT_TRUE(arrived);
  ASSERT_TRUE(outcome.error);
  // The domain carries the words shown to the user, while the code stays the number the client
  // reported. Code that has to tell failures apart should look at the code.
  EXPECT_EQ(outcome.error->domain, "链接超时");
  EXPECT_EQ(outcome.error->code, -1001);
  EXPECT_EQ(outcome.envelope, nullptr);
  EXPECT_TRUE(outcome.reply.is_null());
  EXPECT_TRUE(outcome.onMainThread);
}

TEST_F(TransportFailureTest, ARefusedConnectionReadsNoService) {
  // The last argument lets setenv replace a value that is already set. It has to happen before the
  // call, which then builds its URL from the refusing address.
  setenv(WJNetworkManager::kApiBaseEnvironmentVariable, testsupport::refusingBaseUrl().c_str(), 1);
  Outcome outcome;
  userModel()->GetOrvelDataMethod("/main/layer", nullptr, outcome.completion());
  ASSERT_TRUE(outcome.wait());
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->domain, "无服务");
  EXPECT_EQ(outcome.error->code, -1004);
  EXPECT_TRUE(outcome.error->userInfo.contains("url")) << "the user info is kept";
}

// The monitor's status outranks the real cause: the refused connection that reads "无服务" in the
// test above reads "无网络" here. Unlike the stored "networkStatus" flag, it does not keep the call
// from being made, so the completion still runs.
TEST_F(TransportFailureTest, WhileTheMonitorSaysOfflineEveryFailureReadsNoNetwork) {
  WJNetworkManager::sharedManager()->reachabilityStatusChanged(kit::Reachability::Status::NotReachable);
  setenv(WJNetworkManager::kApiBaseEnvironmentVariable, testsupport::refusingBaseUrl().c_str(), 1);
  Outcome outcome;
  userModel()->GetOrvelDataMethod("/main/layer", nullptr, outcome.completion());
  ASSERT_TRUE(outcome.wait());
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->domain, "无网络");
  EXPECT_EQ(outcome.error->code, -1004) << "the code stays the client's";
}

TEST_F(TransportFailureTest, AStatusOutsideTwoHundredsArrivesUnchanged) {
  server().setFault("/found/banner", Fault{.status = 503});
  Outcome outcome;
  userModel()->GetOrvelDataMethod("/found/banner", nullptr, outcome.completion());
  ASSERT_TRUE(outcome.wait());
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, kit::HttpError::BadServerResponse);
  // Comparing with the client's own error for a 503, rather than with a literal, shows that the
  // wording was passed through and not replaced by one of the app's texts.
  EXPECT_EQ(outcome.error->domain, kit::HttpError::badStatus(503, "").domain);
  // BadServerResponse also stands for other statuses, such as the 502 of the failed login below,
  // so the exact status has to be read from the user info.
  EXPECT_EQ(kit::intForKey(outcome.error->userInfo, "statusCode"), 503);
}

TEST_F(TransportFailureTest, ADroppedConnectionArrivesUnchanged) {
  server().setFault("/found/banner", Fault{.action = Fault::Action::Close});
  Outcome outcome;
  userModel()->GetOrvelDataMethod("/found/banner", nullptr, outcome.completion());
  ASSERT_TRUE(outcome.wait());
  ASSERT_TRUE(outcome.error);
  // The test does not fix which code a dropped connection yields. Whichever it is, the domain must
  // be the client's own text for that code, not the app's wording for a time-out or a refused
  // connection.
  EXPECT_EQ(outcome.error->domain, kit::HttpError::domainFor(outcome.error->code));
  EXPECT_NE(outcome.error->domain, "链接超时");
  EXPECT_NE(outcome.error->domain, "无服务");
}

// No reply is buffered without bound: API replies stop at a few MB, pictures at a cap of their
// own, and the request fails as too large, worded like any other transport failure.
TEST_F(TransportFailureTest, AReplyThatNeverEndsIsCutOffAtItsCap) {
  using kit::HttpError;
  // Three ways into the network are covered at once: the generic call, the second call and the
  // image cache. Each has to stop by itself, since the server never ends the reply.
  server().setFault("/main/layer", Fault{.action = Fault::Action::Endless});
  server().setFault("/movie/getTLibraryTemplate", Fault{.action = Fault::Action::Endless});
  server().setFault("/img/endless.jpg", Fault{.action = Fault::Action::Endless});

  Outcome generic, second;
  userModel()->GetOrvelDataMethod("/main/layer", nullptr, generic.completion());
  userModel()->GetOrvelDataMethod2("/movie/getTLibraryTemplate", nullptr, second.completion());
  std::optional<kit::ImageLoadResult> picture;
  kit::ImageCache cache(kit::Paths::caches() / "EndlessTest");
  cache.load(server().baseUrl() + "/img/endless.jpg", [&](const kit::ImageLoadResult& r) { picture = r; });
  ASSERT_TRUE(generic.wait(60s));
  ASSERT_TRUE(second.wait(60s));
  // A picture load has no Outcome to wait for, so the main loop is run by hand until the callback
  // has filled the optional.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return picture.has_value(); }, 60s));

  for (const Outcome* outcome : {&generic, &second}) {
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code, HttpError::DataLengthExceedsMaximum);
    EXPECT_EQ(outcome->error->domain, HttpError::domainFor(HttpError::DataLengthExceedsMaximum));
    // A reply cut off at the cap is not parsed as far as it got; the caller receives null together
    // with the error.
    EXPECT_TRUE(outcome->reply.is_null());
  }
  EXPECT_TRUE(generic.operation->responseBody().empty()) << "nothing of it is kept";
  ASSERT_TRUE(picture->error);
  EXPECT_EQ(picture->error->code, HttpError::DataLengthExceedsMaximum);
  EXPECT_FALSE(picture->image);

  // While offline the same failure is worded as such.
  WJNetworkManager::sharedManager()->reachabilityStatusChanged(kit::Reachability::Status::NotReachable);
  // The status is switched only after the first three results are in, because it would have
  // reworded their errors too.
  server().setFault("/user/sendYzm", Fault{.action = Fault::Action::Endless});
  Outcome offline;
  userModel()->userCheckCodeParams({{"mobile", "13800000000"}}, offline.completion());
  ASSERT_TRUE(offline.wait(60s));
  ASSERT_TRUE(offline.error);
  EXPECT_EQ(offline.error->domain, "无网络");
  // Only the wording changes while offline; the code still says that the reply was too large.
  EXPECT_EQ(offline.error->code, HttpError::DataLengthExceedsMaximum);
}

// Reads the process's resident memory from Linux's /proc. The label "VmRSS:" is six characters
// long, so substr(6) starts right after it, and stol skips the blanks and stops at the unit:
// "VmRSS:   5120 kB" gives 5120. Without such a line, or without the file, the result is -1.
long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Each refused reply grew to its cap of a few MB; none of it may stay with the app. (The first one
// opens the connection and lets the allocator move its threshold for large blocks, after which
// such blocks would come from, and stay in, its arenas.)
TEST_F(TransportFailureTest, RefusedEndlessRepliesLeaveTheAppsMemoryWhereItWas) {
  if (kit::kSanitizedBuild)
    GTEST_SKIP() << "the sanitizer's allocator holds freed blocks in its quarantine, so resident memory "
                    "says nothing about what the app gave back";
  server().setFault("/main/layer", Fault{.action = Fault::Action::Endless});
  // One full round: request, refusal, settling. The Outcome, which holds the operation, is local,
  // so it is gone before memory is measured. A failing ASSERT in here leaves only the lambda, not
  // the test.
  auto refuse = [&] {
    Outcome outcome;
    userModel()->GetOrvelDataMethod("/main/layer", nullptr, outcome.completion());
    ASSERT_TRUE(outcome.wait(60s));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, kit::HttpError::DataLengthExceedsMaximum);
    settle();
  };
  refuse();
  // The baseline is taken after one refusal, so the one-time costs named above count as resting
  // memory and not as growth.
  const long resting = residentKilobytes();
  for (int i = 0; i < 5; ++i) refuse();
  // The allowance covers all five rounds together: 3072 KB is about 614 KB a round, well below a
  // single reply of a few MB. Keeping even a part of each reply would therefore show.
  EXPECT_LT(residentKilobytes() - resting, 3 * 1024) << "kilobytes kept after five refused endless replies";
}

// A screen that goes away detaches its callback; whatever happens afterwards reaches nobody.
class DetachedCallbackTest : public GatewayTest {};

TEST_F(DetachedCallbackTest, DetachedBeforeTheReplyArrives) {
  // The delay makes sure that the callback is detached before there is a reply to hand over.
  server().setFault("/main/layer", Fault{.delay = 200ms, .times = 1});
  Outcome outcome;
  auto operation = userModel()->GetOrvelDataMethod("/main/layer", nullptr, outcome.completion());
  // The callback is stored with the operation, and setting it to null detaches it. The request
  // itself goes on.
  WJNetwork::setUICallback(*operation, nullptr);
  EXPECT_FALSE(WJNetwork::getUICallback(*operation));
  // The Outcome will never complete here, so the test waits for the operation instead. A finished
  // operation does not prove that the main loop has nothing left to run, hence the settling before
  // the calls are counted.
  kit::RunLoop::main().runUntil([&] { return operation->isFinished(); }, 5s);
  settle();
  EXPECT_EQ(outcome.calls, 0);
}

// The callback is taken when the processed reply is handed over: detaching it afterwards is too
// late, and the screen still hears the reply (once).
TEST_F(DetachedCallbackTest, DetachedAfterTheHandOverStillHearsTheReply) {
  Outcome outcome;
  auto operation = userModel()->GetOrvelDataMethod("/main/startPage", nullptr, outcome.completion());
  // Without running the main loop: wait until the processed reply is queued for it.
  for (int i = 0; i < 500 && kit::RunLoop::main().pendingTasks() == 0; ++i) std::this_thread::sleep_for(10ms);
  // The loop above sleeps and leaves the main loop alone, so the task stays queued. It gives up
  // after 500 sleeps of 10 ms, five seconds, and this check then stops the test instead of letting
  // it go on without a queued reply.
  ASSERT_GT(kit::RunLoop::main().pendingTasks(), 0u);
  WJNetwork::setUICallback(*operation, nullptr);
  // The queued task already holds the callback, so clearing it on the operation no longer has an
  // effect. A screen that may be gone by then has to allow for one late call.
  kit::RunLoop::main().drain();
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.error);
  EXPECT_TRUE(outcome.reply.is_object());
}

// A failure has to respect the detaching just as a reply does; the 500 is delayed so that it comes
// after the callback was removed.
TEST_F(DetachedCallbackTest, ATransportFailureAfterDetachingReachesNobody) {
  server().setFault("/main/layer", Fault{.delay = 100ms, .status = 500, .times = 1});
  Outcome outcome;
  auto operation = userModel()->GetOrvelDataMethod("/main/layer", nullptr, outcome.completion());
  WJNetwork::setUICallback(*operation, nullptr);
  kit::RunLoop::main().runUntil([&] { return operation->isFinished(); }, 5s);
  settle();
  EXPECT_EQ(outcome.calls, 0);
}

TEST_F(DetachedCallbackTest, ACancelledRequestCallsNobody) {
  server().setFault("/main/layer", Fault{.delay = 300ms, .times = 1});
  Outcome outcome;
  auto operation = userModel()->GetOrvelDataMethod("/main/layer", nullptr, outcome.completion());
  // Detaching comes before cancelling, so an error reported because of the cancel would find no
  // callback either.
  WJNetwork::setUICallback(*operation, nullptr);
  operation->cancel();
  // Longer than the reply would have taken.
  kit::RunLoop::main().runUntil([] { return false; }, 500ms);
  settle();
  EXPECT_EQ(outcome.calls, 0);
}

// The second generic call: the template list, through the JSON request manager.
class SecondCallTest : public GatewayTest {};

TEST_F(SecondCallTest, ReadsTheEnvelopeAndIgnoresTheOfflineFlag) {
  // The same flag that stops the generic call with a null result has no effect here: the request
  // goes out and an operation is returned.
  kit::UserDefaults::standard().setBool("networkStatus", false);
  server().setReply("/movie/getTLibraryTemplate", {{"code", "2"}, {"comment", "模板不存在"}});
  Outcome outcome;
  auto operation = userModel()->GetOrvelDataMethod2("/movie/getTLibraryTemplate", {{"movieid", "3"}},
                                                    outcome.completion());
  ASSERT_NE(operation, nullptr);
  ASSERT_TRUE(outcome.wait());
  const auto request = server().waitForRequest("/movie/getTLibraryTemplate", 1s);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->query.at("movieid"), "3");
  EXPECT_EQ(request->query.at("path"), server().baseUrl() + "/");
  EXPECT_EQ(request->header("Content-Type"), std::nullopt) << "a GET has no body, so the JSON encoder adds nothing";

  ASSERT_TRUE(outcome.error);
  // A refusal by the server becomes an error whose domain is the server's own comment and whose
  // code is 0. Transport failures carry a code other than 0, which is how a caller can tell the
  // two apart.
  EXPECT_EQ(outcome.error->domain, "模板不存在");
  EXPECT_EQ(outcome.error->code, 0);
  ASSERT_NE(outcome.envelope, nullptr);
  EXPECT_EQ(outcome.envelope->code(), "2");
  // The error does not replace the reply: the envelope and the parsed dictionary arrive beside it.
  EXPECT_EQ(outcome.reply["comment"], "模板不存在");
}

// An array has no "code" to judge, so it passes as a success without an envelope. A body that does
// not parse is an error here, whereas the generic call reports it as a null reply and no error.
TEST_F(SecondCallTest, AnArrayReplyHasNoEnvelopeAndABodyThatIsNotJsonIsATransportFailure) {
  server().setReply("/movie/getTLibraryTemplate", Value::array({1, 2}));
  Outcome array;
  userModel()->GetOrvelDataMethod2("/movie/getTLibraryTemplate", nullptr, array.completion());
  ASSERT_TRUE(array.wait());
  EXPECT_FALSE(array.error);
  EXPECT_EQ(array.envelope, nullptr);
  EXPECT_EQ(array.reply, Value::array({1, 2}));

  // The array reply is still set for this path; the fault takes precedence over it.
  server().setFault("/movie/getTLibraryTemplate", Fault{.action = Fault::Action::NotJson});
  Outcome broken;
  userModel()->GetOrvelDataMethod2("/movie/getTLibraryTemplate", nullptr, broken.completion());
  ASSERT_TRUE(broken.wait());
  ASSERT_TRUE(broken.error);
  EXPECT_NE(broken.error->code, 0);
  EXPECT_EQ(broken.envelope, nullptr);
}

// Login, SMS code, registration and password reset.
class AccountCallTest : public GatewayTest {};

TEST_F(AccountCallTest, ALoginStoresThePasswordTheIdTheNumberAndTheProfile) {
  auto& defaults = kit::UserDefaults::standard();
  // Points are stored before the login so that the end of the test can show they survive it: the
  // login reply is merged into the stored profile and does not clear it first.
  defaults.setString("integral", "999");
  Outcome outcome;
  auto operation = userModel()->userLoginWithParams({{"mobile", "13800138000"}, {"password", "123456"}},
                                                    outcome.userCompletion());
  ASSERT_TRUE(outcome.wait());
  const auto request = server().waitForRequest("/user/login", 1s);
  ASSERT_TRUE(request);
  const std::map<std::string, std::string> expectedQuery{{"mobile", "13800138000"}, {"password", "123456"}};
  EXPECT_EQ(request->query, expectedQuery) << "no path, nothing added";

  EXPECT_FALSE(outcome.error);
  ASSERT_NE(outcome.envelope, nullptr);
  EXPECT_EQ(outcome.envelope->code(), "0");
  EXPECT_EQ(outcome.user, userModel());
  EXPECT_EQ(outcome.operation, operation);

  EXPECT_EQ(defaults.stringForKey("userPSW"), "123456");
  EXPECT_EQ(defaults.stringForKey("userid"), "10001");
  EXPECT_EQ(defaults.stringForKey("userMobile"), "13800138000");
  EXPECT_TRUE(defaults.boolForKey("isLogin"));
  // The profile is read back from storage rather than from the reply, so this checks what the
  // login saved.
  const UserInfoModel profile = UserInfoUtil::getUserInfo();
  EXPECT_EQ(profile.userId(), "10001");
  EXPECT_EQ(profile.nickName(), "光影旅人");
  EXPECT_EQ(profile.birthday(), "1990-05-20");
  EXPECT_EQ(profile.createtime(), "2015-03-12 09:30:00");
  EXPECT_EQ(profile.isBindWeiXin(), "1");
  EXPECT_EQ(profile.isBindQQ(), "0");
  EXPECT_EQ(profile.mobile(), "13800138000");
  EXPECT_EQ(profile.sex(), "0");
  EXPECT_EQ(profile.integral(), "999") << "the login leaves the points as stored";
  // The profile keeps its name under "nickname". The user model's userNickName() reads a different
  // key, "userNickName".
  EXPECT_EQ(defaults.stringForKey("nickname"), "光影旅人");
  EXPECT_EQ(defaults.stringForKey("createTime"), "2015-03-12 09:30:00");

  // The shared model may have existed before this login, so filling the user defaults is not
  // enough; its own fields must change too.
  EXPECT_EQ(userModel()->userId(), "10001");
  EXPECT_EQ(userModel()->userMobile(), "13800138000");
  EXPECT_EQ(userModel()->userPsw(), "123456");
  EXPECT_TRUE(userModel()->hasLogin());
}

TEST_F(AccountCallTest, ARefusedLoginStoresNothing) {
  Outcome outcome;
  userModel()->userLoginWithParams({{"mobile", "13800138000"}, {"password", "wrong"}}, outcome.userCompletion());
  ASSERT_TRUE(outcome.wait());
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->domain, "密码错误");
  EXPECT_EQ(outcome.error->code, 0);
  ASSERT_NE(outcome.envelope, nullptr);
  EXPECT_EQ(outcome.envelope->code(), "1");
  EXPECT_EQ(outcome.user, userModel());
  // Counting all entries, rather than looking for certain keys, also catches a value stored under
  // an unexpected name.
  EXPECT_TRUE(kit::UserDefaults::standard().dictionaryRepresentation().size() == 1u)
      << kit::UserDefaults::standard().dictionaryRepresentation().dump() << ": only networkStatus";
}

TEST_F(AccountCallTest, ALoginReplyThatIsNoUsableDictionaryIsAnErrorAndStoresNothing) {
  // Apart from the first two, each reply claims success, with "code" as text or as a number, and
  // it is the id that makes it unusable. Missing, empty, zero, negative, fractional, boolean and
  // container ids are all turned down, while the text "10001" is accepted in the login test above.
  const struct {
    const char* name;
    Fault fault;
    // When this is empty, the case uses its fault instead of a reply.
    std::optional<Value> reply;
  } cases[] = {
      {"not JSON", Fault{.action = Fault::Action::NotJson}, std::nullopt},
      {"an array", Fault{}, Value::array({{{"id", "1"}}})},
      {"success without an id", Fault{}, Value{{"code", "0"}, {"comment", "ok"}}},
      {"success with an empty id", Fault{}, Value{{"code", 0}, {"id", ""}}},
      {"an id that is an empty array", Fault{}, Value{{"code", "0"}, {"id", Value::array()}}},
      {"an id that is an object", Fault{}, Value{{"code", "0"}, {"id", Value::object()}}},
      {"an id that is true", Fault{}, Value{{"code", "0"}, {"id", true}}},
      {"an id of zero", Fault{}, Value{{"code", "0"}, {"id", 0}}},
      {"a negative id", Fault{}, Value{{"code", "0"}, {"id", -7}}},
      {"a fractional id", Fault{}, Value{{"code", "0"}, {"id", 1.5}}},
  };
  for (const auto& c : cases) {
    // Faults and replies both outlast a case, so each round clears them. Otherwise the first
    // case's fault would answer for all the others.
    server().clearFaults();
    server().clearReplies();
    if (c.reply)
      server().setReply("/user/login", *c.reply);
    else
      server().setFault("/user/login", c.fault);
    Outcome outcome;
    userModel()->userLoginWithParams({{"mobile", "13800138000"}, {"password", "123456"}}, outcome.userCompletion());
    ASSERT_TRUE(outcome.wait()) << c.name;
    ASSERT_TRUE(outcome.error) << c.name;
    // This code sets an unusable reply apart from a refusal by the server, which has code 0.
    EXPECT_EQ(outcome.error->code, kit::HttpError::CannotParseResponse) << c.name;
    EXPECT_FALSE(outcome.error->domain.empty()) << c.name;
    // All three keys must be missing: the id has to be checked before anything is written, or a
    // rejected reply could leave a user marked as logged in without an id.
    EXPECT_FALSE(kit::UserDefaults::standard().hasKey("isLogin")) << c.name;
    EXPECT_FALSE(kit::UserDefaults::standard().hasKey("userid")) << c.name;
    EXPECT_FALSE(kit::UserDefaults::standard().hasKey("userPSW")) << c.name;
  }
}

TEST_F(AccountCallTest, ALoginThatFailsOnTheWayGivesNoUserModel) {
  server().setFault("/user/login", Fault{.status = 502});
  Outcome outcome;
  userModel()->userLoginWithParams({{"mobile", "13800138000"}, {"password", "123456"}}, outcome.userCompletion());
  ASSERT_TRUE(outcome.wait());
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, kit::HttpError::BadServerResponse);
  // A failure on the way gives no user model, whereas a refused login still hands back the shared
  // one.
  EXPECT_EQ(outcome.user, nullptr);
  EXPECT_EQ(outcome.envelope, nullptr);
  EXPECT_FALSE(kit::UserDefaults::standard().hasKey("isLogin"));
}

// The three logins end in a refusal, a transport failure and a success, because each takes its own
// way through the code and could log something different.
TEST_F(AccountCallTest, NoLogLineShowsThePassword) {
  kit::LogCapture log;
  const std::string password = "Zq7-secret";
  Outcome refused;
  userModel()->userLoginWithParams({{"mobile", "13800138000"}, {"password", password}}, refused.userCompletion());
  ASSERT_TRUE(refused.wait());

  server().setFault("/user/login", Fault{.status = 500});
  Outcome failed;
  userModel()->userLoginWithParams({{"mobile", "13800138000"}, {"password", password}}, failed.userCompletion());
  ASSERT_TRUE(failed.wait());
  // The fault has no limit on its uses, so without this the next login would fail with 500 as well
  // and the success would go untested.
  server().clearFaults();

  Outcome accepted;
  userModel()->userLoginWithParams({{"mobile", "13900139000"}, {"password", "film2015"}}, accepted.userCompletion());
  ASSERT_TRUE(accepted.wait());
  ASSERT_FALSE(accepted.error);

  // These two checks show that the capture holds the lines most likely to repeat a password. With
  // an empty log, the loop below would pass without having checked anything.
  ASSERT_TRUE(log.contains("/user/login")) << "the request URLs are logged";
  ASSERT_TRUE(log.contains("failed with error"));
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find(password), std::string::npos) << line;
    EXPECT_EQ(line.find("film2015"), std::string::npos) << line;
  }
}

TEST_F(AccountCallTest, TheSmsCodeAsksThePathOfItsTypeWithTheNumberOnly) {
  // The "type" selects the path and is not sent itself. Only "重置密码" leads to "/user/wjmmSendYzm";
  // a missing type goes to "/user/sendYzm", as the third case shows. A missing number is sent as
  // an empty text.
  const struct {
    Value params;
    const char* path;
    const char* mobile;
  } cases[] = {
      {{{"mobile", "13700137000"}, {"type", "绑定手机号"}}, "/user/sendYzm", "13700137000"},
      {{{"mobile", "13800138000"}, {"type", "重置密码"}}, "/user/wjmmSendYzm", "13800138000"},
      {{{"mobile", "13700137000"}}, "/user/sendYzm", "13700137000"},
      {{{"type", "重置密码"}}, "/user/wjmmSendYzm", ""},
  };
  for (const auto& c : cases) {
    // Each path occurs twice in the table, so waitForRequest could otherwise return the request of
    // an earlier case.
    server().clearRequests();
    Outcome outcome;
    userModel()->userCheckCodeParams(c.params, outcome.completion());
    ASSERT_TRUE(outcome.wait()) << c.path;
    const auto request = server().waitForRequest(c.path, 1s);
    ASSERT_TRUE(request) << c.path;
    const std::map<std::string, std::string> expectedQuery{{"mobile", c.mobile}};
    EXPECT_EQ(request->query, expectedQuery) << c.path;
    ASSERT_NE(outcome.envelope, nullptr) << c.path;
    // Whether the sample server grants a code depends on the number, so the test checks the rule
    // and not a fixed result: there is an error exactly when "code" is not "0".
    EXPECT_EQ(outcome.error.has_value(), outcome.envelope->code() != "0") << c.path;
    EXPECT_TRUE(outcome.reply.is_object()) << c.path;
  }
}

TEST_F(AccountCallTest, RegistrationAndResetSendTheCallersParametersAndReadTheEnvelope) {
  Outcome code;
  userModel()->userCheckCodeParams({{"mobile", "13600136000"}}, code.completion());
  ASSERT_TRUE(code.wait());
  ASSERT_FALSE(code.error);

  Outcome registered;
  userModel()->RegisterServiceWithParams({{"mobile", "13600136000"}, {"password", "pw-1"}}, registered.completion());
  ASSERT_TRUE(registered.wait());
  EXPECT_FALSE(registered.error);
  EXPECT_EQ(registered.envelope->code(), "0");
  const auto request = server().waitForRequest("/user/regist", 1s);
  ASSERT_TRUE(request);
  const std::map<std::string, std::string> sent{{"mobile", "13600136000"}, {"password", "pw-1"}};
  // The caller's parameters go out as they are; unlike the two generic calls, this one adds no
  // "path".
  EXPECT_EQ(request->query, sent);
  EXPECT_FALSE(kit::UserDefaults::standard().hasKey("isLogin")) << "registration stores nothing";

  Outcome reset;
  userModel()->PutForgetpwdServiceWithParams({{"mobile", "13600136999"}, {"password", "pw-2"}}, reset.completion());
  ASSERT_TRUE(reset.wait());
  ASSERT_TRUE(reset.error) << "no account has that number";
  EXPECT_EQ(reset.error->domain, "用户不存在");
  // The envelope comes along with the error, so the caller can still read the server's code.
  EXPECT_EQ(reset.envelope->code(), "1");

  server().setFault("/user/forgetPw", Fault{.action = Fault::Action::NotJson});
  Outcome broken;
  userModel()->PutForgetpwdServiceWithParams({{"mobile", "13600136000"}}, broken.completion());
  ASSERT_TRUE(broken.wait());
  ASSERT_TRUE(broken.error) << "a reply that is no dictionary is an error for the caller";
  EXPECT_EQ(broken.envelope, nullptr);
  EXPECT_TRUE(broken.reply.is_null());
}

TEST(LSUserModelStateTest, ANewModelReadsTheUserDefaults) {
  auto& defaults = kit::UserDefaults::standard();
  // This test has no fixture to reset the user defaults, so it empties them itself.
  defaults.removeAllObjects();
  const LSUserModel empty;
  EXPECT_EQ(empty.userMobile(), "");
  EXPECT_EQ(empty.userId(), "");
  EXPECT_EQ(empty.userPsw(), "");
  EXPECT_EQ(empty.userEmail(), "");
  // The nickname and the sex stay without a value when nothing is stored, while the number, id,
  // password and email become empty texts. Callers must check the first two before using them.
  EXPECT_EQ(empty.userNickName(), std::nullopt);
  EXPECT_EQ(empty.userSex(), std::nullopt);

  defaults.setObjects({{"userMobile", "13800138000"}, {"userid", 10001}, {"userPSW", "pw"},
                       {"userNickName", "影迷"}, {"userAge", "1990-01-01"}, {"userSEX", "1"}, {"isLogin", true}});
  LSUserModel filled;
  EXPECT_EQ(filled.userMobile(), "13800138000");
  EXPECT_EQ(filled.userId(), "10001");
  EXPECT_EQ(filled.userPsw(), "pw");
  EXPECT_EQ(filled.userNickName(), "影迷");
  EXPECT_EQ(filled.userAge(), "1990-01-01");
  EXPECT_EQ(filled.userSex(), "1");
  // The setter cannot override the stored flag. To change what hasLogin() returns, "isLogin"
  // itself must change, as the next lines do.
  filled.setHasLogin(false);
  EXPECT_TRUE(filled.hasLogin()) << "hasLogin follows \"isLogin\" when read";
  defaults.setBool("isLogin", false);
  EXPECT_FALSE(filled.hasLogin());
}

TEST(LSUserModelStateTest, SharedModelsAreMadeOnceAndTheBaseOneIsAUserModel) {
  // The vector has its full size before the threads start, so each one writes only to its own
  // element and no lock is needed.
  std::vector<std::shared_ptr<LSUserModel>> seen(8);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop goes on changing it while the threads run.
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = LSUserModel::sharedModel(); });
  // All threads must be joined before their results are compared.
  for (auto& t : threads) t.join();
  for (const auto& model : seen) EXPECT_EQ(model, seen[0]);
  EXPECT_EQ(WJBaseModel::sharedModel(), seen[0]);
  EXPECT_NE(LSUserModel::sharedUserModel(), seen[0]) << "two shared user models";
  EXPECT_EQ(LSUserModel::sharedUserModel(), LSUserModel::sharedUserModel());
}

}  // namespace
