// Clients that send too much, read nothing or stop sending half-way, on plain sockets: the HTTP
// client would read every reply and never misbehave.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestSupport.h"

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

TEST_F(HostileClientTest, ReadersThatNeverReadCannotHoldTheWorkersFromANormalClient) {
  // A 4 MB avatar, asked for again and again by clients that read none of it.
  std::string picture = "\xFF\xD8\xFF\xE0";
  picture.resize(std::size_t{4} << 20, 'p');
  httplib::MultipartFormDataItems parts = {
      {"avatar", picture, "0123456789abcdef0123456789abcdef.JPG", "image/jpeg"}};
  auto uploaded = client().Post("/user/updateAvatar?id=10001", parts);
  ASSERT_TRUE(uploaded);
  const std::string avatar = nlohmann::json::parse(uploaded->body).value("avatar", "");
  ASSERT_NE(avatar.find("/avatar/10001-"), std::string::npos) << uploaded->body;
  const std::string request = "GET " + avatar.substr(avatar.find("/avatar/")) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

  std::atomic<bool> done{false};
  std::atomic<int> opened{0};
  // Twenty of them at all times: one the server gives up on is replaced by a new one.
  std::thread stallers([&] {
    std::vector<std::unique_ptr<Socket>> stalled;
    while (!done && opened < 400) {
      std::erase_if(stalled, [](const auto& socket) { return socket->cut(); });
      while (stalled.size() < 20) {
        stalled.push_back(std::make_unique<Socket>(server().port(), 4096));
        stalled.back()->send(request);
        ++opened;
      }
      std::this_thread::sleep_for(20ms);
    }
  });
  while (opened < 20) std::this_thread::sleep_for(5ms);
  std::this_thread::sleep_for(300ms);  // every worker they can take is taken

  // Each request of the normal client is answered, and soon: the stalled writers are cut in a
  // fraction of a second once others wait (without that, each holds its worker for seconds).
  // An instrumented build on a busy machine answers several times slower; the bound still tells
  // a pool held for good (every answer later than the last) from one that keeps answering.
#if defined(__SANITIZE_ADDRESS__)
  constexpr auto kAnswerBound = 20000ms;
#else
  constexpr auto kAnswerBound = 2500ms;
#endif
  std::vector<std::chrono::milliseconds> times;
  for (int i = 0; i < 10; ++i) {
    httplib::Client normal("127.0.0.1", server().port());
    // Waits past the bound, so that a late answer is measured as late instead of lost.
    normal.set_read_timeout(2 * kAnswerBound);
    const auto start = Clock::now();
    auto reply = normal.Get("/set/isSign?id=10001");
    times.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
    ASSERT_TRUE(reply) << i;
    EXPECT_EQ(reply->status, 200);
  }
  done = true;
  stallers.join();
  for (const auto& time : times) EXPECT_LT(time, kAnswerBound);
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
