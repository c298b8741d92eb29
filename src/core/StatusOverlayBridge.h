#pragma once

#include <functional>
#include <string>

// Where the network layer's own user-facing texts go (the offline notice of the generic call).
// The status overlay is a screen-level thing this layer cannot reach, so the app installs it here
// at start-up; until then the texts only go to the log.
class StatusOverlayBridge {
 public:
  struct Handlers {
    std::function<void()> dismiss;
    std::function<void(const std::string& text)> showError;
  };

  // Replaces the handlers (empty handlers: log only). Thread-safe.
  static void install(Handlers handlers);
  // Called on the main queue.
  static void dismiss();
  static void showError(const std::string& text);
};
