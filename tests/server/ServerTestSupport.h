#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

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

// A started server on the sample data (or the given options) and a client for it.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { startWith({}); }

  void startWith(Server::Options options) {
    server_ = std::make_unique<Server>(std::move(options));
    ASSERT_TRUE(server_->start());
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    client_->set_read_timeout(5, 0);
  }

  Server& server() { return *server_; }
  httplib::Client& client() { return *client_; }

  // GET of `path` with `params` in the query; the reply parsed as JSON (null when it is not).
  nlohmann::json getJson(const std::string& path, const httplib::Params& params = {});

 private:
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

struct DecodedPicture {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::string pixels;  // rows of RGB (or grey) bytes
};
std::optional<DecodedPicture> decodeJpeg(const std::string& bytes);
std::optional<DecodedPicture> decodePng(const std::string& bytes);

}  // namespace filmframe::server::testing
