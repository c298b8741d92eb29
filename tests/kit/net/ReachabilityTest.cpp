#include <dbus/dbus.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/MeteredFlag.h"
#include "kit/net/Reachability.h"
#include "Harness.h"

namespace kit {
namespace {

using namespace std::chrono_literals;
using Status = Reachability::Status;

// Plays a fixed sequence of statuses, one per reading, repeating the last.
class ScriptedSource {
 public:
  // The list must hold at least one status, since the index is clamped to size() - 1.
  explicit ScriptedSource(std::vector<Status> statuses) : statuses_(std::move(statuses)) {}
  // The returned function keeps a pointer to this script, so the script must outlive the monitor
  // using it; the tests declare it first. With two statuses, readings one to four take indexes 0,
  // 1, 1, 1.
  Reachability::Source source() {
    return [this] {
      const std::size_t i = reads_++;
      return statuses_[std::min(i, statuses_.size() - 1)];
    };
  }
  std::size_t reads() const { return reads_; }

 private:
  std::vector<Status> statuses_;
  // Atomic because readings happen on the background queue while the test thread polls the count.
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
    // The count rises inside the source, before its status has been returned. So seeing the count
    // is not enough: the background work must finish before the report is queued, and only then
    // can draining the main queue deliver it.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return script.reads() >= reads; }, testsupport::scaled(5000ms)));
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
  // The handler and the notification are recorded apart, so a change that reached only one of them
  // would show.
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
  // Reading 1 was settled above; each 2s step brings one more. Readings 2 and 5 repeat the status
  // before them and add nothing, so six readings leave four reports.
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

  // Ten seconds would bring further readings if polling were still on; the count staying at 1
  // shows that the stop ended the timer as well as the report.
  RunLoop::main().advance(10s);
  DispatchQueue::waitForBackgroundWork();
  RunLoop::main().drain();
  EXPECT_EQ(script.reads(), 1u);

  // A new start reports its first reading even though it may equal an earlier one.
  monitor->startMonitoring();
  // The script's count carries on across the restart, so the new first reading is number 2 and
  // yields NotReachable. Only that one is reported, as the earlier WWAN report was silenced.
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
  // The test holds the monitor through this one pointer. The script stays alive, so a stray
  // reading would be counted rather than touch freed memory.
  monitor.reset();
  RunLoop::main().advance(10s);
  DispatchQueue::waitForBackgroundWork();
  RunLoop::main().drain();
  EXPECT_EQ(script.reads(), 1u);
  // The unchanged count shows that no poll ran; the missing due time shows that no timer was left
  // behind in the main loop either.
  EXPECT_EQ(RunLoop::main().nextTimerDue(), std::nullopt);
}

TEST_F(ReachabilityTest, EnvironmentAndInjectedDefaultSourcesWin) {
  setenv("FILMFRAME_NETWORK_STATUS", "none", 1);
  EXPECT_EQ(Reachability::forInternetConnection()->currentReachabilityStatus(), Status::NotReachable);
  setenv("FILMFRAME_NETWORK_STATUS", "wifi", 1);
  EXPECT_EQ(Reachability::forInternetConnection()->currentReachabilityStatus(), Status::ReachableViaWiFi);
  // The variable still says "wifi" here, so an answer of WWAN proves that the injected source
  // comes before the environment.
  Reachability::setDefaultSource([] { return Status::ReachableViaWWAN; });
  EXPECT_EQ(Reachability::forInternetConnection()->currentReachabilityStatus(), Status::ReachableViaWWAN);
  // Both settings are process-wide and would decide the status in later tests if left in place.
  Reachability::setDefaultSource(nullptr);
  unsetenv("FILMFRAME_NETWORK_STATUS");
}

// A fake /proc and /sys tree.
class NetworkState {
 public:
  // What the kernel tells of a link: its ARPHRD type, uevent DEVTYPE, driver and wireless mark.
  struct Link {
    std::string name;
    std::string type = "1";  // ARPHRD_ETHER
    std::string devtype{};
    std::string driver{};
    bool wireless = false;
    std::string operstate = "up";
    std::string flags = "0x1003";
  };

