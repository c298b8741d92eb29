/*
 * Works out whether and how the machine is online from the kernel's route tables and interface
 * files, and watches that answer over time. `systemStatus` gives one reading; a monitor wraps a
 * source of such readings. `startMonitoring` has `poll` read the source on the monitor's own
 * serial queue, and a changed reading goes to `report` on the main queue, which stores the status
 * and tells the listeners. `mutex_` guards the state both sides share, and a generation number,
 * raised by each start and stop that takes effect, lets work queued under an earlier run drop
 * itself.
 */
#include "kit/net/Reachability.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"

namespace kit {
namespace {

constexpr unsigned long kRouteUp = 0x0001;       // RTF_UP
constexpr unsigned long kRouteReject = 0x0200;   // RTF_REJECT: an "unreachable" route
constexpr unsigned long kInterfaceUp = 0x1;      // IFF_UP
constexpr unsigned long kInterfaceLoopback = 0x8;  // IFF_LOOPBACK

struct DefaultRoute {
  std::string interface;
  unsigned long metric = 0;
};

// Accepts a leading "0x", as the interface flags carry it. Text that is no number gives 0, in
// which the up bit is clear, so a route or interface with garbled flags counts as down.
unsigned long parseHex(const std::string& text) {
  try {
    return std::stoul(text, nullptr, 16);
  } catch (...) {
    return 0;
  }
}

unsigned long parseDecimal(const std::string& text) {
  try {
    return std::stoul(text, nullptr, 10);
  } catch (...) {
    return 0;
  }
}

std::string readFirstLine(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// /proc/net/route: "Iface Destination Gateway Flags RefCnt Use Metric Mask ..." after a header.
bool readIpv4Routes(const std::string& root, std::vector<DefaultRoute>& routes) {
  std::ifstream in(root + "/proc/net/route");
  if (!in) return false;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags, refCount, use, metric, mask;
    if (!(fields >> iface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) continue;
    const unsigned long routeFlags = parseHex(flags);
    if (destination != "00000000" || mask != "00000000") continue;
    if (!(routeFlags & kRouteUp) || (routeFlags & kRouteReject)) continue;
    routes.push_back({iface, parseDecimal(metric)});
  }
  return true;
}

// /proc/net/ipv6_route: "dest prefixlen src srcprefixlen nexthop metric refcnt use flags iface".
bool readIpv6Routes(const std::string& root, std::vector<DefaultRoute>& routes) {
  std::ifstream in(root + "/proc/net/ipv6_route");
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string destination, prefix, source, sourcePrefix, nextHop, metric, refCount, use, flags, iface;
    if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refCount >> use >>
          flags >> iface))
      continue;
    if (prefix != "00" || destination.find_first_not_of('0') != std::string::npos) continue;
    const unsigned long routeFlags = parseHex(flags);
    if (!(routeFlags & kRouteUp) || (routeFlags & kRouteReject)) continue;
    // This table prints the metric in hexadecimal, the IPv4 one in decimal: "00000064" here equals
    // "100" there.
    routes.push_back({iface, parseHex(metric)});
  }
  return true;
}

// Only what the files do say can rule out an interface that exists. With flags "0x1003" the up bit
// is set and the loopback bit clear, so it goes on to the operstate check, while "0x49" has both
// bits set and fails. A missing flags or operstate file does not count against it.
bool interfaceUsable(const std::string& root, const std::string& name) {
  const std::filesystem::path dir = root + "/sys/class/net/" + name;
  std::error_code ignored;
  if (!std::filesystem::exists(dir, ignored)) return false;
  const std::string flagsText = readFirstLine(dir / "flags");
  if (!flagsText.empty()) {
    const unsigned long flags = parseHex(flagsText);
    if (!(flags & kInterfaceUp) || (flags & kInterfaceLoopback)) return false;
  }
  // "unknown" is what many virtual links (tunnels, PPP) report while they carry traffic.
  const std::string operstate = readFirstLine(dir / "operstate");
  return operstate.empty() || operstate == "up" || operstate == "unknown";
}

// The "KEY=value" lines of an interface's uevent file: the kernel names a modem's link "wwan"
// there, whichever driver made it.
std::string ueventValue(const std::filesystem::path& dir, const std::string& key) {
  std::ifstream in(dir / "uevent");
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == '=')
      return line.substr(key.size() + 1);
  }
  return {};
}

std::string driverName(const std::filesystem::path& dir) {
  std::error_code error;
  // The link's target ends in the driver's name, so ".../drivers/ipheth" gives "ipheth".
  // Interfaces without a device behind them have no such link and give an empty name, which
  // matches no listed driver.
  const auto target = std::filesystem::read_symlink(dir / "device/driver", error);
  return error ? std::string() : target.filename().string();
}

