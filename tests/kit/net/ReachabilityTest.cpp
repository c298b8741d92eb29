#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/Reachability.h"

namespace kit {
namespace {

using namespace std::chrono_literals;
using Status = Reachability::Status;

// Plays a fixed sequence of statuses, one per reading, repeating the last.
class ScriptedSource {
 public:
  explicit ScriptedSource(std::vector<Status> statuses) : statuses_(std::move(statuses)) {}
  Reachability::Source source() {
    return [this] {
      const std::size_t i = reads_++;
      return statuses_[std::min(i, statuses_.size() - 1)];
    };
  }
  std::size_t reads() const { return reads_; }

 private:
  std::vector<Status> statuses_;
  std::atomic<std::size_t> reads_{0};
};

class ReachabilityTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::setCurrent(clock); }
  void TearDown() override {
    NotificationCenter::defaultCenter().reset();
    Clock::setCurrent(nullptr);
  }

  // Lets the reading that is due run and its report reach the main queue.
  void settle(std::size_t reads, const ScriptedSource& script) {
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return script.reads() >= reads; }, 2000ms));
    DispatchQueue::waitForBackgroundWork();
    RunLoop::main().drain();
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(ReachabilityTest, ReportsTheFirstReadingThenOnlyChangesOnTheMainQueue) {
  ScriptedSource script({Status::ReachableViaWiFi, Status::ReachableViaWiFi, Status::ReachableViaWWAN,
                         Status::NotReachable, Status::NotReachable, Status::ReachableViaWiFi});
  auto monitor = Reachability::withSource(script.source());
  monitor->setPollInterval(2s);
  std::vector<Status> reported;
  std::vector<Status> notified;
  bool allOnMain = true;
  monitor->setStatusChangeHandler([&](Status status) {
    allOnMain = allOnMain && RunLoop::main().isCurrentThread();
    reported.push_back(status);
  });
  NotificationCenter::defaultCenter().addObserver(
      Reachability::kReachabilityChangedNotification, [&](const Notification& note) {
        EXPECT_EQ(note.object.get(), monitor.get());
        if (const auto* status = note.get<Status>("status")) notified.push_back(*status);
      });

  EXPECT_EQ(monitor->status(), Status::NotDetermined);
  monitor->startMonitoring();
  settle(1, script);
  EXPECT_EQ(monitor->status(), Status::ReachableViaWiFi);
  EXPECT_TRUE(monitor->isReachableViaWiFi());
  for (std::size_t reading = 2; reading <= 6; ++reading) {
    RunLoop::main().advance(2s);
    settle(reading, script);
  }
  const std::vector<Status> expected{Status::ReachableViaWiFi, Status::ReachableViaWWAN, Status::NotReachable,
                                     Status::ReachableViaWiFi};
  EXPECT_EQ(reported, expected);
  EXPECT_EQ(notified, expected);
  EXPECT_TRUE(allOnMain);
  EXPECT_TRUE(monitor->isReachable());
  monitor->stopMonitoring();
}

TEST_F(ReachabilityTest, StoppingSilencesEvenAReportAlreadyQueuedAndRestartingReportsAgain) {
  ScriptedSource script({Status::ReachableViaWWAN, Status::NotReachable});
  auto monitor = Reachability::withSource(script.source());
  std::vector<Status> reported;
  monitor->setStatusChangeHandler([&](Status status) { reported.push_back(status); });

  monitor->startMonitoring();
  // The first reading runs on the background queue; its report waits in the main queue, which
  // does not run until after the stop.
  DispatchQueue::waitForBackgroundWork();
  ASSERT_EQ(script.reads(), 1u);
  ASSERT_GT(RunLoop::main().pendingTasks(), 0u);
  monitor->stopMonitoring();
  RunLoop::main().drain();
  EXPECT_TRUE(reported.empty());

  RunLoop::main().advance(10s);
  DispatchQueue::waitForBackgroundWork();
  RunLoop::main().drain();
  EXPECT_EQ(script.reads(), 1u);

  // A new start reports its first reading even though it may equal an earlier one.
  monitor->startMonitoring();
  settle(2, script);
  EXPECT_EQ(reported, std::vector<Status>{Status::NotReachable});
  EXPECT_EQ(monitor->currentReachabilityStatus(), Status::NotReachable);
  monitor->stopMonitoring();
}

TEST_F(ReachabilityTest, AMonitorThatGoesAwayStopsPolling) {
  ScriptedSource script({Status::ReachableViaWiFi});
  auto monitor = Reachability::withSource(script.source());
  monitor->startMonitoring();
  settle(1, script);
  monitor.reset();
  RunLoop::main().advance(10s);
  DispatchQueue::waitForBackgroundWork();
  RunLoop::main().drain();
  EXPECT_EQ(script.reads(), 1u);
  EXPECT_EQ(RunLoop::main().nextTimerDue(), std::nullopt);
}

