// Injected faults, seen on a plain socket so that every byte the server sends is visible.
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "ServerTestSupport.h"

namespace filmframe::server::testing {
namespace {

using namespace std::chrono_literals;
using FaultTest = ServerTest;

// Returns the body alone, so a caller compares content and not headers, which may differ between
// two replies.
std::string normalStartPage(Server& server) {
  return rawGet(server.port(), "/main/startPage").body();
}

// Runs a table of faults against one path. Nothing clears the path between cases, so each setFault
// has to replace the one before it, and a fault without a count stays in force until then.
TEST_F(FaultTest, EachFaultKindSpoilsTheReplyAsDescribed) {
  const std::string normal = normalStartPage(server());
  // The checks lean on this reference: an empty one would let the delay case match an empty body,
  // and no truncated body could be both non-empty and shorter.
  ASSERT_FALSE(normal.empty());
  struct Case {
    const char* name;
    Fault fault;
    std::function<void(const RawExchange&)> check;
  };
  const Case cases[] = {
      {"delay", Fault{.delay = 300ms},
       [&](const RawExchange& raw) {
         // Only a lower bound, since scheduling can add time to the delay but not take any away.
         EXPECT_GE(raw.elapsed, 300ms);
         // rfind with position 0 can match only at the very start, so a result of 0 means "begins
         // with" and anything else is npos.
         EXPECT_EQ(raw.headers().rfind("HTTP/1.1 200", 0), 0u);
         EXPECT_EQ(raw.body(), normal);
       }},
      {"status", Fault{.status = 503},
       [&](const RawExchange& raw) {
         EXPECT_EQ(raw.headers().rfind("HTTP/1.1 503", 0), 0u) << raw.headers();
         EXPECT_LT(raw.elapsed, 2s);
       }},
      {"status with a body", Fault{.status = 500, .body = "boom"},
       [&](const RawExchange& raw) {
         EXPECT_EQ(raw.headers().rfind("HTTP/1.1 500", 0), 0u) << raw.headers();
         EXPECT_EQ(raw.body(), "boom");
       }},
      {"redirect", Fault{.status = 302, .location = "/web/about.html"},
       [&](const RawExchange& raw) {
         EXPECT_EQ(raw.headers().rfind("HTTP/1.1 302", 0), 0u) << raw.headers();
         EXPECT_NE(raw.headers().find("Location: /web/about.html"), std::string::npos) << raw.headers();
       }},
      {"close", Fault{.action = Fault::Action::Close},
       [&](const RawExchange& raw) {
         EXPECT_TRUE(raw.closedByServer);
         // bytes holds the raw reply, status line included, so this rules out even a bare header.
         EXPECT_EQ(raw.bytes, "") << "not a byte of a reply";
       }},
      {"not JSON", Fault{.action = Fault::Action::NotJson},
       [&](const RawExchange& raw) {
         EXPECT_EQ(raw.headers().rfind("HTTP/1.1 200", 0), 0u);
         EXPECT_FALSE(raw.body().empty());
         // The false argument turns exceptions off: text that does not parse comes back as a
         // discarded value instead of throwing out of the check.
         EXPECT_TRUE(nlohmann::json::parse(raw.body(), nullptr, false).is_discarded())
             << raw.body();
       }},
      {"truncated", Fault{.action = Fault::Action::Truncated},
       [&](const RawExchange& raw) {
         EXPECT_TRUE(raw.closedByServer);
         EXPECT_EQ(raw.headers().rfind("HTTP/1.1 200", 0), 0u);
         // The header still promises the full length while fewer bytes arrive. For a page of 1000
         // bytes it says 1000, and a client learns of the loss only by counting.
         EXPECT_EQ(raw.contentLength(), normal.size());
         EXPECT_LT(raw.body().size(), normal.size());
         EXPECT_FALSE(raw.body().empty());
         // The roles are swapped here: the full page must begin with the part that was received.
         EXPECT_EQ(normal.rfind(raw.body(), 0), 0u) << "a prefix of the real reply";
       }},
      {"delay then close", Fault{.delay = 200ms, .action = Fault::Action::Close},
       [&](const RawExchange& raw) {
         EXPECT_GE(raw.elapsed, 200ms);
         EXPECT_EQ(raw.bytes, "");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server's own record of the request is checked below, so this path must be asked for once
    // after the fault is set.
    server().setFault("/main/startPage", c.fault);
    c.check(rawGet(server().port(), "/main/startPage"));
    // Other paths are untouched, and the spoiled request was still recorded.
    EXPECT_EQ(rawGet(server().port(), "/set/updateVersion").headers().rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_TRUE(server().waitForRequest("/main/startPage", 1s));
    // Forgets this round's requests, or the next case's waitForRequest would be satisfied by an
    // old one.
    server().clearRequests();
  }
  // The last case leaves its delay and close in force, and the comparison below would then see an
  // empty body.
  server().clearFault("/main/startPage");
  EXPECT_EQ(normalStartPage(server()), normal);
}

TEST_F(FaultTest, ACountedFaultLiftsItselfAndAPathsOwnFaultBeatsTheWildcard) {
  server().setFault("/main/startPage", Fault{.status = 502, .times = 2});
  server().setFault("*", Fault{.status = 504});
  server().setFault("/set/updateVersion", Fault{.status = 418});
  auto status = [&](const char* target) {
    const std::string head = rawGet(server().port(), target).headers();
    // In "HTTP/1.1 502" the status starts at index 9 and ends at 12, hence the length check. A
    // shorter head, such as the empty one of a closed connection, is returned whole so that a
    // failure shows it.
    return head.size() >= 12 ? head.substr(9, 3) : head;
  };
  // The order of these requests matters, as each one to this path uses up one of the two counted
  // replies.
  EXPECT_EQ(status("/main/startPage"), "502");
  EXPECT_EQ(status("/main/startPage"), "502");
  EXPECT_EQ(status("/main/startPage"), "504") << "the wildcard takes over";
  EXPECT_EQ(status("/set/updateVersion"), "418");
  EXPECT_EQ(status("/user/login"), "504");
  EXPECT_EQ(status("/__control/faults"), "200") << "control paths are never spoiled";
  // The faults on "*" and /set/updateVersion carry no count, so they last until they are cleared
  // here.
  server().clearFaults();
  EXPECT_EQ(status("/user/login"), "200");
  EXPECT_EQ(status("/set/updateVersion"), "200");
}

// Two requests on one path told apart by what they ask for, as pages of a list are.
TEST_F(FaultTest, AFaultNarrowedByParametersSpoilsOnlyTheRequestsCarryingThem) {
  server().setFault("/found/foundAdvert?page=1", Fault{.status = 502, .times = 1});
  server().setFault("/found/foundAdvert", Fault{.status = 503});
  auto status = [&](const char* target) {
    const std::string head = rawGet(server().port(), target).headers();
    return head.size() >= 12 ? head.substr(9, 3) : head;
  };
  // page=2 does not match the narrowed fault, so the plain path's answers and the single use is
  // left for the next request.
  EXPECT_EQ(status("/found/foundAdvert?page=2&pagesize=5"), "503");
  // Parameters match whatever their order and whatever others come with them.
  EXPECT_EQ(status("/found/foundAdvert?pagesize=5&page=1"), "502");
  EXPECT_EQ(status("/found/foundAdvert?page=1"), "503") << "used up: the plain path's again";
  // Without this the plain path's 503 would answer the request below that lacks id, hiding that
  // the narrowed fault did not match.
  server().clearFault("/found/foundAdvert");
  server().setFault("/found/foundAdvert?page=1&id=7", Fault{.status = 502});
  EXPECT_EQ(status("/found/foundAdvert?page=1"), "200") << "every listed parameter must match";
  EXPECT_EQ(status("/found/foundAdvert?id=7&page=1"), "502");
}

TEST_F(FaultTest, FaultsAreSetAndClearedOverHttp) {
  struct Case {
    std::string query;
    std::string expectedStart;  // of the raw reply to /main/startPage
  };
  const Case cases[] = {
      {"status=503", "HTTP/1.1 503"},
      {"action=close", ""},
      {"action=notjson&body=%3Chtml%3E", "HTTP/1.1 200"},
      {"action=truncate&status=500", "HTTP/1.1 500"},
      {"status=301&location=%2Fweb%2Fabout.html", "HTTP/1.1 301"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto set = client().Get(("/__control/fault?path=/main/startPage&" + c.query).c_str());
    ASSERT_TRUE(set);
    ASSERT_EQ(set->status, 200) << set->body;
    const RawExchange raw = rawGet(server().port(), "/main/startPage");
    EXPECT_EQ(raw.bytes.substr(0, c.expectedStart.size()), c.expectedStart);
    ASSERT_TRUE(client().Get("/__control/fault/clear?path=/main/startPage"));
    EXPECT_EQ(rawGet(server().port(), "/main/startPage").headers().rfind("HTTP/1.1 200", 0), 0u);
  }

  auto delayed = client().Get("/__control/fault?path=/main/startPage&delay=250&times=1");
  ASSERT_TRUE(delayed);
  auto listed = client().Get("/__control/faults");
  ASSERT_TRUE(listed);
  // The delay is listed as a number of milliseconds under its path. Asking for the list does not
  // spend the fault's single use, which the next request needs.
  EXPECT_EQ(nlohmann::json::parse(listed->body)["/main/startPage"]["delay"], 250);
  EXPECT_GE(rawGet(server().port(), "/main/startPage").elapsed, 250ms);
  EXPECT_LT(rawGet(server().port(), "/main/startPage").elapsed, 250ms) << "used up";

  // In turn: no path, a negative delay, a status below 100, an unknown action and a count that is
  // not a number.
  for (const char* bad :
       {"/__control/fault?delay=10", "/__control/fault?path=/a&delay=-1",
        "/__control/fault?path=/a&status=99", "/__control/fault?path=/a&action=explode",
        "/__control/fault?path=/a&times=x"}) {
    SCOPED_TRACE(bad);
    auto refused = client().Get(bad);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
  }
  // Empty for two reasons: a refused request leaves no half-made fault behind, and the counted
  // delay is gone once used.
  EXPECT_EQ(nlohmann::json::parse(client().Get("/__control/faults")->body),
            nlohmann::json::object());
}

TEST_F(FaultTest, ADelayedPathDoesNotHoldUpOthers) {
  server().setFault("/slow", Fault{.delay = 1500ms});
  auto slow =
      std::async(std::launch::async, [port = server().port()] { return rawGet(port, "/slow"); });
  // The second request may go out only once the slow one has arrived. The one-second limit is
  // shorter than the delay, so the request has to be recorded before its reply is due.
  ASSERT_TRUE(server().waitForRequest("/slow", 1s));
  const RawExchange fast = rawGet(server().port(), "/main/startPage");
  EXPECT_LT(fast.elapsed, 1000ms);
  EXPECT_GE(slow.get().elapsed, 1500ms);
}

TEST(ServerLifecycle, StopInterruptsADelayAndFreesThePort) {
  Server server(testOptions());
  ASSERT_TRUE(server.start());
  const int port = server.port();
  // Far longer than the bounds below, so neither stop nor the waiting client can meet them by
  // sitting the delay out.
  server.setFault("/main/startPage", Fault{.delay = 20s});
  auto pending = std::async(std::launch::async, [port] { return rawGet(port, "/main/startPage"); });
  // Stopping before the request has arrived would leave no delay to interrupt.
  ASSERT_TRUE(server.waitForRequest("/main/startPage", 2s));
  // A keep-alive connection that sits idle must not hold the stop up either.
  httplib::Client idle("127.0.0.1", port);
  idle.set_keep_alive(true);
  ASSERT_TRUE(idle.Get("/set/updateVersion"));

  const auto started = std::chrono::steady_clock::now();
  server.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_FALSE(server.running());
  // The port reads 0 once stopped, which is why it was saved earlier for the restart on the same
  // number.
  EXPECT_EQ(server.port(), 0);
  EXPECT_LT(pending.get().elapsed, 5s);

  Server again(testOptions({.port = port}));
  EXPECT_TRUE(again.start()) << "the port is free again";
}

TEST(ServerLifecycle, StartsStopsAndRestarts) {
  Server server(testOptions());
  EXPECT_EQ(server.port(), 0);
  EXPECT_FALSE(server.running());
  server.stop();  // stopping a server that never ran is harmless
  ASSERT_TRUE(server.start());
  const int port = server.port();
  EXPECT_TRUE(server.start()) << "starting twice keeps the first";
  EXPECT_EQ(server.port(), port);
  EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(port));

  Server rival(testOptions({.port = port}));
  EXPECT_FALSE(rival.start()) << "the port is taken";

  // The second call finds the server already stopped and must change nothing, so the start below
  // still works.
  server.stop();
  server.stop();
  ASSERT_TRUE(server.start());
  // The port is read afresh, as it went back to 0 on stopping.
  httplib::Client client("127.0.0.1", server.port());
  auto result = client.Get("/main/startPage");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);

  Server nowhere(testOptions({.dataDir = "/nonexistent/filmframe-data"}));
  EXPECT_FALSE(nowhere.start());
}

// No request is made and stop is not called, so the destructor alone ends each server. Several
// rounds give a race between starting and stopping more chances to show.
TEST(ServerLifecycle, ServersStoppedRightAfterStartingShutDownCleanly) {
  for (int i = 0; i < 5; ++i) {
    Server server(testOptions());
    ASSERT_TRUE(server.start());
  }
}

}  // namespace
}  // namespace filmframe::server::testing
