// filmframe-server: the sample API server on loopback, until SIGINT or SIGTERM.
//   filmframe-server [--port N] [--data DIR] [--state FILE] [--quiet] [--control]
// With --port 0 it picks a free port; the "listening on" line tells which.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "filmframe/server/Server.h"

namespace {

constexpr int kDefaultPort = 8960;  // the app's default API base

void usage(std::FILE* to) {
  std::fprintf(to,
               "usage: filmframe-server [--port N] [--data DIR] [--state FILE] [--quiet] [--control]\n"
               "  --port N    port on 127.0.0.1 (default %d; 0 picks a free one)\n"
               "  --data DIR  data folder (default %s)\n"
               "  --state FILE  SQLite file of accounts, codes and points (default: in memory)\n"
               "  --quiet     no line per request on stderr\n"
               "  --control   answer /__control/* (recording, faults, accounts) for tests and scripts\n",
               kDefaultPort, filmframe::server::Server::defaultDataDir().c_str());
}

bool parsePort(const std::string& text, int& port) {
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 65535) return false;
  port = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  filmframe::server::Server::configureServerProcess();
  filmframe::server::Server::Options options;
  options.port = kDefaultPort;
  options.logRequests = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      usage(stdout);
      return 0;
    }
    if (arg == "--quiet") {
      options.logRequests = false;
    } else if (arg == "--control") {
      options.control = true;
    } else if (arg == "--port" && i + 1 < argc) {
      if (!parsePort(argv[++i], options.port)) {
        std::fprintf(stderr, "filmframe-server: bad port '%s'\n", argv[i]);
        return 2;
      }
    } else if (arg == "--data" && i + 1 < argc) {
      options.dataDir = argv[++i];
    } else if (arg == "--state" && i + 1 < argc) {
      options.state = argv[++i];
    } else {
      std::fprintf(stderr, "filmframe-server: unknown argument '%s'\n", arg.c_str());
      usage(stderr);
      return 2;
    }
  }

  // The signals are taken by sigwait below; blocked before the server's threads start, so none of
  // them receives one.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  filmframe::server::Server server(options);
  if (!server.start()) return 1;
  std::printf("filmframe-server listening on %s\n", server.baseUrl().c_str());
  std::fflush(stdout);

  int received = 0;
  sigwait(&stopSignals, &received);
  server.stop();
  std::fprintf(stderr, "filmframe-server: stopped (%s)\n", strsignal(received));
  return 0;
}
