#pragma once

#include <memory>
#include <string>

// A small configuration object, one per process.
class VIRConfig {
 public:
  // The one instance, made on first use (thread-safe).
  static std::shared_ptr<VIRConfig> sharedConfig();

  // The shared user model's `userId`.
  std::string memberId() const;
};
