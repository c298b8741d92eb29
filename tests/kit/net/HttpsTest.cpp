/*
 * Sends real TLS requests from HttpClient to an in-process server whose self-signed certificate no
 * client has been told to accept. One test turns verification off and checks that a query and a
 * multipart upload arrive whole; the other leaves it at its default and expects the connection to
 * fail. Callbacks write into locals, and each test runs the main RunLoop until `done` is set
 * before reading them.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "LoopbackServer.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/HttpClient.h"
#include "Harness.h"

namespace kit {
namespace {

using namespace std::chrono_literals;
using testing_net::Certificate;
using testing_net::LoopbackServer;

class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.get("/hello", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(R"({"code":0,"q":")" + req.get_param_value("q") + "\"}", "application/json");
    });
    server.post("/upload", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::to_string(req.get_file_value("img").content.size()), "text/plain");
    });
    server.start();
  }

  // The server's initializer reads the certificate, and members are built in declaration order, so
  // this one stays first.
  Certificate certificate = Certificate::selfSigned();
  LoopbackServer server{certificate};
};

TEST_F(HttpsTest, RoundTripWithVerificationTurnedOff) {
  HttpClient client(server.baseUrl());
  ASSERT_EQ(client.baseUrl().rfind("https://", 0), 0u);
  client.setVerifiesCertificates(false);
  client.setResponseFormat(ResponseFormat::Json);

  Value reply;
  bool done = false;
  client.get("/hello", {{"q", "片"}},
             [&](const std::shared_ptr<HttpRequest>&, const Value& value) {
               reply = value;
               done = true;
             },
             [&](const std::shared_ptr<HttpRequest>&, const HttpError& error) {
               ADD_FAILURE() << error.describe();
               done = true;
             });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }, testsupport::scaled(5000ms)));
  EXPECT_EQ(reply, (Value{{"code", 0}, {"q", "片"}}));

  std::string uploaded;
  // The flag is still true from the GET; without this reset the next wait would end before the
  // upload was answered.
  done = false;
  client.setResponseFormat(ResponseFormat::Raw);
  // The handler replies with the size of the "img" part, so 100000 bytes come back as the text
  // "100000".
  client.postMultipart("/upload", {{"id", "1"}}, {MultipartPart::file("img", "0.jpg", "jpg", std::string(100000, 'x'))},
                       [&](const std::shared_ptr<HttpRequest>& request, const Value&) {
                         uploaded = request->responseBody();
                         done = true;
                       },
                       [&](const std::shared_ptr<HttpRequest>&, const HttpError& error) {
                         ADD_FAILURE() << error.describe();
                         done = true;
                       });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }, testsupport::scaled(5000ms)));
  EXPECT_EQ(uploaded, "100000");
}

TEST_F(HttpsTest, AnUntrustedCertificateFailsWhenVerifying) {
  HttpClient client(server.baseUrl());
  HttpError failure;
  bool done = false;
  client.get("/hello", nullptr, [&](const std::shared_ptr<HttpRequest>&, const Value&) { done = true; },
             [&](const std::shared_ptr<HttpRequest>&, const HttpError& error) {
               failure = error;
               done = true;
             });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }, testsupport::scaled(5000ms)));
  EXPECT_EQ(failure.code, HttpError::ServerCertificateUntrusted);
  // The server counts a request only when it reaches a handler, so zero shows that nothing was
  // sent past the failed handshake.
  EXPECT_EQ(server.receivedCount(), 0u);
}

}  // namespace
}  // namespace kit
