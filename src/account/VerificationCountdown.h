#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace kit {
class Button;
class Timer;
}  // namespace kit

// The 60-second resend wait of a "获取验证码" button. The first tick comes at once and shows
// "60秒后重发"; each second after it the number drops ("59秒后重发" ... "01秒后重发"); at 60 s
// the button takes touches again and reads "获取验证码". The timer ticks on a global queue, where
// two ticks may run side by side and reach the main queue in either order; so a tick only asks
// the main queue for the next step, and the count and every change of the button happen there,
// one step per tick, never going back up. Starting again replaces a running count, and a tick of
// a replaced or stopped count changes nothing; the button is held weakly, so a screen that goes
// away mid-count just stops seeing it. Start and stop on the main thread.
class VerificationCountdown : public std::enable_shared_from_this<VerificationCountdown> {
 public:
  static constexpr int kSeconds = 60;
  static constexpr const char* kIdleTitle = "获取验证码";

  static std::shared_ptr<VerificationCountdown> make(std::weak_ptr<kit::Button> button);
  ~VerificationCountdown();

  // The button's title at `secondsLeft` (60 down to 1): two digits, "00" shown as "60".
  static std::string titleFor(int secondsLeft);

  void start();
  void stop();
  bool isRunning() const;

 private:
  explicit VerificationCountdown(std::weak_ptr<kit::Button> button);
  // On the main queue, for a tick of `source`.
  void step(const std::shared_ptr<kit::Timer>& source);

  std::weak_ptr<kit::Button> button_;
  std::shared_ptr<kit::Timer> timer_;
  int counter_ = 0;  // main thread
  std::atomic<bool> running_{false};
};