  NetworkState() {
    // The process id keeps parallel runs apart and the counter keeps trees within one process
    // apart; the metered test has three alive at once.
    root_ = std::filesystem::temp_directory_path() / ("reach-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(root_ / "proc/net");
    std::filesystem::create_directories(root_ / "sys/class/net");
    // Each tree has a loopback link, as a real machine does, so no test passes merely because the
    // interface folder is empty.
    add({.name = "lo", .type = "772", .operstate = "unknown", .flags = "0x9"});
  }
  ~NetworkState() { std::filesystem::remove_all(root_); }

  // An empty devtype or driver writes nothing at all, so a case shows exactly which marks the
  // classification had to go on.
  NetworkState& add(const Link& link) {
    const auto dir = root_ / "sys/class/net" / link.name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "operstate") << link.operstate << "\n";
    std::ofstream(dir / "flags") << link.flags << "\n";
    std::ofstream(dir / "type") << link.type << "\n";
    std::ofstream uevent(dir / "uevent");
    if (!link.devtype.empty()) uevent << "DEVTYPE=" << link.devtype << "\n";
    uevent << "INTERFACE=" << link.name << "\n";
    if (link.wireless) std::filesystem::create_directories(dir / "wireless");
    if (!link.driver.empty()) {
      // As sysfs links it: device/driver points into the bus's list of drivers.
      std::filesystem::create_directories(dir / "device");
      std::filesystem::create_directories(root_ / "sys/bus/usb/drivers" / link.driver);
      // The target is relative to the folder holding the link. From sys/class/net/eth0/device the
      // four steps up pass eth0, net and class and end at sys, then go down to bus/usb/drivers.
      // The driver's name is the last part of the path.
      std::filesystem::create_symlink("../../../../bus/usb/drivers/" + link.driver, dir / "device/driver");
    }
    return *this;
  }
  NetworkState& addInterface(const std::string& name, const std::string& operstate, const std::string& flags,
                             bool wireless = false) {
    return add({.name = name, .devtype = wireless ? "wlan" : "", .wireless = wireless, .operstate = operstate,
                .flags = flags});
  }
  // Each call rewrites both tables, so all routes of a tree must be given in one call. The IPv4
  // header line is there even when no routes follow.
  NetworkState& routes(const std::string& ipv4Lines, const std::string& ipv6Lines = "") {
    std::ofstream(root_ / "proc/net/route")
        << "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        << ipv4Lines;
    std::ofstream(root_ / "proc/net/ipv6_route") << ipv6Lines;
    return *this;
  }
  Status status(const Reachability::MeteredSource& metered = nullptr) const {
    return Reachability::systemStatus(root_.string(), metered);
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path root_;
};

// A default route through `iface` with `metric`, as /proc/net/route lists it.
std::string defaultRoute(const std::string& iface, int metric = 100) {
  // Zero in both the Destination and Mask columns is what makes this a default route;
  // kEthSubnetOnly has neither at zero and must not count as a way out.
  return iface + "\t00000000\t010200C0\t0003\t0\t0\t" + std::to_string(metric) + "\t00000000\t0\t0\t0\n";
}

const std::string kEthDefault = defaultRoute("eth0", 100);
const std::string kEthSubnetOnly = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
const std::string kWlanDefault = defaultRoute("wlan0", 600);
// This has the form of an IPv6 default route, with a zero destination and prefix length, but it
// points at lo. Trees holding only this must come out as NotReachable.
const std::string kV6LoReject =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
const std::string kV6WlanDefault =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fe800000000000000000000000000001 00000400 00000002 00000000 00000003    wlan0\n";

// On a phone "Wi-Fi" is the network not paid by the byte; a desktop on a cable is on one.
TEST(ReachabilitySystemState, ALocalNetworkIsWiFiAndOnlyAModemOrATetheredPhoneIsMobileData) {
  using Link = NetworkState::Link;
  // Names alone must not decide: "eth1" is mobile data because of its ipheth driver, while
  // "enx001122334455" with r8152 is an ordinary network. The ppp and raw IP rows have only their
  // link type and name to go by.
  const struct {
    const char* name;
    Link link;
    Status expected;
  } cases[] = {
      {"ethernet", {.name = "eth0", .driver = "e1000e"}, Status::ReachableViaWiFi},
      {"wireless LAN", {.name = "wlan0", .devtype = "wlan", .driver = "iwlwifi", .wireless = true},
       Status::ReachableViaWiFi},
      {"USB Ethernet adapter", {.name = "enx001122334455", .driver = "r8152"}, Status::ReachableViaWiFi},
      {"bridge", {.name = "br0", .devtype = "bridge"}, Status::ReachableViaWiFi},
      {"VPN tunnel", {.name = "tun0", .type = "65534", .operstate = "unknown", .flags = "0x1091"},
       Status::ReachableViaWiFi},
      {"cellular modem the kernel names so", {.name = "wwan0", .devtype = "wwan", .driver = "cdc_mbim"},
       Status::ReachableViaWWAN},
      {"cellular modem handing up raw IP", {.name = "rmnet_data0", .type = "519"}, Status::ReachableViaWWAN},
      {"cellular modem known by its driver", {.name = "wwp0s20f0u6i12", .driver = "qmi_wwan"},
       Status::ReachableViaWWAN},
      {"ppp", {.name = "ppp0", .type = "512", .operstate = "unknown", .flags = "0x10d1"}, Status::ReachableViaWWAN},
      {"USB tethered Android phone", {.name = "usb0", .driver = "rndis_host"}, Status::ReachableViaWWAN},
      {"USB tethered iPhone", {.name = "eth1", .driver = "ipheth"}, Status::ReachableViaWWAN},
  };
  for (const auto& c : cases) {
    NetworkState state;
    state.add(c.link).routes(defaultRoute(c.link.name));
    EXPECT_EQ(state.status(), c.expected) << c.name;
  }

  NetworkState none;
  none.routes("", kV6LoReject);
  EXPECT_EQ(none.status(), Status::NotReachable) << "none";
}

TEST(ReachabilitySystemState, ReadsTheDefaultRouteAndItsInterface) {
  {
    NetworkState state;
    state.addInterface("eth0", "up", "0x1003").routes(kEthSubnetOnly + kEthDefault, kV6LoReject);
    EXPECT_EQ(state.status(), Status::ReachableViaWiFi) << "wired";
  }
  {
    NetworkState state;
    state.addInterface("wlan0", "up", "0x1003", true).routes(kWlanDefault);
    EXPECT_EQ(state.status(), Status::ReachableViaWiFi) << "wireless";
  }
  {
    NetworkState state;
    // The route is still listed although the link is down, so a default route alone does not mean
    // reachable.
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
    // The modem's route has the better metric, 100 against 600, but its link is not up, so the
    // choice has to pass on to wlan0.
    state.add({.name = "wwan0", .devtype = "wwan", .operstate = "lowerlayerdown"})
        .addInterface("wlan0", "up", "0x1003", true)
        .routes(defaultRoute("wwan0", 100) + kWlanDefault);
    EXPECT_EQ(state.status(), Status::ReachableViaWiFi) << "preferred route unusable";
  }
  {
    NetworkState state;
    state.addInterface("wlan0", "up", "0x1003", true).routes("", kV6WlanDefault);
    EXPECT_EQ(state.status(), Status::ReachableViaWiFi) << "IPv6 only";
  }
  {
    NetworkState state;
    // The same routes as in the unusable case, now with the modem up: 100 beats 600 and the answer
    // turns to WWAN.
    state.add({.name = "wwan0", .devtype = "wwan"})
        .addInterface("wlan0", "up", "0x1003", true)
        .routes(defaultRoute("wwan0", 100) + kWlanDefault);
    EXPECT_EQ(state.status(), Status::ReachableViaWWAN) << "lowest metric wins";
  }
  // With no tables to read the status is unknown, which is kept apart from a readable system that
  // has no route.
  EXPECT_EQ(Reachability::systemStatus("/nonexistent-root"), Status::NotDetermined);
}

// A message bus of the test's own (a real dbus-daemon), ended with the test.
class PrivateBus {
 public:
  // Starts the daemon and waits for the address it prints. If any step fails the address stays
  // empty, or is cut short if the daemon dies while printing it; the test asserts that it is not
  // empty.
  PrivateBus() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The daemon is told to print its address on descriptor 1, which this turns into the write end
    // of the pipe.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // It complains on stderr that it may not raise its file limit, which says nothing here.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args{"dbus-daemon", "--session", "--nofork", "--print-address=1"};
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must stay alive and unchanged until
    // the spawn call returns.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go before reading; otherwise a daemon that died
    // early would never produce end of file and the read would block.
    close(fds[1]);
    // Reading stops at the newline, since the daemon goes on running and end of file may not come
    // while it does.
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
    close(fds[0]);
  }
  ~PrivateBus() {
    // A pid of -1 must never reach kill, where it means every process this one may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Waiting collects the exit status, so no zombie is left behind.
    waitpid(pid_, nullptr, 0);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// Answers for NetworkManager on a bus: its "Metered" property, or nothing at all when `hang`.
class FakeNetworkManager {
 public:
  FakeNetworkManager(const std::string& address, unsigned metered, bool hang = false)
      : metered_(metered), hang_(hang) {
    DBusError error;
    dbus_error_init(&error);
    // A private connection is one this object may close itself; libdbus forbids that for shared
    // ones.
    connection_ = dbus_connection_open_private(address.c_str(), &error);
    if (connection_ && dbus_bus_register(connection_, &error)) {
      // Without queueing, the request either makes this connection the owner of the name at once
      // or fails, and `running` reports which.
      owned_ = dbus_bus_request_name(connection_, "org.freedesktop.NetworkManager", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                     &error) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    }
    dbus_error_free(&error);
    if (owned_) thread_ = std::thread([this] { serve(); });
  }
  ~FakeNetworkManager() {
    // The thread uses the connection, so it is stopped and joined before the close. It waits at
    // most 20 ms per round for traffic, so it sees the flag soon.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (connection_) {
      dbus_connection_close(connection_);
      dbus_connection_unref(connection_);
    }
  }
  FakeNetworkManager(const FakeNetworkManager&) = delete;
  FakeNetworkManager& operator=(const FakeNetworkManager&) = delete;

  bool running() const { return owned_; }

 private:
  void serve() {
    while (!stop_ && dbus_connection_read_write(connection_, 20)) {
      // Every popped message is owned here and must be released, answered or not. When hanging,
      // calls are still taken off the queue but get no reply, leaving the caller to its own time
      // limit.
      while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
        if (!hang_ && dbus_message_is_method_call(message, DBUS_INTERFACE_PROPERTIES, "Get")) answer(message);
        dbus_message_unref(message);
      }
    }
  }
  void answer(DBusMessage* call) {
    const char* interface = nullptr;
    const char* property = nullptr;
    DBusMessage* reply = nullptr;
    // The two strings belong to the call message, which the serving loop releases only after this
    // returns.
    if (dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                              DBUS_TYPE_INVALID) &&
        std::string(interface) == "org.freedesktop.NetworkManager" && std::string(property) == "Metered") {
      reply = dbus_message_new_method_return(call);
      DBusMessageIter iter, variant;
      dbus_message_iter_init_append(reply, &iter);
      // Properties.Get returns its value wrapped in a variant, here holding one unsigned integer.
      // The container must be closed before the reply is sent.
      dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, "u", &variant);
      const dbus_uint32_t value = metered_;
      dbus_message_iter_append_basic(&variant, DBUS_TYPE_UINT32, &value);
      dbus_message_iter_close_container(&iter, &variant);
    } else {
      reply = dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
    }
    dbus_connection_send(connection_, reply, nullptr);
    // Sending only queues the reply; flushing writes it out before the loop goes back to waiting.
    dbus_connection_flush(connection_);
    dbus_message_unref(reply);
  }

