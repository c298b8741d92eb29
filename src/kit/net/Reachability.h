#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "kit/foundation/Clock.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Timer.h"
#include "kit/net/MeteredFlag.h"

namespace kit {

// Whether this machine can reach the internet, and how, watched over time.
//
// The state comes from a source: by default the Linux network state (an interface that is up,
// not loopback, and carries a default route); tests inject their own. "Wi-Fi" means what it means
// on a phone, a network not paid by the byte: a wired or wireless LAN counts as Wi-Fi, and only a
// cellular modem, a PPP link or a phone tethered over USB as mobile data, unless NetworkManager
// says otherwise of the connection (its metered flag). While monitoring, the source is read every
// `pollInterval` on a background queue; the first reading after `startMonitoring` is always
// reported, later ones only when the status changes. Reports reach the change handler and the
// notification `kReachabilityChangedNotification` (object: this monitor, user info "status": a
// `Reachability::Status`), both on the main queue.
class Reachability : public std::enable_shared_from_this<Reachability> {
 public:
  enum class Status { NotDetermined = -1, NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };
  using Source = std::function<Status()>;
  using Handler = std::function<void(Status)>;

  static constexpr const char* kReachabilityChangedNotification = "kReachabilityChangedNotification";
  static constexpr Clock::Duration kDefaultPollInterval = std::chrono::seconds(2);

  // A monitor of the internet connection, on the default source.
  static std::shared_ptr<Reachability> forInternetConnection();
  // A monitor on a source of the caller's (tests).
  static std::shared_ptr<Reachability> withSource(Source source);
  // The process-wide monitor (made on first use, on the default source at that moment).
  static std::shared_ptr<Reachability> shared();

  // The source new monitors get. Unless replaced: FILMFRAME_NETWORK_STATUS ("wifi", "wwan" or
  // "none") when set, else the Linux network state. An empty source restores that default.
  static void setDefaultSource(Source source);
  static Source defaultSource();
  // Whether the connection is metered, where something can tell (NetworkManager).
  using MeteredSource = std::function<MeteredFlag::State()>;
  // Reads the Linux network state now. `root` prefixes /proc and /sys (tests point it at a
  // fixture tree); `metered`, when given and it knows, decides between Wi-Fi and mobile data over
  // the kind of interface.
  static Status systemStatus(const std::string& root = "", const MeteredSource& metered = nullptr);

  ~Reachability();

  // Reads the source now (the caller's thread), without reporting anything.
  Status currentReachabilityStatus() const;
  // The last status reported (NotDetermined before the first report).
  Status status() const;
  bool isReachable() const;
  bool isReachableViaWiFi() const;
  bool isReachableViaWWAN() const;

  void setStatusChangeHandler(Handler handler);
  void setPollInterval(Clock::Duration interval);
  Clock::Duration pollInterval() const;

  void startMonitoring();
  // No report arrives after this returns, even one already on its way to the main queue.
  void stopMonitoring();
  bool isMonitoring() const;

  static std::string describe(Status status);

 private:
  explicit Reachability(Source source);
  void poll(std::uint64_t generation);
  void report(Status status, std::uint64_t generation);

  const Source source_;
  std::shared_ptr<DispatchQueue> queue_;
  mutable std::mutex mutex_;
  Handler handler_;
  Clock::Duration interval_ = kDefaultPollInterval;
  Status status_ = Status::NotDetermined;
  Status lastRead_ = Status::NotDetermined;
  bool hasRead_ = false;
  bool monitoring_ = false;
  std::uint64_t generation_ = 0;
  std::shared_ptr<Timer> timer_;
};

}  // namespace kit