// Whether a link is one paid by the byte: a cellular modem, a PPP link (a dial-up modem or a
// phone's), or a phone sharing its connection over USB. Every other link (Ethernet, wireless LAN,
// bridges, tunnels) is a local network.
bool interfaceMobile(const std::string& root, const std::string& name) {
  const std::filesystem::path dir = root + "/sys/class/net/" + name;
  constexpr unsigned long kTypePpp = 512;    // ARPHRD_PPP
  constexpr unsigned long kTypeRawIp = 519;  // ARPHRD_RAWIP: what cellular modems hand up
  const std::string type = readFirstLine(dir / "type");
  if (!type.empty()) {
    const unsigned long linkType = parseDecimal(type);
    if (linkType == kTypePpp || linkType == kTypeRawIp) return true;
  }
  if (ueventValue(dir, "DEVTYPE") == "wwan") return true;
  // An Android phone tethers over RNDIS, an iPhone over its own driver; their links look like
  // Ethernet otherwise. Modem drivers are listed for kernels that do not name the link "wwan".
  static constexpr std::string_view kMobileDrivers[] = {"rndis_host", "ipheth",     "qmi_wwan",
                                                         "cdc_mbim",   "sierra_net", "huawei_cdc_ncm"};
  const std::string driver = driverName(dir);
  for (const auto mobile : kMobileDrivers) {
    if (driver == mobile) return true;
  }
  return false;
}

// `set` tells a forced status from no answer. It ends up true only for a word known here, compared
// in lower case, so "WiFi" forces Wi-Fi, while an unlisted word leaves it false and the caller
// reads the system instead.
Reachability::Status statusFromEnvironment(bool& set) {
  set = false;
  const char* value = std::getenv("FILMFRAME_NETWORK_STATUS");
  if (!value || !*value) return Reachability::Status::NotDetermined;
  std::string text(value);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  set = true;
  if (text == "wifi") return Reachability::Status::ReachableViaWiFi;
  if (text == "wwan" || text == "mobile") return Reachability::Status::ReachableViaWWAN;
  if (text == "none" || text == "offline") return Reachability::Status::NotReachable;
  set = false;
  return Reachability::Status::NotDetermined;
}

std::mutex& sourceMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

Reachability::Source& overrideSource() {
  static auto* source = new Reachability::Source;
  return *source;
}

}  // namespace

Reachability::Status Reachability::systemStatus(const std::string& root, const MeteredSource& metered) {
  std::vector<DefaultRoute> routes;
  const bool haveIpv4 = readIpv4Routes(root, routes);
  // IPv4 routes are added first, so an index below this count marks an IPv4 route in the sort.
  const std::size_t ipv4Count = routes.size();
  const bool haveIpv6 = readIpv6Routes(root, routes);
  if (!haveIpv4 && !haveIpv6) return Status::NotDetermined;
  // The route the kernel would take: lowest metric, IPv4 first among equals.
  std::vector<std::size_t> order(routes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (routes[a].metric != routes[b].metric) return routes[a].metric < routes[b].metric;
    return (a < ipv4Count) && !(b < ipv4Count);
  });
  // The first usable route decides. With Ethernet at metric 100 and wireless at 600, Ethernet is
  // looked at first, but if its operstate is "down" the loop moves on to the wireless link.
  for (const std::size_t i : order) {
    const auto& route = routes[i];
    if (route.interface == "lo" || !interfaceUsable(root, route.interface)) continue;
    // The metered flag is asked for only once a usable route is found, since the answer may take a
    // while and is of no use without one.
    switch (metered ? metered() : MeteredFlag::State::Unknown) {
      case MeteredFlag::State::Yes: return Status::ReachableViaWWAN;
      case MeteredFlag::State::No: return Status::ReachableViaWiFi;
      case MeteredFlag::State::Unknown: break;
    }
    return interfaceMobile(root, route.interface) ? Status::ReachableViaWWAN : Status::ReachableViaWiFi;
  }
  return Status::NotReachable;
}

void Reachability::setDefaultSource(Source source) {
  std::lock_guard lock(sourceMutex());
  overrideSource() = std::move(source);
}

Reachability::Source Reachability::defaultSource() {
  {
    std::lock_guard lock(sourceMutex());
    // Returned as a copy made under the lock: a monitor keeps the source it was made with, and a
    // later `setDefaultSource` affects only those made afterwards.
    if (overrideSource()) return overrideSource();
  }
  // The environment is looked up again at each reading, not once here, and takes precedence over
  // the system.
  return [] {
    bool set = false;
    const Status fromEnvironment = statusFromEnvironment(set);
    return set ? fromEnvironment : systemStatus("", [] { return MeteredFlag::read(); });
  };
}

std::shared_ptr<Reachability> Reachability::forInternetConnection() { return withSource(defaultSource()); }

std::shared_ptr<Reachability> Reachability::withSource(Source source) {
  return std::shared_ptr<Reachability>(new Reachability(std::move(source)));
}

std::shared_ptr<Reachability> Reachability::shared() {
  static auto* monitor = new std::shared_ptr<Reachability>(forInternetConnection());
  return *monitor;
}

