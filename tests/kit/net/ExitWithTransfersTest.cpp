// A process that ends while transfers are still under way must end cleanly. The test runs this
// same binary again as a child that starts slow downloads (plain and TLS) from servers here, waits
// until the servers hold them, and then leaves through exit() the way returning from main does.
// The child must exit with 0: no crash while the network thread runs on during static teardown.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "kit/net/HttpClient.h"

extern char** environ;

namespace kit {
namespace {

using namespace std::chrono_literals;
using testing_net::Certificate;
using testing_net::LoopbackServer;

constexpr const char* kChildBases = "FILMFRAME_TEST_EXIT_BASES";
constexpr int kRequestsPerServer = 3;

// The child's side: start the downloads, wait for the parent's word (stdin closing), then exit.
[[noreturn]] void runChild(const std::string& bases) {
  // Registered before the first request makes the engine and the clock: at exit it runs after
  // everything made later is destroyed, and holds the process there for a moment, so a network
  // thread still running meets the destroyed objects for certain.
  std::atexit([] { std::this_thread::sleep_for(100ms); });
  std::vector<std::shared_ptr<HttpRequest>> requests;
  std::istringstream list(bases);
  for (std::string base; std::getline(list, base, ',');) {
    HttpClient client(base);
    client.setVerifiesCertificates(false);
    for (int i = 0; i < kRequestsPerServer; ++i)
      requests.push_back(client.get(
          "/trickle", nullptr, [](const std::shared_ptr<HttpRequest>&, const Value&) {},
          [](const std::shared_ptr<HttpRequest>&, const HttpError&) {}));
  }
  char word = 0;
  while (::read(STDIN_FILENO, &word, 1) > 0) {
  }
  std::exit(0);
}

// Sends a byte every 2 ms until the test ends (10 s at most), so the client's network thread is
// busy the whole time.
LoopbackServer::Handler trickle(const std::atomic<bool>& over) {
  return [&over](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [&over](std::size_t, httplib::DataSink& sink) {
      for (int i = 0; i < 5000 && !over; ++i) {
        if (!sink.write("x", 1)) return false;
        std::this_thread::sleep_for(2ms);
      }
      sink.done();
      return true;
    });
  };
}

struct Child {
  pid_t pid = -1;
  int toChild = -1;
};

Child spawnChild(const std::string& bases) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string program = self;
  std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  std::vector<char*> argv{program.data(), filter.data(), nullptr};

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kChildBases) + "=" + bases);
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int fds[2];
  if (::pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  Child child;
  const int error = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (error != 0) {
    ::close(fds[1]);
    return {};
  }
  child.toChild = fds[1];
  return child;
}

// Waits up to `limit` for the child to end; one that hangs (a deadlock on the way out) is killed.
bool waitForExit(pid_t pid, int& status, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(HttpEngineExit, ProcessEndsCleanlyWhileTransfersRun) {
  if (const char* bases = std::getenv(kChildBases)) runChild(bases);

  const Certificate certificate = Certificate::selfSigned();
  for (int round = 1; round <= 2; ++round) {
    std::atomic<bool> over{false};
    LoopbackServer plain;
    LoopbackServer tls(certificate);
    // Ends the trickles before the servers stop, however the round ends.
    const std::shared_ptr<void> endTrickles(nullptr, [&over](void*) { over = true; });
    plain.get("/trickle", trickle(over));
    tls.get("/trickle", trickle(over));
    plain.start();
    tls.start();

    const Child child = spawnChild(plain.baseUrl() + "," + tls.baseUrl());
    ASSERT_GT(child.pid, 0);
    int status = 0;
    bool exitedEarly = false;
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (plain.receivedCount() < kRequestsPerServer || tls.receivedCount() < kRequestsPerServer) {
      if (::waitpid(child.pid, &status, WNOHANG) == child.pid) {
        exitedEarly = true;
        break;
      }
      if (std::chrono::steady_clock::now() > limit) break;
      std::this_thread::sleep_for(1ms);
    }
    ::close(child.toChild);
    if (!exitedEarly) {
      ASSERT_TRUE(waitForExit(child.pid, status, 20s)) << "round " << round << ": the child hung on its way out";
    }
    EXPECT_FALSE(exitedEarly) << "round " << round << ": the child ended before its downloads reached the servers";
    ASSERT_TRUE(WIFEXITED(status)) << "round " << round << ": the child died of signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "round " << round;
  }
}

}  // namespace
}  // namespace kit
