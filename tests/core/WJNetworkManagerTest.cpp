/*
 * Drives WJNetworkManager and the models above it against a test server, then feeds the network
 * monitor with chosen connection states. Requests are asynchronous, so the cases pump the main run
 * loop until their callbacks have been counted. A reply is processed on one serial data queue and
 * reaches its completion on the main thread through the operation it belongs to. The monitor cases
 * watch the effects of a report: the two flags, the resume notification and the log line. The
 * notification centre is shared by the process, so those cases take their observers back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "GatewayTestSupport.h"
#include "core/HttpRequest+WJNetwork.h"
#include "core/LSUserModel.h"
#include "core/WJBaseModel.h"
#include "core/WJNetworkManager.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Application.h"

using namespace gateway_testing;
using filmframe::server::Fault;
using kit::Value;

namespace {

class NetworkManagerTest : public GatewayTest {};

TEST_F(NetworkManagerTest, TheBaseUrlComesFromTheEnvironmentElseTheBuild) {
  // The last argument makes setenv overwrite an existing value. The trailing slash has to go
  // because suffixes start with one; keeping it would give 9000//set.
  setenv(WJNetworkManager::kApiBaseEnvironmentVariable, "http://10.0.0.7:9000/", 1);
  EXPECT_EQ(WJNetworkManager::apiServerUrl(), "http://10.0.0.7:9000") << "no trailing slash";
  EXPECT_EQ(WJNetworkManager::urlWithSuffix("/set/jifenshuoming"), "http://10.0.0.7:9000/set/jifenshuoming");
  setenv(WJNetworkManager::kApiBaseEnvironmentVariable, "", 1);
  EXPECT_EQ(WJNetworkManager::apiServerUrl(), WJNetworkManager::defaultApiServerUrl());
  unsetenv(WJNetworkManager::kApiBaseEnvironmentVariable);
  EXPECT_EQ(WJNetworkManager::apiServerUrl(), WJNetworkManager::defaultApiServerUrl());
  EXPECT_EQ(WJNetworkManager::defaultApiServerUrl().rfind("http://", 0), 0u);
  EXPECT_NE(WJNetworkManager::defaultApiServerUrl().back(), '/');
}

TEST_F(NetworkManagerTest, RequestsCarryTheParametersAsGivenAndNothingElse) {
  auto manager = WJNetworkManager::sharedManager();
  // Atomic because a reply handler runs off the main thread while the wait below reads the count.
  // Success and failure count alike: the case is about what was sent, not about the answer.
  std::atomic<int> replies{0};
  auto count = [&](const std::shared_ptr<kit::HttpRequest>&, const Value&) { ++replies; };
  auto fail = [&](const std::shared_ptr<kit::HttpRequest>&, const kit::HttpError&) { ++replies; };

  auto bare = manager->getRequestWithParams(nullptr, "/main/startPage", nullptr, count, fail);
  EXPECT_EQ(bare->url(), server().baseUrl() + "/main/startPage") << "no query without parameters";

  manager->postRequestWithParams({{"content", "好看"}, {"id", "7"}}, "/set/feedback", nullptr, count, fail);
  manager->getRequest2WithParams({{"movieid", "3"}}, "/movie/getTLibraryTemplate", nullptr, count, fail);
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return replies == 3; }, 5s));

  const auto get = server().waitForRequest("/main/startPage", 1s);
  ASSERT_TRUE(get);
  // The target would include a query string, so equality with the bare path rules one out.
  EXPECT_EQ(get->target, "/main/startPage");
  const auto post = server().waitForRequest("/set/feedback", 1s);
  ASSERT_TRUE(post);
  EXPECT_EQ(post->method, "POST");
  const std::map<std::string, std::string> form{{"content", "好看"}, {"id", "7"}};
  EXPECT_EQ(post->form, form);
  EXPECT_TRUE(post->query.empty());
  const auto get2 = server().waitForRequest("/movie/getTLibraryTemplate", 1s);
  ASSERT_TRUE(get2);
  EXPECT_EQ(get2->query.at("movieid"), "3");

  for (const auto& request : server().requests()) {
    for (const auto& [name, value] : request.headers) {
      EXPECT_NE(name, "Authorization") << request.path;
      EXPECT_NE(name, "Cookie") << request.path;
    }
  }
}

TEST_F(NetworkManagerTest, RepliesAreProcessedOneAtATimeOnTheDataQueueAndHandedOverOnTheMainQueue) {
  auto model = std::make_shared<WJBaseModel>();
  std::atomic<int> inside{0};
  std::atomic<int> mostInside{0};
  std::atomic<int> offQueue{0};
  std::atomic<int> delivered{0};
  std::atomic<int> deliveredOffMain{0};
  const int count = 8;
  std::vector<std::shared_ptr<kit::HttpRequest>> operations;
  for (int i = 0; i < count; ++i) {
    operations.push_back(model->getRequestWithParams(
        {{"n", i}}, "/main/startPage",
        [&](const std::optional<ApiError>&, const std::shared_ptr<ApiRetObj>&, Value,
            const std::shared_ptr<kit::HttpRequest>&) {
          if (!kit::RunLoop::main().isCurrentThread()) ++deliveredOffMain;
          ++delivered;
        },
        [&](const std::shared_ptr<kit::HttpRequest>& operation, const Value&) {
          if (kit::DispatchQueue::currentLabel() != "com.wj.dataprocq") ++offQueue;
          // Counts the handlers running at this moment and keeps the highest figure. On a serial
          // queue each one enters at 1 and leaves at 0; two overlapping handlers would raise it to
          // 2.
          mostInside = std::max(mostInside.load(), ++inside);
          std::this_thread::sleep_for(20ms);  // long enough for another reply to overlap
          --inside;
          // The handler has no reference to the completion and hands over through the operation
          // instead. The wait below counts on this call to bring the eight completions.
          WJBaseModel::callbackUIBlockWithError(std::nullopt, nullptr, nullptr, operation);
        }));
  }
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return delivered == count; }, 10s));
  EXPECT_EQ(offQueue, 0);
  EXPECT_EQ(mostInside, 1);
  EXPECT_EQ(deliveredOffMain, 0);
}

TEST_F(NetworkManagerTest, TheFallbackFailureCallbackPassesTheErrorUnchanged) {
  auto manager = WJNetworkManager::sharedManager();
  // Marked as offline first, so that an error reworded by connection state would show up in the
  // domain check below.
  manager->reachabilityStatusChanged(kit::Reachability::Status::NotReachable);
  server().setFault("/main/layer", Fault{.status = 404});
  Outcome outcome;
  manager->getRequestWithParams(
      nullptr, "/main/layer", outcome.completion(), nullptr,
      [manager](const std::shared_ptr<kit::HttpRequest>& operation, const kit::HttpError& error) {
        manager->callbackUIFailedWithError(error, operation);
      });
  ASSERT_TRUE(outcome.wait());
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, kit::HttpError::BadServerResponse);
  EXPECT_EQ(outcome.error->domain, kit::HttpError::badStatus(404, "").domain) << "not worded as offline";
  EXPECT_TRUE(outcome.onMainThread);
}

// The API places orders over GET: a reply lost on a connection kept from an earlier call is an
// error the screen reports, never a second order sent behind its back.
TEST_F(NetworkManagerTest, AnApiCallWhoseReplyIsLostOnAKeptConnectionGoesOutOnce) {
  // The first call leaves an open connection for the order to reuse. Without it the order would go
  // out on a fresh connection and the case would not arise.
  Outcome warm;
  userModel()->GetOrvelDataMethod("/main/startPage", nullptr, warm.completion());
  ASSERT_TRUE(warm.wait());
  ASSERT_FALSE(warm.error);
  // The fault strikes once, so a silent resend would get a normal reply: the order would then show
  // no error and the server would have two requests.
  server().setFault("/found/payForOrder", Fault{.action = Fault::Action::CloseAfter, .times = 1});
  Outcome order;
  userModel()->GetOrvelDataMethod("/found/payForOrder", {{"id", "10001"}, {"uuid", "g102"}}, order.completion());
  ASSERT_TRUE(order.wait());
  EXPECT_TRUE(order.error);
  EXPECT_EQ(server().requests("/found/payForOrder").size(), 1u);
}

TEST(NetworkMonitorTest, ReportsSetTheFlagsAndAConnectionPostsTheResumeNotification) {
  using Status = kit::Reachability::Status;
  // A local manager, so the reports come from the calls below. Before the first one it assumes a
  // network, though not Wi-Fi.
  WJNetworkManager manager;
  EXPECT_TRUE(manager.isNetworkAviliable());
  EXPECT_FALSE(manager.isNetworkWifi());

  int resumed = 0;
  const auto token = kit::NotificationCenter::defaultCenter().addObserver(
      WJNetworkManager::kNetworkResumeAviliableNotification, [&](const kit::Notification& note) {
        EXPECT_TRUE(kit::RunLoop::main().isCurrentThread());
        EXPECT_EQ(note.object, nullptr);
        ++resumed;
      });
  kit::LogCapture log;
  // A connected report posts the notification even if the network was already there: the first
  // three steps count 1, 2, 3. A loss leaves the Wi-Fi flag as it was, so after WiFi and then
  // NotReachable it still reads true; check availability before relying on it.
  const struct {
    Status status;
    bool available;
    bool wifi;
    int resumed;
    const char* line;
  } steps[] = {
      {Status::ReachableViaWiFi, true, true, 1, "network access is ready isWAN 0 isWifi 1"},
      {Status::ReachableViaWWAN, true, false, 2, "network access is ready isWAN 1 isWifi 0"},
      {Status::ReachableViaWiFi, true, true, 3, "network access is ready isWAN 0 isWifi 1"},
      {Status::NotReachable, false, true, 3, "network access lost !!"},
      {Status::ReachableViaWWAN, true, false, 4, "network access is ready isWAN 1 isWifi 0"},
      {Status::NotDetermined, false, false, 4, "network access lost !!"},
  };
  for (const auto& step : steps) {
    manager.reachabilityStatusChanged(step.status);
    // Lets the posted notification reach its observer on the main loop before the counts are
    // compared.
    kit::RunLoop::main().drain();
    EXPECT_EQ(manager.isNetworkAviliable(), step.available) << kit::Reachability::describe(step.status);
    EXPECT_EQ(manager.isNetworkWifi(), step.wifi) << kit::Reachability::describe(step.status);
    EXPECT_EQ(resumed, step.resumed) << kit::Reachability::describe(step.status);
    EXPECT_EQ(log.lines().back(), step.line);
  }
  kit::NotificationCenter::defaultCenter().removeObserver(token);
}

// The monitor waits for the application's launch, as the platform reports it: after the
// delegate's launch method has returned.
TEST(NetworkMonitorTest, TheSharedMonitorStartsWhenLaunchingHasFinished) {
  using Status = kit::Reachability::Status;
  // Asks for the network from inside the launch method. The answer is true even when the source
  // says NotReachable, since no report has come in yet.
  struct Delegate : kit::ApplicationDelegate {
    bool availableDuringLaunch = false;
    bool application(kit::Application&, const Value&) override {
      availableDuringLaunch = WJNetworkManager::hasNetwork();
      return true;
    }
  };
  const struct {
    Status status;
    bool available;
    bool wifi;
    const char* line;
  } cases[] = {
      {Status::NotReachable, false, false, "network access lost !!"},
      {Status::ReachableViaWiFi, true, true, "network access is ready isWAN 0 isWifi 1"},
      {Status::ReachableViaWWAN, true, false, "network access is ready isWAN 1 isWifi 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kit::Reachability::describe(c.status));
    // Each round needs a manager that has not seen a launch; one from an earlier round has already
    // stopped listening.
    WJNetworkManager::reset();
    kit::Reachability::setDefaultSource([status = c.status] { return status; });
    auto manager = WJNetworkManager::sharedManager();
    int resumed = 0;
    const auto token = kit::NotificationCenter::defaultCenter().addObserver(
        WJNetworkManager::kNetworkResumeAviliableNotification, [&](const kit::Notification&) { ++resumed; });
    kit::LogCapture log;

    auto delegate = std::make_shared<Delegate>();
    auto& application = kit::Application::sharedApplication();
    application.setDelegate(delegate);
    application.launch();
    EXPECT_TRUE(delegate->availableDuringLaunch);
    EXPECT_EQ(kit::NotificationCenter::defaultCenter().observerCount(
                  WJNetworkManager::kApplicationDidFinishLaunchingNotification),
              0u)
        << "it listens once";
    // The log line is the one sign common to all three rounds: in the lost case no notification
    // comes, so waiting for that would time out.
    EXPECT_TRUE(kit::RunLoop::main().runUntil(
        [&] {
          const auto lines = log.lines();
          return std::find(lines.begin(), lines.end(), c.line) != lines.end();
        },
        5s));
    // The line may be logged before the notification is delivered, so the loop is emptied before
    // counting.
    kit::RunLoop::main().drain();
    EXPECT_EQ(manager->isNetworkAviliable(), c.available);
    EXPECT_EQ(manager->isNetworkWifi(), c.wifi);
    EXPECT_EQ(resumed, c.available ? 1 : 0);

    // Undone in each round, since the next one launches the same shared application and adds an
    // observer of its own.
    application.reset();
    kit::NotificationCenter::defaultCenter().removeObserver(token);
  }
  kit::Reachability::setDefaultSource({});
  WJNetworkManager::reset();
}

}  // namespace
