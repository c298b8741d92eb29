#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "filmframe/server/Server.h"

namespace filmframe::server::testing {

// The sample data's first account: id 10001, WeChat bound, 320 points.
inline constexpr const char* kKnownMobile = "13800138000";
inline constexpr const char* kKnownPassword = "123456";
// The fixed SMS code of the sample data's config.json.
inline constexpr const char* kSampleCode = "246810";

// What the tests start servers with unless they say otherwise: the control paths answered and
// password hashes cheap enough for thousands of logins.
inline Server::Options testOptions(Server::Options options = {}) {
  options.control = true;
  options.passwordCost = Server::kLowestPasswordCost;
  return options;
}

// A started server on the tests' own catalogue (or the given options: the catalogue a person
// browses unless they name a folder) and a client for it. The server's clock stands still unless
// the test moves it (passTime).
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { startWith({.dataDir = Server::fixtureDataDir()}); }

  void startWith(Server::Options options) {
    options = testOptions(std::move(options));
    options.clock = [clock = clock_] { return clock->load(); };
    server_ = std::make_unique<Server>(std::move(options));
    ASSERT_TRUE(server_->start());
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    client_->set_read_timeout(5, 0);
  }

  Server& server() { return *server_; }
  void passTime(std::chrono::seconds span) { clock_->store(clock_->load() + span); }
  httplib::Client& client() { return *client_; }

  // GET of `path` with `params` in the query; the reply parsed as JSON (null when it is not).
  nlohmann::json getJson(const std::string& path, const httplib::Params& params = {});

 private:
  std::shared_ptr<std::atomic<std::chrono::system_clock::time_point>> clock_ =
      std::make_shared<std::atomic<std::chrono::system_clock::time_point>>(std::chrono::system_clock::now());
  std::unique_ptr<Server> server_;
  std::unique_ptr<httplib::Client> client_;
};

// A data folder of its own for one test, removed afterwards.
class TempDataDir {
 public:
  TempDataDir();
  ~TempDataDir();
  TempDataDir(const TempDataDir&) = delete;
  TempDataDir& operator=(const TempDataDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::filesystem::path& relative, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

// What came back on a plain socket: every byte until the server closed it (or the time ran out).
struct RawExchange {
  std::string bytes;
  bool closedByServer = false;
  std::chrono::milliseconds elapsed{0};

  std::string headers() const;  // up to the blank line
  std::string body() const;     // after it
  std::optional<std::size_t> contentLength() const;
};
RawExchange rawGet(int port, const std::string& target,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5));
// A socket connected to 127.0.0.1:`port` (-1 when that failed); a `receiveBuffer` above 0 is
// set before connecting, so a reply the caller does not read cannot fit in the kernel's buffers.
int connectLoopback(int port, int receiveBuffer = 0);
// Sends `request` as it is on a new connection, then reads as rawGet does.
RawExchange rawSend(int port, const std::string& request,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5));

struct DecodedPicture {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::string pixels;  // rows of RGB or RGBA bytes
  // Red, green, blue and alpha at (x, y); opaque where the picture has no alpha.
  std::array<int, 4> at(int x, int y) const;
};
// RGB.
std::optional<DecodedPicture> decodeJpeg(const std::string& bytes);
// RGB, or RGBA with `alpha`.
std::optional<DecodedPicture> decodePng(const std::string& bytes, bool alpha = false);
// A PNG or a JPEG, told by its first bytes; RGBA.
std::optional<DecodedPicture> decodeRgba(const std::string& bytes);

}  // namespace filmframe::server::testing
