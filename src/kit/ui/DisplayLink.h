#pragma once

#include <functional>
#include <memory>

namespace kit {

// Calls back once per frame (60 per second on the Clock) on the main run loop while running, and
// keeps the host redrawing meanwhile. Stops when destroyed.
class DisplayLink {
 public:
  static constexpr double kFrameInterval = 1.0 / 60;

  explicit DisplayLink(std::function<void()> tick);
  ~DisplayLink();
  DisplayLink(const DisplayLink&) = delete;
  DisplayLink& operator=(const DisplayLink&) = delete;

  void start();
  void stop();
  bool isRunning() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kit
