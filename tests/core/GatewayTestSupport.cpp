/*
 * Gives the gateway tests a clean shared state and a way to wait for completions. The server, user
 * defaults, manager, overlay and clock are shared by the whole process, so SetUp and TearDown both
 * put them back. An Outcome hands out a callback, the test passes it to a call, and wait() runs
 * the main loop until the callback has recorded its arguments.
 */
#include "GatewayTestSupport.h"

#include <cstdlib>

#include "core/StatusOverlayBridge.h"
#include "core/WJNetworkManager.h"
#include "kit/foundation/Clock.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "Harness.h"

namespace gateway_testing {

filmframe::server::Server& sampleServer() {
  auto& server = testsupport::sampleServer();
  if (server.running()) setenv(WJNetworkManager::kApiBaseEnvironmentVariable, server.baseUrl().c_str(), 1);
  return server;
}

// The callback writes through this, so the Outcome has to outlive the request it was given to.
ApiCompletion Outcome::completion() {
  return [this](const std::optional<ApiError>& e, const std::shared_ptr<ApiRetObj>& env, kit::Value r,
                const std::shared_ptr<kit::HttpRequest>& op) {
    error = e;
    envelope = env;
    reply = std::move(r);
    operation = op;
    onMainThread = kit::RunLoop::main().isCurrentThread();
    // Raised last, since wait() looks only at this count and the other fields must be filled by
    // then.
    ++calls;
  };
}

LSUserModel::UserModelCompletion Outcome::userCompletion() {
  return [this](const std::optional<ApiError>& e, const std::shared_ptr<ApiRetObj>& env,
                const std::shared_ptr<LSUserModel>& u, const std::shared_ptr<kit::HttpRequest>& op) {
    error = e;
    envelope = env;
    user = u;
    operation = op;
    onMainThread = kit::RunLoop::main().isCurrentThread();
    ++calls;
  };
}

// Returns at once if a completion already ran, so it cannot be used to await a second one.
bool Outcome::wait(std::chrono::milliseconds limit) {
  return kit::RunLoop::main().runUntil([this] { return calls > 0; }, limit);
}

void GatewayTest::SetUp() {
  auto& server = sampleServer();
  server.clearFaults();
  server.clearReplies();
  server.clearRequests();
  setenv(WJNetworkManager::kApiBaseEnvironmentVariable, server.baseUrl().c_str(), 1);
  kit::Clock::setCurrent(std::make_shared<kit::SystemClock>());

  auto& defaults = kit::UserDefaults::standard();
  defaults.removeAllObjects();
  defaults.setBool("networkStatus", true);
  WJNetworkManager::reset();
  WJNetworkManager::sharedManager()->reachabilityStatusChanged(kit::Reachability::Status::ReachableViaWiFi);
  StatusOverlayBridge::install({});
  kit::RunLoop::main().drain();
}

void GatewayTest::TearDown() {
  // Comes before the reset, so that work still queued does not run against the next case's
  // manager.
  settle();
  // A case that took the manager offline leaves it to nobody after it.
  WJNetworkManager::reset();
  StatusOverlayBridge::install({});
  kit::Clock::setCurrent(std::make_shared<kit::SystemClock>());
  setenv(WJNetworkManager::kApiBaseEnvironmentVariable, sampleServer().baseUrl().c_str(), 1);
}

void GatewayTest::settle() {
  // On a serial queue an empty block returns only after the blocks queued before it. The main loop
  // is drained second, to run what they posted to it.
  kit::DispatchQueue::serial(WJNetworkManager::kDataProcQueueLabel)->sync([] {});
  kit::RunLoop::main().drain();
}

}  // namespace gateway_testing
