// The sample server under load, in-process over loopback, on plain kept-alive sockets:
// - requests per second of the start page, a list page and a cached picture at 1, 16, 64 and 256
//   kept-alive connections;
// - a normal client's p99 latency while 256 busy kept-alive clients (a small request every 0.9 s
//   each) and 16 slow clients (a byte of a request every half second) run, against its p99 on
//   the idle server; target at most 50 ms;
// - the process's resident memory after 10,000 requests with 2 MB bodies, and after 1,000
//   distinct picture sizes; target at most 200 MB each;
// - the start page's requests served by the server after all that against a fresh server in the
//   same process, both answering at once from one pool of requests, so the machine's load weighs
//   on both alike (the median of several rounds); target at least 0.9x (a log that slows once
//   full would fall here).
//
// Run with a small --benchmark_min_time (as CI runs every benchmark) it does a hundredth of the
// work, in a few seconds, and prints the same summary.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "filmframe/server/Server.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A hundredth of the work when the run asks for a minimal time.
bool gBrief = false;
int scaled(int full) { return gBrief ? std::max(10, full / 100) : full; }

filmframe::server::Server::Options serverOptions() {
  filmframe::server::Server::Options options;
  options.passwordCost = filmframe::server::Server::kLowestPasswordCost;
  return options;
}

filmframe::server::Server& server() {
  static filmframe::server::Server server(serverOptions());
  static const bool started = server.start();
  (void)started;
  return server;
}

double residentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

// One kept-alive client connection on a blocking socket.
class Connection {
 public:
  explicit Connection(int port = server().port()) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    int yes = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool send(const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  // The status of one whole reply (with a Content-Length), -1 when the connection ended.
  int reply() {
    std::size_t headEnd;
    while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return -1;
    }
    const int status = std::atoi(buffer_.c_str() + 9);
    std::size_t length = 0;
    const char* key = "Content-Length: ";
    if (const auto at = buffer_.find(key); at != std::string::npos && at < headEnd) {
      length = std::strtoul(buffer_.c_str() + at + std::strlen(key), nullptr, 10);
    }
    while (buffer_.size() < headEnd + 4 + length) {
      if (!fill()) return -1;
    }
    buffer_.erase(0, headEnd + 4 + length);
    return status;
  }
  int get(const std::string& target) {
    return send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") ? reply() : -1;
  }
  bool connected() const { return fd_ >= 0; }

 private:
  bool fill() {
    char chunk[65536];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  int fd_ = -1;
  std::string buffer_;
};

// `total` GETs of `target` spread over `connections` kept-alive connections to `port`; requests a
// second, 0 when any failed.
double throughput(const std::string& target, int connections, int total, int port = server().port()) {
  std::atomic<int> left{total};
  std::atomic<bool> failed{false};
  std::vector<std::thread> clients;
  const auto start = Clock::now();
  for (int c = 0; c < connections; ++c) {
    clients.emplace_back([&] {
      Connection connection(port);
      while (left.fetch_sub(1) > 0) {
        if (connection.get(target) != 200) {
          failed = true;
          return;
        }
      }
    });
  }
  for (auto& client : clients) client.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return failed ? 0 : total / seconds;
}

const char* kTargets[][2] = {{"start page", "/main/startPage"},
                             {"list page", "/movie/getTLibraryTemplate"},
                             {"cached picture", "/pic/about.jpg?w=200&h=100"}};
const int kConnections[] = {1, 16, 64, 256};
double gRate[3][4] = {};
double gIdleP99 = 0, gLoadedP99 = 0;
double gBodiesMb = 0, gPicturesMb = 0, gRestingMb = 0;
double gRateRatio = 0, gRateSpread[2] = {};
constexpr int kRounds = 7;

void BM_Throughput(benchmark::State& state) {
  for (auto _ : state) {
    for (int t = 0; t < 3; ++t) {
      for (int c = 0; c < 4; ++c) {
        gRate[t][c] = throughput(kTargets[t][1], kConnections[c], scaled(4000) + kConnections[c]);
        if (gRate[t][c] == 0) state.SkipWithError("a request failed");
      }
    }
  }
}

// The p99 of `count` requests of a normal client, each on its kept-alive connection.
double normalP99(int count) {
  Connection normal;
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    if (normal.get("/set/isSign?id=10001") != 200) return 1e9;
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[std::min(times.size() - 1, times.size() * 99 / 100)];
}

void BM_NormalClientBesideBusyAndSlowOnes(benchmark::State& state) {
  for (auto _ : state) {
    gIdleP99 = normalP99(scaled(400));
    std::atomic<bool> done{false};
    std::vector<std::thread> crowd;
    for (int i = 0; i < 256; ++i) {
      crowd.emplace_back([&, i] {
        Connection busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(i * 900 / 256));
        while (!done && busy.get("/main/startPage") == 200) {
          for (int wait = 0; wait < 9 && !done; ++wait) std::this_thread::sleep_for(100ms);
        }
      });
    }
    for (int i = 0; i < 16; ++i) {
      crowd.emplace_back([&] {
        // Each starts again once the server cuts it.
        const std::string head = "GET /main/startPage HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        while (!done) {
          Connection slow;
          for (std::size_t at = 0; !done && at < head.size() && slow.send(head.substr(at, 1)); ++at) {
            for (int wait = 0; wait < 5 && !done; ++wait) std::this_thread::sleep_for(100ms);
          }
        }
      });
    }
    std::this_thread::sleep_for(1s);  // every busy client has sent once
    gLoadedP99 = normalP99(scaled(400));
    done = true;
    for (auto& client : crowd) client.join();
  }
}

