// The filmframe-server binary run as a child process, as scripts run it.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestSupport.h"

// Starts the server program as a child process, learns its port from the first line it prints,
// talks to it over HTTP and checks how it exits. Child owns the process and the reading end of a
// pipe joined to its standard output, and its destructor ends whatever still runs when an
// assertion leaves a test early. The usual order is readLine, requests, signal, waitForExit,
// because with port 0 the port is unknown until the line arrives. The environment declared here is
// handed on to the child.
extern char** environ;

namespace filmframe::server::testing {
namespace {

// How long a line or an exit may take: a started binary on a busy machine, sanitized, can take
// many seconds where it takes milliseconds alone; a passing case never waits it out.
constexpr std::chrono::milliseconds kPatience{60000};

// The environment variable wins. Otherwise the path is worked out from the link to the running
// test program, so the working directory does not matter.
std::filesystem::path serverBinary() {
  if (const char* path = std::getenv("FILMFRAME_SERVER_BIN")) return path;
  // build/tests/server_tests → build/server/filmframe-server
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "server" /
         "filmframe-server";
}

// A positive pid_ means a child that has not been reaped yet; waitForExit puts it back to -1 once
// it has collected the status.
class Child {
 public:
  // The arguments are taken by value because posix_spawn wants pointers to mutable characters, and
  // these strings stay alive until it returns.
  explicit Child(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output goes into the pipe; error messages still appear in the test's own
    // output.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string binary = serverBinary().string();
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (auto& arg : args) argv.push_back(arg.data());
    // The argument array must end with a null pointer, which is how its length is found.
    argv.push_back(nullptr);
    // Failure is reported by the return value and leaves the pid unspecified, so it is set back to
    // -1 for started() and the destructor.
    if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its writing end, or reading would never see the end of the output
    // after the child exits.
    close(fds[1]);
    out_ = fds[0];
  }
  // SIGKILL cannot be caught, so the wait that follows ends, and it keeps the dead child from
  // lingering as a zombie.
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  bool started() const { return pid_ > 0; }

  // The first line the child prints, waiting up to `timeout`.
  std::string readLine(std::chrono::milliseconds timeout) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // The time left is worked out anew for each byte and kept at 1 or more, because poll takes a
      // negative timeout as waiting forever.
      if (poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 1))) <= 0) break;
      char c;
      // Reading one byte at a time leaves everything after the newline in the pipe, so a second
      // call returns the next line. At the end of the output, the text read so far is returned.
      if (read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }

  // The exit status, -1 when it did not end within `timeout` or ended by a signal.
  int waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      // WNOHANG makes this return 0 while the child runs, so the loop can keep to its deadline.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Once reaped, the number may be given to another process, so the destructor must no
        // longer signal it.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  // Call this before waitForExit has reaped the child, while pid_ still names it.
  void signal(int number) { kill(pid_, number); }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

using namespace std::chrono_literals;

TEST(ServerBinary, PortZeroPrintsTheChosenPortServesAndStopsOnSignals) {
  // Each signal gets a fresh child, since the first one has ended.
  for (int stopSignal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(stopSignal));
    Child child({"--port", "0", "--quiet"});
    ASSERT_TRUE(child.started()) << serverBinary();
    const std::string line = child.readLine(kPatience);
    std::smatch match;
    // The whole line must match, and the captured digits are the port to connect to.
    ASSERT_TRUE(std::regex_match(
        line, match, std::regex(R"(filmframe-server listening on http://127\.0\.0\.1:(\d+))")))
        << "'" << line << "'";
    const int port = std::stoi(match[1]);
    EXPECT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    auto reply = client.Get("/main/startPage");
    ASSERT_TRUE(reply);
    EXPECT_EQ(nlohmann::json::parse(reply->body)["code"], "0") << "the compiled-in sample data";

    child.signal(stopSignal);
    // Exit status 0 means the program handled the signal and returned; a child killed by it would
    // give -1.
    EXPECT_EQ(child.waitForExit(kPatience), 0);
  }
}