  const unsigned metered_;
  const bool hang_;
  DBusConnection* connection_ = nullptr;
  bool owned_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Where NetworkManager runs, its metered flag decides (its guesses included); where it does not
// know or does not answer, the kind of link decides.
TEST(ReachabilitySystemState, NetworkManagersMeteredFlagDecidesWhereItKnows) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  enum class Manager { Absent, Answers, Hangs };
  // Flag 1 turns ethernet into WWAN and flag 2 turns the modem into WiFi, so the flag overrides
  // the link both ways. For 0, 9, no manager and no answer, the two columns fall back to what the
  // link alone gives.
  const struct {
    const char* name;
    Manager manager;
    unsigned metered;
    Status onEthernet;
    Status onModem;
  } cases[] = {
      {"not running", Manager::Absent, 0, Status::ReachableViaWiFi, Status::ReachableViaWWAN},
      {"unknown", Manager::Answers, 0, Status::ReachableViaWiFi, Status::ReachableViaWWAN},
      {"metered", Manager::Answers, 1, Status::ReachableViaWWAN, Status::ReachableViaWWAN},
      {"not metered", Manager::Answers, 2, Status::ReachableViaWiFi, Status::ReachableViaWiFi},
      {"guessed metered (a phone's hotspot)", Manager::Answers, 3, Status::ReachableViaWWAN,
       Status::ReachableViaWWAN},
      {"guessed not metered", Manager::Answers, 4, Status::ReachableViaWiFi, Status::ReachableViaWiFi},
      {"a value it does not define", Manager::Answers, 9, Status::ReachableViaWiFi, Status::ReachableViaWWAN},
      {"never answers", Manager::Hangs, 1, Status::ReachableViaWiFi, Status::ReachableViaWWAN},
  };
  const Reachability::MeteredSource metered = [&] { return MeteredFlag::read(bus.address()); };
  for (const auto& c : cases) {
    // One bus serves all cases, but a manager lives for a single pass, so each case has its own
    // flag value.
    std::optional<FakeNetworkManager> manager;
    if (c.manager != Manager::Absent) {
      // The hanging case holds flag 1, which would make ethernet WWAN if it were ever delivered;
      // the expected WiFi shows the fallback at work.
      manager.emplace(bus.address(), c.metered, c.manager == Manager::Hangs);
      ASSERT_TRUE(manager->running()) << c.name;
    }
    NetworkState ethernet;
    ethernet.addInterface("eth0", "up", "0x1003").routes(kEthDefault);
    EXPECT_EQ(ethernet.status(metered), c.onEthernet) << c.name << " on ethernet";
    NetworkState modem;
    modem.add({.name = "wwan0", .devtype = "wwan"}).routes(defaultRoute("wwan0"));
    EXPECT_EQ(modem.status(metered), c.onModem) << c.name << " on a modem";
    // Whether there is a way out at all is the routes' to say.
    NetworkState offline;
    offline.addInterface("eth0", "down", "0x1002").routes(kEthDefault);
    EXPECT_EQ(offline.status(metered), Status::NotReachable) << c.name << " offline";
  }
}

}  // namespace
}  // namespace kit