void BM_MemoryAfterBodiesAndPictureSizes(benchmark::State& state) {
  for (auto _ : state) {
    gRestingMb = residentMegabytes();
    // A feedback form just under the 2 MB a form may have.
    const std::string body = "id=10001&contack=qq&feedback=" + std::string((std::size_t{2} << 20) - 64, 'x');
    const std::string request = "POST /set/feedback HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    std::atomic<int> left{scaled(10000)};
    std::vector<std::thread> senders;
    for (int i = 0; i < 8; ++i) {
      senders.emplace_back([&] {
        Connection connection;
        while (left.fetch_sub(1) > 0 && connection.send(request) && connection.reply() == 200) {
        }
      });
    }
    for (auto& sender : senders) sender.join();
    gBodiesMb = residentMegabytes();

    std::atomic<int> next{0};
    const int sizes = scaled(1000);
    std::vector<std::thread> askers;
    for (int i = 0; i < 16; ++i) {
      askers.emplace_back([&] {
        Connection connection;
        for (int n; (n = next.fetch_add(1)) < sizes;) {
          // Distinct boxes within the stored 600 x 300.
          const std::string target = "/pic/about.jpg?w=" + std::to_string(100 + n % 500) + "&h=" + std::to_string(50 + n / 500);
          if (connection.get(target) != 200) return;
        }
      });
    }
    for (auto& asker : askers) asker.join();
    gPicturesMb = residentMegabytes();
  }
}

// Requests served by each of two servers whose clients draw `total` requests from one pool at
// the same time, `connections` kept-alive connections each: whatever load the machine has then
// weighs on both alike. Empty when any request failed.
std::vector<int> servedSideBySide(const std::vector<int>& ports, int connections, int total) {
  std::atomic<int> left{total};
  std::atomic<bool> failed{false};
  std::vector<std::atomic<int>> served(ports.size());
  // Every client connects before any asks: the first started would otherwise have the pool.
  std::latch connected(static_cast<std::ptrdiff_t>(connections * ports.size()));
  std::vector<std::thread> clients;
  for (int c = 0; c < connections; ++c) {
    for (std::size_t p = 0; p < ports.size(); ++p) {
      clients.emplace_back([&, p] {
        Connection connection(ports[p]);
        connected.arrive_and_wait();
        while (left.fetch_sub(1) > 0) {
          if (connection.get("/main/startPage") != 200) {
            failed = true;
            return;
          }
          ++served[p];
        }
      });
    }
  }
  for (auto& client : clients) client.join();
  if (failed) return {};
  std::vector<int> counts;
  for (const auto& count : served) counts.push_back(count);
  return counts;
}

