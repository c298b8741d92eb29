// Requests on one kept-alive connection against the same requests each on a new connection, on
// the sample server over loopback.
//
// The app reuses its connections for every request, so a request on a kept-alive connection must
// cost no more than one on a fresh connection (which pays for its own handshake). A server that
// lets Nagle's algorithm hold a reply's body until the client acknowledges its headers adds a
// delayed acknowledgement, some 40 ms, to every kept-alive request. The figure is the time of 200
// kept-alive requests over the time of 200 requests on new connections; target at most 1.2x.
#include <httplib.h>

#include <chrono>
#include <cstdio>

#include "BenchMain.h"
#include "filmframe/server/Server.h"

namespace {

constexpr int kRequests = 200;
// A small JSON reply of the sample data, as most of the app's requests get.
constexpr const char* kPath = "/set/isSign?id=10001";

double gKeptAliveSeconds = 0;
double gNewConnectionSeconds = 0;

filmframe::server::Server& server() {
  static filmframe::server::Server server([] {
    filmframe::server::Server::Options options;
    options.passwordCost = filmframe::server::Server::kLowestPasswordCost;
    options.dataDir = filmframe::server::Server::fixtureDataDir();
    return options;
  }());
  static const bool started = server.start();
  (void)started;
  return server;
}

template <typename Body>
double timed(Body body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_KeptAlive(benchmark::State& state) {
  for (auto _ : state) {
    httplib::Client client("127.0.0.1", server().port());
    client.set_keep_alive(true);
    bool ok = true;
    gKeptAliveSeconds += timed([&] {
      for (int i = 0; i < kRequests; ++i) ok = ok && client.Get(kPath);
    });
    if (!ok) state.SkipWithError("a kept-alive request failed");
  }
  gKeptAliveSeconds /= static_cast<double>(state.iterations());
}

void BM_NewConnections(benchmark::State& state) {
  for (auto _ : state) {
    bool ok = true;
    gNewConnectionSeconds += timed([&] {
      for (int i = 0; i < kRequests; ++i) {
        httplib::Client client("127.0.0.1", server().port());
        ok = ok && client.Get(kPath);
      }
    });
    if (!ok) state.SkipWithError("a request on a new connection failed");
  }
  gNewConnectionSeconds /= static_cast<double>(state.iterations());
}

BENCHMARK(BM_KeptAlive)->Unit(benchmark::kMillisecond)->Iterations(briefRun() ? 1 : 3);
BENCHMARK(BM_NewConnections)->Unit(benchmark::kMillisecond)->Iterations(briefRun() ? 1 : 3);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, [] {
    if (gKeptAliveSeconds > 0 && gNewConnectionSeconds > 0) {
      const double ratio = gKeptAliveSeconds / gNewConnectionSeconds;
      summary("%d requests kept alive / on new connections: %.2fx (%.1f ms against %.1f ms; target at most 1.20x)%s",
                  kRequests, ratio, gKeptAliveSeconds * 1e3, gNewConnectionSeconds * 1e3,
                  ratio > 1.2 ? " ABOVE TARGET" : "");
    }
  });
}
