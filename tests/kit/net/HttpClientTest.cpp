/*
 * Drives the HTTP client against servers on the loopback address and checks three views of each
 * exchange: what the callbacks got, what the request object keeps and what the server received. A
 * test starts a request and then runs the main loop until its Outcome has counted a callback.
 * Replies go to the main queue unless a test picks another, so nothing is delivered while that
 * loop stands still. Routes that wait at the server's gate keep requests in flight for the
 * time-out and cancel tests. Resending is tested with a peer made of plain sockets, and the
 * mapping of curl errors needs no network.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <curl/curl.h>

#include "LoopbackServer.h"
#include "kit/foundation/Clock.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/HttpClient.h"
#include "kit/net/HttpEngine.h"
#include "Harness.h"

namespace kit {
namespace {

using namespace std::chrono_literals;
using testing_net::LoopbackServer;

// What one request ended with, as its callbacks saw it.
struct Outcome {
  // Atomic because a callback may run on another thread than the one waiting. The plain fields
  // below may be read only after this has been seen above zero.
  std::atomic<int> calls{0};
  bool succeeded = false;
  Value object;
  HttpError error;
  bool onMainThread = false;
  std::string queueLabel;

  HttpRequest::Success success() {
    // The callback holds a bare pointer to this Outcome, so the Outcome must outlive any request
    // that can still call back.
    return [this](const std::shared_ptr<HttpRequest>&, const Value& value) {
      object = value;
      succeeded = true;
      note();
    };
  }
  HttpRequest::Failure failure() {
    return [this](const std::shared_ptr<HttpRequest>&, const HttpError& e) {
      error = e;
      note();
    };
  }
  void note() {
    onMainThread = RunLoop::main().isCurrentThread();
    queueLabel = DispatchQueue::currentLabel();
    // Counted last: the increment publishes the fields written before it, so a waiter that sees 1
    // also sees the value, the error and the queue label.
    ++calls;
  }
  // Runs the main loop instead of blocking, since a delivery queued there could otherwise never
  // run. Gives false when the limit passes without a callback, which some tests expect.
  bool wait(std::chrono::milliseconds limit = testsupport::scaled(5000ms)) {
    return RunLoop::main().runUntil([&] { return calls > 0; }, limit);
  }
};

// Works on a binary value only, the form in which a raw reply arrives.
std::string text(const Value& data) {
  const auto& bytes = data.get_binary();
  return std::string(bytes.begin(), bytes.end());
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.get("/echo", [](const httplib::Request& req, httplib::Response& res) {
      // Replies with the path and query as they came in, still escaped, so a test can compare the
      // exact bytes sent.
      res.set_content(req.target, "text/plain");
    });
    server.get("/json", [](const httplib::Request& req, httplib::Response& res) {
      // The query chooses both the body and its content type, which lets a test stage any reply.
      res.set_content(req.get_param_value("body"), req.get_param_value("type"));
    });
    server.get("/status", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.get_param_value("code"));
      res.set_content("status body", "text/plain");
    });
    server.get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo?moved=1"); });
    server.get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // Holds the reply back until the gate opens, so the request stays in flight while a test
      // cancels it or lets it time out.
      server.waitAtGate();
      res.set_content("late", "text/plain");
    });
    server.get("/count", [this](const httplib::Request& req, httplib::Response& res) {
      const int now = ++inFlight;
      int seen = mostAtOnce;
      // Raises the maximum without a lock. A failed exchange reloads seen: with now 3 and seen 2,
      // if another handler has just stored 4, seen becomes 4 and the loop ends without lowering
      // it.
      while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
      }
      // Keeps this handler counted long enough for others to overlap with it.
      std::this_thread::sleep_for(20ms);
      --inFlight;
      res.set_content(req.get_param_value("i"), "text/plain");
    });
    server.post("/form", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server.start();
    client = HttpClient(server.baseUrl());
  }

  void TearDown() override {
    // The handlers use the counters declared after the server, which are destroyed before it, so
    // the server is stopped here while they still exist.
    server.stop();
    // The current clock is shared by the whole process; one installed by a test would otherwise
    // stay in force for the next.
    Clock::setCurrent(nullptr);
  }

  LoopbackServer server;
  HttpClient client;
  std::atomic<int> inFlight{0};
  std::atomic<int> mostAtOnce{0};
};

TEST_F(HttpClientTest, GetSendsTheFormEncodedQueryAndNoQuestionMarkWithoutParameters) {
  Outcome bare;
  auto request = client.get("/echo", nullptr, bare.success(), bare.failure());
  ASSERT_TRUE(bare.wait());
  ASSERT_TRUE(bare.succeeded);
  EXPECT_EQ(text(bare.object), "/echo");
  EXPECT_EQ(request->url(), server.baseUrl() + "/echo");
  EXPECT_EQ(request->method(), "GET");
  EXPECT_EQ(request->responseStatus(), 200);
  EXPECT_EQ(request->responseBody(), "/echo");

  Outcome withParams;
  const Value params = {{"path", "http://127.0.0.1:8960/"}, {"keyword", "星球 大战&"}, {"page", 1}, {"ids", {3, 4}}};
  client.get("/echo", params, withParams.success(), withParams.failure());
  ASSERT_TRUE(withParams.wait());
  // Keys come out sorted, so ids leads although it was given last. The ampersand inside the
  // keyword travels as %26 and does not split the pair.
  EXPECT_EQ(text(withParams.object),
            "/echo?ids%5B%5D=3&ids%5B%5D=4&keyword=%E6%98%9F%E7%90%83%20%E5%A4%A7%E6%88%98%26&page=1"
            "&path=http%3A//127.0.0.1%3A8960/");
  // And the server reads back what was meant.
  const auto received = server.received().back();
  EXPECT_EQ(received.params.find("keyword")->second, "星球 大战&");
  EXPECT_EQ(received.params.find("path")->second, "http://127.0.0.1:8960/");
  // An array is sent as a repeated key, one pair for each element.
  EXPECT_EQ(received.params.count("ids[]"), 2u);
  EXPECT_TRUE(received.header("Content-Type").empty());
}

TEST_F(HttpClientTest, PostSendsAFormBody) {
  Outcome outcome;
  auto request = client.post("/form", {{"mobile", "13800000000"}, {"password", "p w&d"}}, outcome.success(),
                             outcome.failure());
  ASSERT_TRUE(outcome.wait());
  EXPECT_TRUE(outcome.succeeded);
  EXPECT_EQ(request->method(), "POST");
  const auto received = server.received().back();
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.target, "/form");
  EXPECT_EQ(received.header("Content-Type"), "application/x-www-form-urlencoded");
  // The space and the ampersand are escaped just as in a query, so the server can split the body
  // on plain ampersands.
  EXPECT_EQ(received.body, "mobile=13800000000&password=p%20w%26d");
  EXPECT_EQ(received.params.find("password")->second, "p w&d");
}

TEST_F(HttpClientTest, MultipartPostCarriesFieldsThenFileParts) {
  // The explicit length keeps the zero byte, at which a plain C string would end. Line breaks and
  // dashes in the data must come through untouched as well.
  const std::string png0("\x89PNG\r\n\x1a\n\0\x01--Boundary", 18);
  const std::string png1 = "second image";
  Outcome outcome;
  client.postMultipart("/form", {{"id", ""}, {"movieid", "42"}, {"type", "0"}},
                       {MultipartPart::file("img", "0.jpg", "jpg", png0), MultipartPart::file("img", "1.jpg", "jpg", png1)},
                       outcome.success(), outcome.failure());
  ASSERT_TRUE(outcome.wait());
  EXPECT_TRUE(outcome.succeeded);

  const auto received = server.received().back();
  EXPECT_EQ(received.header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
  // Three fields and two files.
  ASSERT_EQ(received.parts.size(), 5u);
  // Fields go into a map, so their order among themselves is not checked; files go into a vector,
  // where it is.
  std::map<std::string, std::string> fields;
  std::vector<httplib::MultipartFormData> files;
  for (const auto& part : received.parts) {
    // A part without a file name is an ordinary field.
    if (part.filename.empty())
      fields[part.name] = part.content;
    else
      files.push_back(part);
  }
  EXPECT_EQ(fields, (std::map<std::string, std::string>{{"id", ""}, {"movieid", "42"}, {"type", "0"}}));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "img");
  EXPECT_EQ(files[0].filename, "0.jpg");
  EXPECT_EQ(files[0].content_type, "jpg");
  EXPECT_EQ(files[0].content, png0);
  EXPECT_EQ(files[1].filename, "1.jpg");
  EXPECT_EQ(files[1].content, png1);
}

TEST_F(HttpClientTest, RawRepliesArriveAsBytesWhateverTheirType) {
  Outcome outcome;
  client.get("/json", {{"body", "not json at all"}, {"type", "text/html"}}, outcome.success(), outcome.failure());
  ASSERT_TRUE(outcome.wait());
  ASSERT_TRUE(outcome.succeeded);
  // With no response format set, the reply is not parsed, whatever its content type claims.
  ASSERT_TRUE(outcome.object.is_binary());
  EXPECT_EQ(text(outcome.object), "not json at all");
}

struct JsonCase {
  const char* name;
  std::string contentType;
  std::string body;
  int errorCode;  // 0: success
  // Read only when errorCode is 0; failing rows leave it null.
  Value expected;
};
void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

class JsonReplies : public HttpClientTest, public ::testing::WithParamInterface<JsonCase> {};

TEST_P(JsonReplies, AreParsedOrFailWithADecodeError) {
  client.setResponseFormat(ResponseFormat::Json);
  client.setRequestEncoding(HttpClient::RequestEncoding::Json);
  Outcome outcome;
  // The route sends the row's body and type straight back, so the row alone decides what the
  // client has to decode.
  auto request = client.get("/json", {{"body", GetParam().body}, {"type", GetParam().contentType}}, outcome.success(),
                            outcome.failure());
  ASSERT_TRUE(outcome.wait());
  if (GetParam().errorCode == 0) {
    ASSERT_TRUE(outcome.succeeded) << outcome.error.describe();
    EXPECT_EQ(outcome.object, GetParam().expected);
    EXPECT_EQ(request->responseObject(), GetParam().expected);
  } else {
    ASSERT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.error.code, GetParam().errorCode);
    EXPECT_FALSE(outcome.error.domain.empty());
    // A failed decode still hands over the raw text, so a caller can see what the server really
    // sent.
    EXPECT_EQ(outcome.error.responseBody, GetParam().body);
  }
  // The JSON form still carries the parameters in the query, and without a body no content type.
  const auto received = server.received().back();
  EXPECT_EQ(received.header("Content-Type"), "");
  EXPECT_EQ(received.params.find("type")->second, GetParam().contentType);
}

// A charset after the type does not matter, and an empty body counts as success with a null value.
// The type is judged apart from the text: valid JSON sent as text/html fails with
// CannotDecodeContentData, while broken text under a JSON type fails with CannotParseResponse.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReplies,
    ::testing::Values(JsonCase{"object", "application/json", R"({"code":0,"allRecord":[{"id":"1"}]})", 0,
                               {{"code", 0}, {"allRecord", {{{"id", "1"}}}}}},
                      JsonCase{"withCharset", "application/json; charset=UTF-8", "[1,2]", 0, {1, 2}},
                      JsonCase{"textJson", "text/json", R"({"a":"中"})", 0, {{"a", "中"}}},
                      JsonCase{"emptyBody", "application/json", "", 0, nullptr},
                      JsonCase{"htmlType", "text/html", R"({"code":0})", HttpError::CannotDecodeContentData, nullptr},
                      JsonCase{"broken", "application/json", R"({"code":0,)", HttpError::CannotParseResponse, nullptr}),
    [](const ::testing::TestParamInfo<JsonCase>& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, StatusOutside2xxFailsWithBadServerResponseKeepingStatusAndBody) {
  // The 302 carries no Location header, so there is nothing to follow and it ends as a failure
  // like the others.
  for (const int status : {404, 500, 302}) {
    Outcome outcome;
    auto request = client.get("/status", {{"code", status}}, outcome.success(), outcome.failure());
    ASSERT_TRUE(outcome.wait());
    ASSERT_FALSE(outcome.succeeded) << status;
    EXPECT_EQ(outcome.error.code, HttpError::BadServerResponse);
    EXPECT_EQ(outcome.error.statusCode, status);
    EXPECT_EQ(outcome.error.responseBody, "status body");
    EXPECT_NE(outcome.error.domain.find(std::to_string(status)), std::string::npos);
    EXPECT_EQ(request->responseStatus(), status);
    EXPECT_EQ(request->error()->code, HttpError::BadServerResponse);
  }
  // Covers both ends of the accepted range, and 204, which has no body.
  for (const int status : {200, 201, 204, 299}) {
    Outcome outcome;
    client.get("/status", {{"code", status}}, outcome.success(), outcome.failure());
    ASSERT_TRUE(outcome.wait());
    EXPECT_TRUE(outcome.succeeded) << status;
  }
}

// Bytes that differ along the body, so a piece lost, repeated or moved while the body grows shows.
std::string patterned(std::size_t bytes) {
  std::string body(bytes, '\0');
  // The first term alone would repeat every 251 bytes and hide a shift by that distance; the
  // second moves the pattern on by one every 4099 bytes. Bytes 0, 1 and 2 are 0, 131 and 11 (262
  // modulo 251).
  for (std::size_t i = 0; i < bytes; ++i) body[i] = static_cast<char>((i * 131 + i / 4099) % 251);
  return body;
}

struct SizedCase {
  const char* name;
  std::size_t bytes;
  bool chunked;  // no announced length: the body grows piece by piece up to the cap
  bool kept;
};
void PrintTo(const SizedCase& c, std::ostream* os) { *os << c.name; }

class SizedReplies : public HttpClientTest, public ::testing::WithParamInterface<SizedCase> {
 protected:
  // Not a multiple of any growing step nor of a page.
  static constexpr std::size_t kCap = 300'000;
};

TEST_P(SizedReplies, AreKeptWholeUpToTheCapAndRefusedPastIt) {
  const std::string body = patterned(GetParam().bytes);
  server.get("/sized", [&](const httplib::Request&, httplib::Response& res) {
    // With set_content the length is announced up front. A chunked reply names no total, so its
    // size shows only as the pieces arrive.
    if (!GetParam().chunked) {
      res.set_content(body, "application/octet-stream");
      return;
    }
    res.set_chunked_content_provider("application/octet-stream", [&](std::size_t offset, httplib::DataSink& sink) {
      // The server calls this again with the offset moved on by what was written. A body of
      // 300'000 bytes goes out as 42 pieces of 7'000 and a last one of 6'000; an empty body goes
      // straight to done.
      if (offset < body.size()) return sink.write(body.data() + offset, std::min<std::size_t>(7'000, body.size() - offset));
      sink.done();
      return true;
    });
  });
  client.setMaximumBodySize(kCap);
  Outcome outcome;
  auto request = client.get("/sized", nullptr, outcome.success(), outcome.failure());
  ASSERT_TRUE(outcome.wait());
  if (GetParam().kept) {
    ASSERT_TRUE(outcome.succeeded) << outcome.error.describe();
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both bodies on a mismatch,
    // hundreds of kilobytes of them.
    EXPECT_TRUE(text(outcome.object) == body) << "the body arrived changed";
    EXPECT_TRUE(request->responseBody() == body);
  } else {
    ASSERT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.error.code, HttpError::DataLengthExceedsMaximum);
    EXPECT_TRUE(request->responseBody().empty()) << "nothing of a refused body is kept";
  }
}

// The cap itself is still allowed: 300'000 bytes are kept and 300'001 refused, whether or not the
// length was announced.
INSTANTIATE_TEST_SUITE_P(
    Cases, SizedReplies,
    ::testing::Values(SizedCase{"announcedUnderTheCap", 200'000, false, true},
                      SizedCase{"announcedAtTheCap", 300'000, false, true},
                      SizedCase{"announcedOneByteOver", 300'001, false, false},
                      SizedCase{"chunkedAtTheCap", 300'000, true, true},
                      SizedCase{"chunkedOneByteOver", 300'001, true, false},
                      SizedCase{"chunkedEmpty", 0, true, true}),
    [](const ::testing::TestParamInfo<SizedCase>& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, RedirectsAreFollowed) {
  Outcome outcome;
  client.get("/moved", nullptr, outcome.success(), outcome.failure());
  ASSERT_TRUE(outcome.wait());
  ASSERT_TRUE(outcome.succeeded) << outcome.error.describe();
  // The body is the target that /echo saw, which shows that a second request was made and its
  // query kept.
  EXPECT_EQ(text(outcome.object), "/echo?moved=1");
}

TEST_F(HttpClientTest, RefusedConnectionIsCannotConnectAndIsLoggedWithoutThePassword) {
  // Set up before the request starts, so that the lines it logs are caught.
  LogCapture log;
  HttpClient closed(testsupport::refusingBaseUrl());
  Outcome outcome;
  closed.get("/user/login", {{"mobile", "138"}, {"password", "hunter2"}}, outcome.success(), outcome.failure());
  ASSERT_TRUE(outcome.wait());
  EXPECT_EQ(outcome.error.code, HttpError::CannotConnectToHost);
  EXPECT_EQ(outcome.error.domain, HttpError::domainFor(HttpError::CannotConnectToHost));
  EXPECT_TRUE(log.contains("/user/login"));
  // The key stays visible in the log and only its value is masked.
  EXPECT_TRUE(log.contains("password=***"));
  EXPECT_FALSE(log.contains("hunter2"));
}

TEST_F(HttpClientTest, ARequestThatIdlesPastItsTimeOutFailsWithTimedOut) {
  auto request = client.makeRequest("GET", "/slow");
  // makeRequest does not start anything, so the time-out and the callbacks are set first and start
  // comes last.
  request->setTimeout(200ms);
  Outcome outcome;
  request->setCompletion(outcome.success(), outcome.failure());
  request->start();
  ASSERT_TRUE(outcome.wait());
  EXPECT_EQ(outcome.error.code, HttpError::TimedOut);
  EXPECT_EQ(request->error()->code, HttpError::TimedOut);
}

TEST_F(HttpClientTest, TheDefaultTimeOutIsSixtySecondsOnTheAppClock) {
  auto clock = std::make_shared<ManualClock>();
  // Installed before the request is made; from here on the app's time moves only when the test
  // advances it.
  Clock::setCurrent(clock);
  Outcome outcome;
  client.get("/slow", nullptr, outcome.success(), outcome.failure());
  // Time is moved only once the server holds the request, so the 59 seconds count against a
  // request already under way.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return server.receivedCount() == 1; }, testsupport::scaled(5000ms)));
  clock->advance(59s);
  // Real time passes here while the app clock stands at 59 seconds, so a time-out that comes too
  // early has a chance to show.
  EXPECT_FALSE(outcome.wait(200ms));
  // 59 and 2 make 61 seconds, just past the limit of 60.
  clock->advance(2s);
  ASSERT_TRUE(outcome.wait());
  EXPECT_EQ(outcome.error.code, HttpError::TimedOut);
}

TEST_F(HttpClientTest, CancelledRequestNeverCallsBack) {
  Outcome cancelled;
  auto request = client.get("/slow", nullptr, cancelled.success(), cancelled.failure());
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return server.receivedCount() == 1; }, testsupport::scaled(5000ms)));
  // Cancelled while the server still holds the reply, so there is no delivery yet that could have
  // run.
  request->cancel();
  server.openGate();
  EXPECT_TRUE(request->isCancelled());
  EXPECT_FALSE(request->hasCallback());

  // A later request completes; the cancelled one has had every chance to call back by then.
  Outcome later;
  client.get("/echo", nullptr, later.success(), later.failure());
  ASSERT_TRUE(later.wait());
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return request->isFinished(); }, testsupport::scaled(5000ms)));
  // Runs whatever is still queued, so that a stray callback would be counted before the check.
  RunLoop::main().drain();
  EXPECT_EQ(cancelled.calls, 0);
  EXPECT_EQ(request->error()->code, HttpError::Cancelled);

  // Cancelled before it ever started: nothing is sent.
  Outcome never;
  // The parameter is a marker to look for among the targets the server received.
  auto unstarted = client.makeRequest("GET", "/echo", {{"never", 1}});
  unstarted->setCompletion(never.success(), never.failure());
  unstarted->cancel();
  unstarted->start();
  EXPECT_TRUE(unstarted->isFinished());
  // The condition is never met, so the loop runs for the full 100 ms and gives a wrong callback
  // time to arrive.
  RunLoop::main().runUntil([] { return false; }, 100ms);
  EXPECT_EQ(never.calls, 0);
  for (const auto& received : server.received()) EXPECT_EQ(received.target.find("never"), std::string::npos);
}

// The engine comes round to a cancelAll when it next wakes; a request started in between belongs
// to whoever comes next (the next app, the next test) and must not go with the ones before it.
TEST_F(HttpClientTest, ARequestStartedRightAfterCancelAllIsNotCancelled) {
  // Whether the engine wakes between the two requests is a matter of timing, so one round could
  // pass by luck.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    Outcome before;
    auto old = client.get("/echo", nullptr, before.success(), before.failure());
    HttpEngine::shared().cancelAll();
    Outcome after;
    client.get("/echo", nullptr, after.success(), after.failure());
    ASSERT_TRUE(after.wait());
    EXPECT_TRUE(after.succeeded) << after.error.domain;
    // The old request may end either way, so its result is not checked. It has to finish, and its
    // callbacks have to be drained, before this round's Outcome objects go away.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return old->isFinished(); }, testsupport::scaled(5000ms)));
    RunLoop::main().drain();
  }
}

// An app ending with downloads under way cancels them all, waits for the engine to be idle and then
// for the queues: by then every failure must have run, or it would land in whatever comes next.
TEST_F(HttpClientTest, CancelAllLeavesTheEngineIdleOnlyOnceEveryFailureIsQueued) {
  constexpr int kCount = 3;
  HttpClient background(server.baseUrl());
  // The failures then run on background threads and do not depend on the main loop.
  background.setCompletionQueue(DispatchQueue::global());
  std::atomic<int> cancelled{0};
  std::vector<std::shared_ptr<HttpRequest>> requests;
  for (int i = 0; i < kCount; ++i) {
    requests.push_back(background.get(
        "/slow", {{"i", i}}, [](const std::shared_ptr<HttpRequest>&, const Value&) {},
        [&](const std::shared_ptr<HttpRequest>&, const HttpError& e) {
          if (e.code == HttpError::Cancelled) ++cancelled;
        }));
  }
  // All requests must have reached the gate first, so that each one is in flight when cancelAll
  // comes.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return server.receivedCount() == kCount; }, testsupport::scaled(5000ms)));
  // A failure is logged on its way to its queue; a slow log widens that moment past the engine's
  // idle check, which is where a count taken too early shows.
  const Log::Sink previous = Log::setSink([](const std::string& line) {
    if (line.find("failed with error") != std::string::npos) std::this_thread::sleep_for(30ms);
  });
  HttpEngine::shared().cancelAll();
  const bool idle = HttpEngine::shared().waitUntilIdle(testsupport::scaled(5000ms));
  // The order matters: once the engine is idle every failure has been queued, so waiting for the
  // queues then covers them all. The other way round, the queues could look empty with a failure
  // still on its way.
  DispatchQueue::waitForBackgroundWork();
  // The sink is global, so the earlier one is put back before anything is checked.
  Log::setSink(previous);
  EXPECT_TRUE(idle);
  EXPECT_EQ(cancelled, kCount);
  // Lets the server's handlers go; they are still waiting although their clients have gone.
  server.openGate();
}

// The reply is already waiting in the main queue when the screen goes away.
class LateDetach : public HttpClientTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LateDetach, SilencesACallbackWhoseReplyAlreadyArrived) {
  const bool cancel = GetParam();
  Outcome outcome;
  auto request = client.get("/echo", nullptr, outcome.success(), outcome.failure());
  // The main loop does not run here, so the delivery waits in its queue.
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  // Only sleeps and polls. Running the loop here would deliver the reply that has to stay queued.
  while (RunLoop::main().pendingTasks() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  // Finished describes the transfer, not the callback, which is still waiting in the queue.
  ASSERT_TRUE(request->isFinished());
  ASSERT_GT(RunLoop::main().pendingTasks(), 0u);
  if (cancel) {
    request->clearCallback();
    // Comes after the request has finished, so it must leave the stored status and body as they
    // are.
    request->cancel();
  } else {
    request->clearCallback();
  }
  RunLoop::main().drain();
  EXPECT_EQ(outcome.calls, 0);
  // The reply itself stays readable.
  EXPECT_EQ(request->responseStatus(), 200);
  EXPECT_EQ(request->responseBody(), "/echo");
}

INSTANTIATE_TEST_SUITE_P(Cases, LateDetach, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ClearAndCancel" : "ClearOnly");
                         });

TEST_F(HttpClientTest, CallbackRunsExactlyOnceOnTheChosenQueue) {
  Outcome onMain;
  client.get("/echo", nullptr, onMain.success(), onMain.failure());
  ASSERT_TRUE(onMain.wait());
  // Gives a second, unwanted callback the chance to run before the count is checked.
  RunLoop::main().drain();
  EXPECT_EQ(onMain.calls, 1);
  EXPECT_TRUE(onMain.onMainThread);

  HttpClient serialClient(server.baseUrl());
  serialClient.setCompletionQueue(DispatchQueue::serial("kit.net.replies"));
  // Takes success and failure in turn, since both have to arrive on the chosen queue. The code
  // parameter matters only to /status.
  for (const bool fail : {false, true}) {
    Outcome onSerial;
    serialClient.get(fail ? "/status" : "/echo", {{"code", 500}}, onSerial.success(), onSerial.failure());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return onSerial.calls > 0; }, testsupport::scaled(5000ms)));
    // The main loop is no help here: a second call would run on the serial queue, so that has to
    // be empty before counting.
    DispatchQueue::waitForBackgroundWork();
    EXPECT_EQ(onSerial.calls, 1);
    EXPECT_FALSE(onSerial.onMainThread);
    EXPECT_EQ(onSerial.queueLabel, "kit.net.replies");
    EXPECT_EQ(onSerial.succeeded, !fail);
  }
}

TEST_F(HttpClientTest, ManyConcurrentRequestsAllComplete) {
  constexpr int kCount = 40;
  // Needs no lock, because the callbacks run one after another on the main queue and each writes
  // only its own slot.
  std::vector<std::string> replies(kCount);
  std::atomic<int> done{0};
  std::vector<std::shared_ptr<HttpRequest>> requests;
  for (int i = 0; i < kCount; ++i) {
    requests.push_back(client.get(
        "/count", {{"i", i}},
        [&, i](const std::shared_ptr<HttpRequest>&, const Value& body) {
          replies[i] = text(body);
          ++done;
        },
        [&](const std::shared_ptr<HttpRequest>&, const HttpError& e) {
          ADD_FAILURE() << e.describe();
          ++done;
        }));
  }
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return done == kCount; }, testsupport::scaled(5000ms)));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(replies[i], std::to_string(i));
  // Shows that the server really handled requests side by side, without fixing how many.
  EXPECT_GT(mostAtOnce.load(), 1);
}

TEST_F(HttpClientTest, LoadContentsWaitsForTheBodyAndGivesNothingOnFailure) {
  std::optional<std::string> loaded;
  std::optional<std::string> missing;
  // The main thread sits in join and does not run its loop meanwhile, so loadContents has to
  // finish without it.
  std::thread worker([&] {
    loaded = HttpClient::loadContents(server.baseUrl() + "/echo?x=1");
    missing = HttpClient::loadContents(server.baseUrl() + "/status?code=404");
  });
  worker.join();
  EXPECT_EQ(loaded, "/echo?x=1");
  EXPECT_EQ(missing, std::nullopt);
  // Only the web is read: a file URL gives nothing, even if the file exists.
  EXPECT_EQ(HttpClient::loadContents("file:///etc/passwd"), std::nullopt);
}

// A peer that keeps connections open between requests (as most servers do) and acts on a request
// to "/drop" but closes its connection without a reply: the client cannot tell whether it went
// through. httplib cannot stage that, so this is a few plain sockets.
class DroppingPeer {
 public:
  // The port is left at zero, so the system picks a free one and getsockname reads it back. The
  // accepting thread starts last, when the socket is listening and the members it uses are ready.
  DroppingPeer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  // The order matters. Shutting the listener down wakes accept, and joining the acceptor means
  // connections_ no longer grows. Shutting the open sockets down then ends their blocked reads.
  // The lock is released before those threads are joined, because each takes it in hangUp on its
  // way out.
  ~DroppingPeer() {
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    {
      std::lock_guard lock(mutex_);
      for (const int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& thread : connections_) thread.join();
    ::close(listener_);
  }

  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Counts exact matches of method and path, such as "GET /drop", without the HTTP version.
  int arrivals(const std::string& requestLine) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(seen_.begin(), seen_.end(), requestLine));
  }

 private:
  void acceptLoop() {
    for (;;) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      // Held until the thread is stored, and the socket is entered before its thread starts, so
      // hangUp cannot erase it before it is there.
      std::lock_guard lock(mutex_);
      open_.insert(fd);
      connections_.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    // Lives as long as the connection, because one read may bring the end of one request and the
    // start of the next.
    std::string buffer;
    char chunk[4096];
    for (;;) {
      std::size_t headEnd;
      while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        // Zero means the other side closed and a negative result is an error; either ends the
        // connection.
        if (got <= 0) return hangUp(fd);
        buffer.append(chunk, static_cast<std::size_t>(got));
      }
      std::size_t bodyLength = 0;
      // A match beyond the head belongs to the body and is ignored. The 16 is the length of the
      // searched text, so the number starts right after it.
      if (const auto at = buffer.find("Content-Length: "); at != std::string::npos && at < headEnd)
        bodyLength = std::stoul(buffer.substr(at + 16));
      // The 4 is the blank line's CR LF CR LF, which lies between head and body.
      while (buffer.size() < headEnd + 4 + bodyLength) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return hangUp(fd);
        buffer.append(chunk, static_cast<std::size_t>(got));
      }
      const std::string requestLine = buffer.substr(0, buffer.find(" HTTP/"));
      // Removes just this request and keeps any bytes of the next one.
      buffer.erase(0, headEnd + 4 + bodyLength);
      {
        std::lock_guard lock(mutex_);
        // Noted before the connection may be dropped, so a request that gets no reply is counted
        // too.
        seen_.push_back(requestLine);
      }
      if (requestLine.ends_with(" /drop")) return hangUp(fd);
      // The announced length tells the client where the reply ends, so the connection can stay
      // open for another request.
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";
      // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE
      // and end the whole test process.
      if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) return hangUp(fd);
    }
  }

  void hangUp(int fd) {
    // Closing and erasing happen under one lock. Otherwise the destructor could find a number in
    // open_ that is already closed and perhaps in use for another socket.
    std::lock_guard lock(mutex_);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    open_.erase(fd);
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> connections_;
  mutable std::mutex mutex_;
  std::set<int> open_;
  std::vector<std::string> seen_;
};

// libcurl resends a request whose reused connection closed before any reply: right for a read,
// wrong for anything the server may have acted on, which goes out once and fails instead.
TEST(HttpClientResend, OnlyARequestSafeToRepeatIsResentWhenItsReusedConnectionDrops) {
  struct Case {
    const char* method;
    // Empty leaves the request's own default in place, which depends on the method.
    std::optional<bool> mayResend;
    int arrivals;
  };
  const Case cases[] = {
      {"GET", std::nullopt, 2},  // a read: sent again on a fresh connection, the peer drops it again
      {"POST", std::nullopt, 1},
      {"GET", false, 1},  // an API that changes state over GET
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + (c.mayResend ? " not to be resent" : ""));
    // A fresh peer for each case, so its arrivals start from zero.
    DroppingPeer peer;
    HttpClient client(peer.baseUrl());
    // A finished request leaves its connection open for the next one, as in the app.
    Outcome warm;
    // Without this first request /drop would go out on a new connection, and the resend on a
    // reused one would not be tested.
    client.get("/warm", nullptr, warm.success(), warm.failure());
    ASSERT_TRUE(warm.wait());
    ASSERT_TRUE(warm.succeeded);

    Outcome dropped;
    auto request = client.makeRequest(c.method, "/drop");
    if (c.mayResend) request->setMayResend(*c.mayResend);
    request->setCompletion(dropped.success(), dropped.failure());
    request->start();
    ASSERT_TRUE(dropped.wait(testsupport::scaled(5000ms)));
    EXPECT_FALSE(dropped.succeeded);
    // The GET arrives twice, once on the reused connection and once on the fresh one, and then
    // fails, so the resend is not repeated without end.
    EXPECT_EQ(peer.arrivals(std::string(c.method) + " /drop"), c.arrivals);
  }
}

struct CurlCase {
  int curlCode;
  // Tells failures with the same curl code apart: a refused connection means the host was reached,
  // an unreachable network or host that it was not.
  long osErrno;
  int expected;
};

TEST(HttpError, TransportFailuresMapToThePlatformCodes) {
  const CurlCase cases[] = {
      {CURLE_OPERATION_TIMEDOUT, 0, HttpError::TimedOut},
      {CURLE_COULDNT_CONNECT, ECONNREFUSED, HttpError::CannotConnectToHost},
      {CURLE_COULDNT_CONNECT, ENETUNREACH, HttpError::NotConnectedToInternet},
      {CURLE_COULDNT_CONNECT, EHOSTUNREACH, HttpError::NotConnectedToInternet},
      {CURLE_COULDNT_RESOLVE_HOST, 0, HttpError::CannotFindHost},
      {CURLE_GOT_NOTHING, 0, HttpError::NetworkConnectionLost},
      {CURLE_RECV_ERROR, ECONNRESET, HttpError::NetworkConnectionLost},
      {CURLE_WEIRD_SERVER_REPLY, 0, HttpError::CannotParseResponse},
      {CURLE_PEER_FAILED_VERIFICATION, 0, HttpError::ServerCertificateUntrusted},
      {CURLE_UNSUPPORTED_PROTOCOL, 0, HttpError::UnsupportedUrl},
      {CURLE_OUT_OF_MEMORY, 0, HttpError::Unknown},
  };
  for (const auto& c : cases) {
    const HttpError error = HttpError::fromCurl(c.curlCode, c.osErrno, {}, "http://x/");
    EXPECT_EQ(error.code, c.expected) << "curl code " << c.curlCode;
    // Both texts must be filled for each row, including the one that falls back to Unknown.
    EXPECT_FALSE(error.domain.empty());
    EXPECT_FALSE(error.detail.empty());
  }
}

}  // namespace
}  // namespace kit
