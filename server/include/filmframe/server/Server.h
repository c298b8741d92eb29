#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "filmframe/server/Fault.h"
#include "filmframe/server/RecordedRequest.h"

namespace filmframe::server {

// The sample API server: answers the app's API paths from the JSON data under its data folder,
// keeps its state in SQLite, records every request and can be told to misbehave per path.
//
//   filmframe::server::Server server;          // the compiled-in sample data, a free port
//   server.start();
//   ... point the app at server.baseUrl() ...
//   auto login = server.waitForRequest("/user/login", 2s);
//
// Paths starting with "/__control/" drive the same recording and faults over HTTP, for scripted
// runs, when Options::control allows; they are neither recorded nor faulted.
class Server {
 public:
  struct Options {
    std::filesystem::path dataDir = defaultDataDir();
    int port = 0;  // 0: a free port, see port() once started
    // The SMS code every code request gets. Unset: the data folder's config.json "smsCode",
    // and when that has none, six random digits per request.
    std::optional<std::string> smsCode{};
    bool logRequests = false;  // one line per request on stderr (method, path, status)
    // Where accounts, codes, sign-ins and points live: a SQLite file (made and seeded from the
    // data folder's accounts.json when new, kept across restarts) or ":memory:" (this run only).
    std::string state = ":memory:";
    // Whether "/__control/*" is answered over HTTP. Off, those paths are unknown paths: the port
    // then offers only what the app asks, and nothing of the accounts behind it.
    bool control = false;
    // The scrypt cost (log2 of N) of the password hashes this server makes: by default the
    // interactive-login cost (16 MB, some tens of milliseconds), meant for a person's data; tests
    // that log in thousands of times ask for kLowestPasswordCost.
    int passwordCost = 14;
    // The time codes expire and logins are held in. Unset: the system clock.
    std::function<std::chrono::system_clock::time_point()> clock{};
    // A connection must bring a whole request within this time of its opening or of its last
    // reply, however slowly its bytes trickle in.
    std::chrono::milliseconds requestTime{10000};
    // A reply that makes no progress (the client reads none of it) for this long is given up;
    // while connections wait for a worker, or half the workers wait on such clients, a tenth of it.
    std::chrono::milliseconds sendStall{2000};
    // How many SMS codes one phone number gets within ten minutes, and how many codes and new
    // accounts (registrations and first social logins) one client address gets. The address's
    // share is generous: every client of a loopback server shares 127.0.0.1, and tests and
    // scripts make many there; the number's share is what stops one client asking again and again.
    int codesPerNumber = 5;
    int codesPerAddress = 100;
    int accountsPerAddress = 20;
    // The bytes of each request body (and of each text or file part) the request log keeps.
    std::size_t recordedBodyLimit = 4096;
  };

  static constexpr int kLowestPasswordCost = 4;

  // What a process that is a server sets once, before it serves (the program, and a benchmark
  // that stands in for it): request bodies of megabytes, made and freed on whichever thread
  // handles them, go back to the system when freed. A process that only starts a server beside
  // other work (the app's tests) keeps its own memory settings.
  static void configureServerProcess();

  // The sample data of the source tree the server was built from.
  static std::filesystem::path defaultDataDir();
  // The tests' own data folder of that tree (tests/fixtures/catalogue): drawn pictures whose
  // pixels tests know, in place of the photographs a person browses.
  static std::filesystem::path fixtureDataDir();

  Server();
  explicit Server(Options options);
  ~Server();  // stops

  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1 and serves on a background thread. False (with a line on stderr) when the
  // data folder is missing or the port cannot be bound. Starting a running server does nothing.
  bool start();
  // Interrupts injected delays, waits for the requests in progress and frees the port.
  void stop();
  bool running() const;
  // Back to the state the data folder seeds (accounts, members' orders and points, no uploads),
  // as a fresh server would start: for a test that must not meet what an earlier one changed.
  // Only a ":memory:" state is reset (false otherwise); requests in progress finish first.
  bool resetState();

  // What clients hold of the server right now: open connections, and requests a worker is
  // handling (a connection that idles, trickles or does not read its reply holds none).
  struct Load {
    std::size_t connections = 0;
    std::size_t requestsInHand = 0;
  };
  Load load() const;

  int port() const;             // 0 before start()
  std::string baseUrl() const;  // "http://127.0.0.1:PORT"

  // Recording. Requests are kept in the order they arrived, oldest first.
  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests(const std::string& path) const;
  void clearRequests();
  // The first request on `path` since the last clearRequests(), waiting up to `timeout` for one.
  std::optional<RecordedRequest> waitForRequest(const std::string& path,
                                                std::chrono::milliseconds timeout) const;
  // Waits until `count` requests on `path` have arrived since the last clearRequests().
  bool waitForRequestCount(const std::string& path, std::size_t count,
                           std::chrono::milliseconds timeout) const;

  // Fault injection. The path "*" spoils every path that has no fault of its own; a path with
  // parameters ("/found/foundAdvert?page=1") spoils only the requests that carry all of them,
  // before the plain path's fault.
  void setFault(const std::string& path, Fault fault);
  void clearFault(const std::string& path);
  void clearFaults();

  // Replaces the answer of a path (data file or built-in) by a fixed JSON reply; "{{base}}" in
  // its texts becomes baseUrl().
  void setReply(const std::string& path, nlohmann::json reply);
  void clearReply(const std::string& path);
  void clearReplies();

  // The server's account for a phone number or an id (its stored fields but the password,
  // "{{base}}" filled in), if any.
  std::optional<nlohmann::json> account(const std::string& mobile) const;
  std::optional<nlohmann::json> accountWithId(const std::string& id) const;
  // Whether `password` is that number's, without counting as a login attempt.
  bool passwordIs(const std::string& mobile, const std::string& password) const;
  // The SMS code last sent to a phone number and not used yet.
  std::optional<std::string> smsCode(const std::string& mobile) const;
  // Ships a goods order that waits for delivery (waybill and delivery time filled in); false for
  // an unknown order or one not waiting.
  bool shipOrder(const std::string& uuid);
  // A member's addresses, orders (detail fields, numeric "state", worded "stateText") and points
  // records as {"addresses", "orders", "records", "integral"}; nothing for an unknown id.
  std::optional<nlohmann::json> mall(const std::string& uid) const;
  // The feedback received, oldest first: {"id", "feedback", "contact", "time"} each.
  std::vector<nlohmann::json> feedback() const;
  // The accepted composition uploads, oldest first (as "/__control/uploads" lists them).
  nlohmann::json uploads() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace filmframe::server