TEST(ServerBinary, AnswersTheControlPathsOnlyWhenStartedWithControl) {
  for (bool control : {false, true}) {
    SCOPED_TRACE(control);
    std::vector<std::string> args = {"--port", "0", "--quiet"};
    if (control) args.push_back("--control");
    Child child(args);
    const std::string line = child.readLine(kPatience);
    const auto colon = line.rfind(':');
    // Without a colon there is no port to read. This also stops the test when the child printed
    // nothing.
    ASSERT_NE(colon, std::string::npos) << line;
    httplib::Client client("127.0.0.1", std::stoi(line.substr(colon + 1)));
    auto faults = client.Get("/__control/faults");
    ASSERT_TRUE(faults);
    // Without the option the control path must look like any unknown path.
    EXPECT_EQ(faults->status, control ? 200 : 404);
    child.signal(SIGTERM);
    EXPECT_EQ(child.waitForExit(kPatience), 0);
  }
}

TEST(ServerBinary, UsesTheDataFolderItIsGiven) {
  TempDataDir data;
  // The file's place below routes is the request path: routes/only/here.json answers /only/here.
  data.write("routes/only/here.json", R"({"code": "0", "comment": "mine"})");
  Child child({"--port", "0", "--quiet", "--data", data.path().string()});
  const std::string line = child.readLine(kPatience);
  const auto colon = line.rfind(':');
  ASSERT_NE(colon, std::string::npos) << line;
  httplib::Client client("127.0.0.1", std::stoi(line.substr(colon + 1)));
  auto reply = client.Get("/only/here");
  ASSERT_TRUE(reply);
  EXPECT_EQ(nlohmann::json::parse(reply->body)["comment"], "mine");
  auto sample = client.Get("/main/startPage");
  ASSERT_TRUE(sample);
  // A given folder replaces the compiled-in sample data and is not laid over it.
  EXPECT_EQ(sample->status, 404);
}

TEST(ServerBinary, KeepsItsStateFileAndPrintsEachSmsCodeEvenWhenQuiet) {
  TempDataDir folder;
  const std::string state = (folder.path() / "state.sqlite").string();
  // The first run registers an account and the second logs in to it, so the account must have come
  // from the state file. The folder lives outside the loop to outlast both children.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Child child({"--port", "0", "--quiet", "--state", state});
    const std::string line = child.readLine(kPatience);
    const auto colon = line.rfind(':');
    ASSERT_NE(colon, std::string::npos) << line;
    httplib::Client client("127.0.0.1", std::stoi(line.substr(colon + 1)));
    if (run == 0) {
      ASSERT_TRUE(client.Get("/user/sendYzm?mobile=13755550000"));
      // This is the second line of output, after the one with the port.
      EXPECT_EQ(child.readLine(kPatience), "SMS 13755550000 246810");
      ASSERT_TRUE(client.Get("/user/regist?mobile=13755550000&password=pw"));
    } else {
      auto reply = client.Get("/user/login?mobile=13755550000&password=pw");
      ASSERT_TRUE(reply);
      EXPECT_EQ(nlohmann::json::parse(reply->body)["code"], "0") << reply->body;
    }
    child.signal(SIGTERM);
    EXPECT_EQ(child.waitForExit(kPatience), 0);
  }
}

TEST(ServerBinary, BadArgumentsAndAMissingDataFolderEndWithAnError) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  // Status 2 is for arguments that cannot be used, such as port 70000 above the limit of 65535.
  // Status 1 is for well-formed arguments whose folder or state file cannot be opened; /dev/null
  // is no directory, so nothing can be created below it.
  const Case cases[] = {
      {{"--port", "http"}, 2},
      {{"--port", "70000"}, 2},
      {{"--port"}, 2},
      {{"--colour"}, 2},
      {{"--port", "0", "--data", "/nonexistent/filmframe-data"}, 1},
      {{"--port", "0", "--state", "/dev/null/s.sqlite"}, 1},
      {{"--state"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    Child child(c.args);
    // No signal is sent: the child has to end by itself, and one that kept serving would give -1
    // after the timeout.
    EXPECT_EQ(child.waitForExit(kPatience), c.exitCode);
  }
}

}  // namespace
}  // namespace filmframe::server::testing