TEST_F(ReachabilityTest, EnvironmentAndInjectedDefaultSourcesWin) {
  setenv("FILMFRAME_NETWORK_STATUS", "none", 1);
  EXPECT_EQ(Reachability::forInternetConnection()->currentReachabilityStatus(), Status::NotReachable);
  setenv("FILMFRAME_NETWORK_STATUS", "wifi", 1);
  EXPECT_EQ(Reachability::forInternetConnection()->currentReachabilityStatus(), Status::ReachableViaWiFi);
  Reachability::setDefaultSource([] { return Status::ReachableViaWWAN; });
  EXPECT_EQ(Reachability::forInternetConnection()->currentReachabilityStatus(), Status::ReachableViaWWAN);
  Reachability::setDefaultSource(nullptr);
  unsetenv("FILMFRAME_NETWORK_STATUS");
}

// A fake /proc and /sys tree.
class NetworkState {
 public:
  NetworkState() {
    root_ = std::filesystem::temp_directory_path() / ("reach-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(root_ / "proc/net");
    std::filesystem::create_directories(root_ / "sys/class/net");
    addInterface("lo", "unknown", "0x9");
  }
  ~NetworkState() { std::filesystem::remove_all(root_); }

  NetworkState& addInterface(const std::string& name, const std::string& operstate, const std::string& flags,
                             bool wireless = false) {
    const auto dir = root_ / "sys/class/net" / name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "operstate") << operstate << "\n";
    std::ofstream(dir / "flags") << flags << "\n";
    if (wireless) std::filesystem::create_directories(dir / "wireless");
    return *this;
  }
  NetworkState& routes(const std::string& ipv4Lines, const std::string& ipv6Lines = "") {
    std::ofstream(root_ / "proc/net/route")
        << "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        << ipv4Lines;
    std::ofstream(root_ / "proc/net/ipv6_route") << ipv6Lines;
    return *this;
  }
  Status status() const { return Reachability::systemStatus(root_.string()); }

 private:
  static inline int counter_ = 0;
  std::filesystem::path root_;
};

const std::string kEthDefault = "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
const std::string kEthSubnetOnly = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
const std::string kWlanDefault = "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n";
const std::string kV6LoReject =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
const std::string kV6WlanDefault =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fe800000000000000000000000000001 00000400 00000002 00000000 00000003    wlan0\n";

TEST(ReachabilitySystemState, ReadsTheDefaultRouteAndItsInterface) {
  {
    NetworkState state;
    state.addInterface("eth0", "up", "0x1003").routes(kEthSubnetOnly + kEthDefault, kV6LoReject);
    EXPECT_EQ(state.status(), Status::ReachableViaWWAN) << "wired";
  }
  {
    NetworkState state;
    state.addInterface("wlan0", "up", "0x1003", true).routes(kWlanDefault);
    EXPECT_EQ(state.status(), Status::ReachableViaWiFi) << "wireless";
  }
  {
    NetworkState state;
    state.addInterface("eth0", "down", "0x1002").routes(kEthDefault);
    EXPECT_EQ(state.status(), Status::NotReachable) << "link down";
  }
  {
    NetworkState state;
    state.addInterface("eth0", "up", "0x1003").routes(kEthSubnetOnly, kV6LoReject);
    EXPECT_EQ(state.status(), Status::NotReachable) << "no default route";
  }
  {
    NetworkState state;
    state.addInterface("eth0", "lowerlayerdown", "0x1003")
        .addInterface("wlan0", "up", "0x1003", true)
        .routes(kEthDefault + kWlanDefault);
    EXPECT_EQ(state.status(), Status::ReachableViaWiFi) << "preferred route unusable";
  }
  {
    NetworkState state;
    state.addInterface("wlan0", "up", "0x1003", true).routes("", kV6WlanDefault);
    EXPECT_EQ(state.status(), Status::ReachableViaWiFi) << "IPv6 only";
  }
  {
    NetworkState state;
    state.addInterface("eth0", "up", "0x1003").addInterface("wlan0", "up", "0x1003", true).routes(kEthDefault + kWlanDefault);
    EXPECT_EQ(state.status(), Status::ReachableViaWWAN) << "lowest metric wins";
  }
  EXPECT_EQ(Reachability::systemStatus("/nonexistent-root"), Status::NotDetermined);
}

}  // namespace
}  // namespace kit
