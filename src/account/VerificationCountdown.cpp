#include "account/VerificationCountdown.h"

#include <chrono>
#include <cstdio>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Timer.h"
#include "kit/graphics/Color.h"
#include "kit/ui/Button.h"

namespace {

void setButton(const std::weak_ptr<kit::Button>& weakButton, const std::string& title, bool counting) {
  auto button = weakButton.lock();
  if (!button) return;
  button->setBackgroundColor(counting ? kit::Color::lightGray() : kit::Color::fromRGBA8(113, 147, 239));
  // White would be faint on both the light blue and the light grey; a deep navy reads on either.
  button->setTitleColor(kit::Color::fromRGBA8(28, 47, 102));
  button->setUserInteractionEnabled(!counting);
  button->setTitle(title);
}

}  // namespace

std::shared_ptr<VerificationCountdown> VerificationCountdown::make(std::weak_ptr<kit::Button> button) {
  // The button rests as the count leaves it, so it looks the same before the first wait and after.
  setButton(button, kIdleTitle, false);
  return std::shared_ptr<VerificationCountdown>(new VerificationCountdown(std::move(button)));
}

VerificationCountdown::VerificationCountdown(std::weak_ptr<kit::Button> button) : button_(std::move(button)) {}

VerificationCountdown::~VerificationCountdown() {
  if (timer_) timer_->invalidate();
}

std::string VerificationCountdown::titleFor(int secondsLeft) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%.2d", secondsLeft % kSeconds);
  std::string text = digits;
  if (text == "00") text = "60";
  return text + "秒后重发";
}

void VerificationCountdown::start() {
  // The held timer goes first, so an old count can never tick into the new one.
  if (timer_) timer_->invalidate();
  counter_ = kSeconds;
  running_ = true;
  // The button stops taking touches now, not when the first tick gets here.
  setButton(button_, titleFor(kSeconds), true);
  std::weak_ptr<VerificationCountdown> weak = weak_from_this();
  timer_ = kit::Timer::scheduled(
      std::chrono::seconds(1), true,
      [weak](kit::Timer& timer) {
        kit::DispatchQueue::main()->async([weak, source = timer.shared_from_this()] {
          if (auto self = weak.lock()) self->step(source);
        });
      },
      kit::DispatchQueue::global());
  timer_->fire();
}

void VerificationCountdown::stop() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  running_ = false;
  kit::DispatchQueue::main()->async([button = button_] { setButton(button, kIdleTitle, false); });
}

bool VerificationCountdown::isRunning() const { return running_; }

void VerificationCountdown::step(const std::shared_ptr<kit::Timer>& source) {
  if (!timer_ || source != timer_) return;  // a tick of a count stopped or started again since
  const int left = counter_--;
  if (left >= 1) {
    setButton(button_, titleFor(left), true);
    return;
  }
  timer_->invalidate();
  timer_.reset();
  running_ = false;
  setButton(button_, kIdleTitle, false);
}
