#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ApiCompletion.h"
#include "core/ApiRetObj.h"
#include "core/LSUserModel.h"
#include "filmframe/server/Server.h"
#include "kit/foundation/Value.h"
#include "kit/net/HttpRequest.h"

namespace gateway_testing {

using namespace std::chrono_literals;

// The sample server of this test process (the harness's, on a free loopback port); the
// gateway is pointed at it through FILMFRAME_API_BASE.
filmframe::server::Server& sampleServer();

// What one completion received, and where.
struct Outcome {
  std::atomic<int> calls{0};
  std::optional<ApiError> error;
  std::shared_ptr<ApiRetObj> envelope;
  kit::Value reply;
  std::shared_ptr<LSUserModel> user;
  std::shared_ptr<kit::HttpRequest> operation;
  bool onMainThread = false;

  ApiCompletion completion();
  LSUserModel::UserModelCompletion userCompletion();
  // Runs the main loop until the completion ran (or `limit` of real time passed).
  bool wait(std::chrono::milliseconds limit = 5000ms);
};

// Each case starts from: empty user defaults with "networkStatus" set, the manager's monitor
// flag saying online, the real clock, no faults or fixed replies on the server, its request log
// empty, and FILMFRAME_API_BASE naming the server.
class GatewayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  filmframe::server::Server& server() { return sampleServer(); }
  std::shared_ptr<LSUserModel> userModel() { return LSUserModel::sharedUserModel(); }
  // Lets the data-processing queue and the main queue finish what they have (a short real wait
  // for replies still on the wire is the caller's business).
  void settle();
};

}  // namespace gateway_testing
