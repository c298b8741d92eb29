/*
 * Drives a frame callback from a chain of one-shot timers, each armed only after the previous tick
 * returns. A timer holds the state weakly, so it does not keep a destroyed link's state alive.
 */
#include "kit/ui/DisplayLink.h"

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Animator.h"

namespace kit {

struct DisplayLink::State {
  std::function<void()> tick;
  bool running = false;
  RunLoop::TimerId timer = 0;

  static void schedule(const std::shared_ptr<State>& state) {
    std::weak_ptr<State> weak = state;
    const auto interval = std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(kFrameInterval));
    state->timer = RunLoop::main().scheduleAfter(interval, [weak] {
      auto s = weak.lock();
      if (!s || !s->running) return;
      // Zero means no timer is pending: a stop from inside the tick then cancels nothing.
      s->timer = 0;
      auto tick = s->tick;  // the tick may stop or destroy the link
      tick();
      // A tick that stops and restarts the link has already armed a timer; arming another would
      // run two chains at once.
      if (s->running && s->timer == 0) schedule(s);
    });
  }
};

DisplayLink::DisplayLink(std::function<void()> tick) : state_(std::make_shared<State>()) {
  state_->tick = std::move(tick);
}

DisplayLink::~DisplayLink() { stop(); }

void DisplayLink::start() {
  if (state_->running) return;
  state_->running = true;
  Animator::shared().addContinuousRedraw();
  State::schedule(state_);
}

void DisplayLink::stop() {
  // With the check in start, this keeps the redraw calls paired.
  if (!state_->running) return;
  state_->running = false;
  Animator::shared().removeContinuousRedraw();
  if (state_->timer) RunLoop::main().cancel(state_->timer);
  state_->timer = 0;
}

bool DisplayLink::isRunning() const { return state_->running; }

}  // namespace kit
