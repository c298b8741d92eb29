// Clients that send too much, read nothing or stop sending half-way, on plain sockets: the HTTP
// client would read every reply and never misbehave.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestSupport.h"
#include "kit/foundation/SanitizedBuild.h"

namespace filmframe::server::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A connected socket, closed with the object.
class Socket {
 public:
  explicit Socket(int port, int receiveBuffer = 0) : fd_(connectLoopback(port, receiveBuffer)) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Whether a reply (or the end of the connection) waits to be read.
  bool replied() const {
    pollfd entry{fd_, POLLIN, 0};
    return poll(&entry, 1, 0) > 0;
  }
  // Whether the server has given the connection up (reset or closed it), without reading.
  bool cut() const {
    pollfd entry{fd_, POLLRDHUP, 0};
    return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR));
  }
  // Everything until the server closes, or `timeout` passes.
  std::string readAll(std::chrono::milliseconds timeout = 5s) {
    std::string bytes;
    const auto deadline = Clock::now() + timeout;
    char buffer[16384];
    while (Clock::now() < deadline) {
      pollfd entry{fd_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (poll(&entry, 1, static_cast<int>(std::max<long long>(left.count(), 1))) <= 0) break;
      const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }
  void halfClose() { shutdown(fd_, SHUT_WR); }

 private:
  int fd_;
};

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

std::string statusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

class HostileClientTest : public ServerTest {};

TEST_F(HostileClientTest, RefusedBodiesAreNotKeptInMemory) {
  constexpr std::size_t kBody = std::size_t{50} << 20;
  const std::string piece(64 * 1024, 'x');  // no line end: read as a head, it would grow without end
  const long resting = residentKilobytes();
  std::vector<std::future<std::string>> clients;
  for (int i = 0; i < 16; ++i) {
    clients.push_back(std::async(std::launch::async, [&] {
      Socket client(server().port());
      if (!client.connected()) return std::string("no connection");
      client.send("POST /user/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                  "Content-Length: " + std::to_string(kBody) + "\r\n\r\n");
      // The whole body, as a client that does not wait for an answer sends it.
      for (std::size_t sent = 0; sent < kBody && client.send(piece); sent += piece.size()) {
      }
      return statusLine(client.readAll());
    }));
  }
  for (auto& client : clients) EXPECT_EQ(client.get(), "HTTP/1.1 413 Payload Too Large");
  const long grown = residentKilobytes() - resting;
  EXPECT_LT(grown, 50 * 1024) << "kilobytes kept after 16 refused bodies of 50 MB";
  EXPECT_EQ(getJson("/set/isSign", {{"id", "10001"}})["code"], "0") << "still serving";
}

TEST_F(HostileClientTest, AChunkedBodyIsRefusedAtItsRoutesCapWhileItArrives) {
  Socket client(server().port());
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.send("POST /user/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n"));
  const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
  std::size_t sent = 0;
  // Up to 50 MB, as long as no answer has come.
  while (sent < (std::size_t{50} << 20) && !client.replied() && client.send(chunk)) sent += 0x10000;
  EXPECT_LT(sent, std::size_t{12} << 20) << "bytes sent before the refusal (a form takes 2 MB)";
  EXPECT_EQ(statusLine(client.readAll()), "HTTP/1.1 413 Payload Too Large");
}

// Until `condition` holds, or `limit` passes (then false).
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = 30s) {
  const auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST_F(HostileClientTest, ReadersThatNeverReadHoldNoWorkerAndAreCutInTheEnd) {
  // Long enough a stall that the readers are still there when counted: a sanitized build takes
  // several seconds to connect and answer two dozen of them.
  startWith({.dataDir = Server::fixtureDataDir(), .sendStall = kit::kSanitizedBuild ? 15s : 3s});
  // A 4 MB avatar, asked for by clients that read none of it.
  std::string picture = "\xFF\xD8\xFF\xE0";
  picture.resize(std::size_t{4} << 20, 'p');
  httplib::MultipartFormDataItems parts = {
      {"avatar", picture, "0123456789abcdef0123456789abcdef.JPG", "image/jpeg"}};
  auto uploaded = client().Post("/user/updateAvatar?id=10001", parts);
  ASSERT_TRUE(uploaded);
  const std::string avatar = nlohmann::json::parse(uploaded->body).value("avatar", "");
  ASSERT_NE(avatar.find("/avatar/10001-"), std::string::npos) << uploaded->body;
  const std::string request = "GET " + avatar.substr(avatar.find("/avatar/")) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

  std::vector<std::unique_ptr<Socket>> stalled;
  for (int i = 0; i < 24; ++i) {
    stalled.push_back(std::make_unique<Socket>(server().port(), 4096));
    ASSERT_TRUE(stalled.back()->send(request));
  }
  // Every one of them answered in part (its reply waits on its reader), and no worker held.
  ASSERT_TRUE(waitUntil([&] { return server().requests().size() >= 24 + 1 && server().load().requestsInHand == 0; }))
      << server().load().requestsInHand << " requests in hand";
  EXPECT_GE(server().load().connections, 24u) << "the stalled readers are still connected";

  // Beside them a normal client is answered every time.
  for (int i = 0; i < 20; ++i) {
    httplib::Client normal("127.0.0.1", server().port());
    normal.set_read_timeout(60, 0);
    auto reply = normal.Get("/set/isSign?id=10001");
    ASSERT_TRUE(reply) << i;
    EXPECT_EQ(reply->status, 200);
  }
  // A reply that makes no progress is given up: each stalled reader is cut.
  EXPECT_TRUE(waitUntil([&] {
    return std::all_of(stalled.begin(), stalled.end(), [](const auto& socket) { return socket->cut(); });
  }));
}

TEST_F(HostileClientTest, IdleKeptAliveConnectionsHoldNoWorker) {
  // Each asks once and keeps its connection; none of them may keep a normal client waiting.
  std::vector<std::unique_ptr<Socket>> idle;
  for (int i = 0; i < 64; ++i) {
    idle.push_back(std::make_unique<Socket>(server().port()));
    ASSERT_TRUE(idle.back()->send("GET /set/isSign?id=10001 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  }
  ASSERT_TRUE(waitUntil([&] {
    return std::all_of(idle.begin(), idle.end(), [](const auto& socket) { return socket->replied(); });
  }));
  EXPECT_EQ(server().load().requestsInHand, 0u);
  EXPECT_GE(server().load().connections, 64u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(getJson("/set/isSign", {{"id", "10001"}})["code"], "0") << i;
  for (const auto& socket : idle) EXPECT_FALSE(socket->cut()) << "kept alive";
}

TEST_F(HostileClientTest, BrokenOrOversizedHeadsAreAnsweredAtOnceAndTheConnectionCloses) {
  // A request time far past the client's own wait: a refusal given only when it ran out would
  // never be seen.
  startWith({.dataDir = Server::fixtureDataDir(), .requestTime = 600s});
  const std::string start = "POST /user/login HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  struct Case {
    const char* name;
    std::string request;
    const char* status;
  };
  const Case cases[] = {
      {"a length in hex", start + "Content-Length: 0x10\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"a negative length", start + "Content-Length: -1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"a length of 20 digits", start + "Content-Length: 99999999999999999999\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"two lengths that differ", start + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"a head of 70 KB", start + "X-Filler: " + std::string(70 * 1024, 'x') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"a request line of 70 KB", "GET /set/isSign?id=" + std::string(70 * 1024, '1') + " HTTP/1.1\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto raw = rawSend(server().port(), c.request, 60s);
    EXPECT_EQ(statusLine(raw.bytes), c.status);
    EXPECT_TRUE(raw.closedByServer);
  }
  EXPECT_TRUE(server().requests("/user/login").empty()) << "none of them was handled";
}

TEST_F(HostileClientTest, AClientThatHalfClosesAfterItsRequestIsAnswered) {
  const std::string head = "HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::string form = "mobile=13800138000&password=123456";
  struct Case {
    const char* name;
    std::string request;
  };
  const Case cases[] = {
      {"a JSON reply", "GET /main/startPage " + head + "\r\n"},
      {"a kept-alive GET", "GET /set/isSign?id=10001 " + head + "Connection: keep-alive\r\n\r\n"},
      {"a form", "POST /user/login " + head + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                     std::to_string(form.size()) + "\r\n\r\n" + form},
      {"a picture", "GET /pic/a.png?w=40&h=30&color=336699 " + head + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Socket client(server().port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send(c.request));
    client.halfClose();
    const std::string reply = client.readAll();
    EXPECT_EQ(statusLine(reply), "HTTP/1.1 200 OK");
  }
}

}  // namespace
}  // namespace filmframe::server::testing