// The server that has served all of the above against one that has served nothing, both
// answering at once, in several rounds of which the median counts.
void BM_ThroughputAfterAllThatAgainstAFreshServer(benchmark::State& state) {
  for (auto _ : state) {
    filmframe::server::Server fresh(serverOptions());
    if (!fresh.start()) {
      state.SkipWithError("the fresh server did not start");
      return;
    }
    // A first round warms the fresh server (its threads, its files) and is not counted.
    std::vector<double> ratios;
    for (int round = -1; round < kRounds; ++round) {
      const auto served = servedSideBySide({server().port(), fresh.port()}, 8, std::max(800, scaled(8000)));
      if (served.empty() || served[1] == 0) {
        state.SkipWithError("a request failed");
        return;
      }
      if (round >= 0) ratios.push_back(static_cast<double>(served[0]) / served[1]);
    }
    std::sort(ratios.begin(), ratios.end());
    gRateRatio = ratios[ratios.size() / 2];
    gRateSpread[0] = ratios.front();
    gRateSpread[1] = ratios.back();
  }
}

BENCHMARK(BM_Throughput)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_NormalClientBesideBusyAndSlowOnes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MemoryAfterBodiesAndPictureSizes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ThroughputAfterAllThatAgainstAFreshServer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The benchmark stands in for the server's own process.
  filmframe::server::Server::configureServerProcess();
  gBrief = briefRun();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::string flag = "--benchmark_min_time=";
    if (arg.rfind(flag, 0) == 0 && std::strtod(arg.c_str() + flag.size(), nullptr) < 0.5) gBrief = true;
  }
  server();
  return runBenchmarks(argc, argv, [](const std::vector<benchmark::BenchmarkReporter::Run>& runs) {
    // A part left out by --benchmark_filter prints nothing: its zeros would read as a failure.
    auto ran = [&](const std::string& name) {
      return std::any_of(runs.begin(), runs.end(), [&](const auto& run) {
        return run.benchmark_name() == name || run.benchmark_name().rfind(name + "/", 0) == 0;
      });
    };
    if (ran("BM_Throughput")) {
      std::printf("requests per second at 1 / 16 / 64 / 256 kept-alive connections%s:\n",
                  gBrief ? " (a hundredth of the work)" : "");
      for (int t = 0; t < 3; ++t) {
        std::printf("  %-15s %8.0f %8.0f %8.0f %8.0f\n", kTargets[t][0], gRate[t][0], gRate[t][1], gRate[t][2], gRate[t][3]);
      }
    }
    if (ran("BM_NormalClientBesideBusyAndSlowOnes")) {
      summary("normal client p99 beside 256 busy and 16 slow clients: %.1f ms (%.1fx its idle %.1f ms; target at most 50 ms)%s",
              gLoadedP99, gIdleP99 > 0 ? gLoadedP99 / gIdleP99 : 0, gIdleP99, gLoadedP99 > 50 ? " ABOVE TARGET" : "");
    }
    if (ran("BM_MemoryAfterBodiesAndPictureSizes")) {
      summary("resident after %d requests with 2 MB bodies: %.0f MB, after %d picture sizes: %.0f MB (at rest %.0f MB; target at most 200 MB)%s",
              scaled(10000), gBodiesMb, scaled(1000), gPicturesMb, gRestingMb,
              std::max(gBodiesMb, gPicturesMb) > 200 ? " ABOVE TARGET" : "");
    }
    if (ran("BM_ThroughputAfterAllThatAgainstAFreshServer")) {
      summary("start page requests served by the server after all these requests / by a fresh one, side by side: "
              "%.2fx (median of %d rounds, which ranged %.2fx to %.2fx; target at least 0.90x)%s",
              gRateRatio, kRounds, gRateSpread[0], gRateSpread[1], gRateRatio < 0.9 ? " BELOW TARGET" : "");
    }
  });
}
