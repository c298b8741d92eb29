#pragma once

#include <string>

namespace kit {

// NetworkManager's word on whether the connection it sends the internet through is paid by the
// byte (a phone's hotspot, a cellular modem), read over D-Bus where NetworkManager runs.
class MeteredFlag {
 public:
  enum class State { Unknown, Yes, No };

  // How long a reading waits for an answer: a bus that hangs must not hold up the network monitor.
  static constexpr int kTimeoutMs = 250;

  // Asks NetworkManager on the system bus, or on the bus at `busAddress` (tests run their own).
  // Unknown when no bus or no NetworkManager answers, or it does not know either; a "guess" of
  // NetworkManager's counts as its word. NetworkManager is never started for the question.
  static State read(const std::string& busAddress = "");
};

}  // namespace kit