Reachability::Reachability(Source source)
    : source_(std::move(source)), queue_(DispatchQueue::serial("kit.reachability")) {}

Reachability::~Reachability() {
  if (timer_) timer_->invalidate();
}

Reachability::Status Reachability::currentReachabilityStatus() const {
  if (!source_) return Status::NotDetermined;
  try {
    return source_();
  } catch (const std::exception& e) {
    Log::line(std::string("Reachability: reading the network state failed: ") + e.what());
    return Status::NotDetermined;
  }
}

Reachability::Status Reachability::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

bool Reachability::isReachable() const {
  const Status s = status();
  return s == Status::ReachableViaWWAN || s == Status::ReachableViaWiFi;
}

bool Reachability::isReachableViaWiFi() const { return status() == Status::ReachableViaWiFi; }

bool Reachability::isReachableViaWWAN() const { return status() == Status::ReachableViaWWAN; }

void Reachability::setStatusChangeHandler(Handler handler) {
  // Declared before the lock so that it is destroyed after the unlock: the old handler's captures
  // may run code of their own that calls back into this monitor, and `mutex_` is not recursive.
  Handler old;
  std::lock_guard lock(mutex_);
  old = std::exchange(handler_, std::move(handler));
}

// Takes effect at the next `startMonitoring`; a running timer keeps the interval it was made with.
void Reachability::setPollInterval(Clock::Duration interval) {
  std::lock_guard lock(mutex_);
  interval_ = interval;
}

Clock::Duration Reachability::pollInterval() const {
  std::lock_guard lock(mutex_);
  return interval_;
}

void Reachability::startMonitoring() {
  // The queued work and the timer hold the monitor weakly. A strong reference in the timer would
  // form a cycle with `timer_`, and the destructor would not run while monitoring goes on.
  std::weak_ptr<Reachability> weak = weak_from_this();
  std::uint64_t generation = 0;
  Clock::Duration interval;
  {
    std::lock_guard lock(mutex_);
    if (monitoring_) return;
    monitoring_ = true;
    // Forgets the last run's reading, so the first one of this run is reported even if the status
    // is the same.
    hasRead_ = false;
    generation = ++generation_;
    interval = interval_;
  }
  queue_->async([weak, generation] {
    if (auto self = weak.lock()) self->poll(generation);
  });
  auto timer = Timer::scheduled(
      interval, true,
      [weak, generation](Timer&) {
        if (auto self = weak.lock()) self->poll(generation);
      },
      queue_);
  std::shared_ptr<Timer> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(timer_, timer);
  }
  if (previous) previous->invalidate();
}

void Reachability::stopMonitoring() {
  std::shared_ptr<Timer> timer;
  {
    std::lock_guard lock(mutex_);
    if (!monitoring_) return;
    monitoring_ = false;
    // Turns away polls and reports that are queued but have not begun, even if monitoring starts
    // again before they run.
    ++generation_;
    timer = std::move(timer_);
  }
  if (timer) timer->invalidate();
}

bool Reachability::isMonitoring() const {
  std::lock_guard lock(mutex_);
  return monitoring_;
}

void Reachability::poll(std::uint64_t generation) {
  {
    std::lock_guard lock(mutex_);
    if (!monitoring_ || generation != generation_) return;
  }
  // Read without the lock: the source may be slow, and `status()` on other threads must not wait
  // for it.
  const Status now = currentReachabilityStatus();
  {
    std::lock_guard lock(mutex_);
    // Monitoring may have stopped or restarted during the reading. The generation alone shows it,
    // since both raise the number.
    if (generation != generation_) return;
    // Compared with the last reading rather than with `status_`, which is set only later on the
    // main queue. Readings of Wi-Fi, Wi-Fi, none lead to two reports, for the first and the third.
    const bool changed = !hasRead_ || now != lastRead_;
    hasRead_ = true;
    lastRead_ = now;
    if (!changed) return;
  }
  std::weak_ptr<Reachability> weak = weak_from_this();
  DispatchQueue::main()->async([weak, now, generation] {
    if (auto self = weak.lock()) self->report(now, generation);
  });
}

void Reachability::report(Status status, std::uint64_t generation) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (!monitoring_ || generation != generation_) return;
    // Stored before the listeners are called, so `status()` inside them gives the new value.
    status_ = status;
    handler = handler_;
  }
  // Called on a copy with the lock released, so the handler may itself stop the monitor or set
  // another handler.
  if (handler) handler(status);
  NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, shared_from_this(),
                                           {{"status", status}});
}

std::string Reachability::describe(Status status) {
  switch (status) {
    case Status::NotDetermined: return "not determined";
    case Status::NotReachable: return "not reachable";
    case Status::ReachableViaWWAN: return "reachable via WWAN";
    case Status::ReachableViaWiFi: return "reachable via Wi-Fi";
  }
  return "unknown";
}

}  // namespace kit
