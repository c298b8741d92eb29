#pragma once

#include <chrono>
#include <memory>
#include <mutex>

namespace kit {

// The one source of time for delays, timers, animations and dates. The app runs on the system's
// clocks; tests install a `ManualClock` and advance it instead of sleeping.
class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;
  using WallTime = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;
  // Monotonic time: what delays and timers are measured against.
  virtual TimePoint now() const = 0;
  // Calendar time: what dates are made from.
  virtual WallTime wallNow() const = 0;
  virtual bool isManual() const { return false; }

  // A span given in seconds, as delays and durations are written.
  static Duration seconds(double s) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
  }

  // The clock in force for the process (the system clock unless a test installed another).
  static std::shared_ptr<Clock> current();
  static void setCurrent(std::shared_ptr<Clock> clock);
};

class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  WallTime wallNow() const override { return std::chrono::system_clock::now(); }
};

// Moves only when told to. Its calendar time starts at the given wall time (default: the real
// time when it was made) and advances together with its monotonic time.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(WallTime start = std::chrono::system_clock::now());
  TimePoint now() const override;
  WallTime wallNow() const override;
  bool isManual() const override { return true; }

  void advance(Duration d);
  void setWallTime(WallTime t);

 private:
  mutable std::mutex mutex_;
  TimePoint mono_;
  WallTime wall_;
};

}  // namespace kit
