#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "filmframe/server/Fault.h"

namespace filmframe::server {

// The faults set per path; "*" stands for every path without a fault of its own. A path may be
// narrowed by parameters ("/found/foundAdvert?page=1"): that fault spoils only the requests that
// carry every one of them, and beats the plain path's.
class FaultTable {
 public:
  void set(const std::string& path, Fault fault);
  void clear(const std::string& path);
  void clearAll();

  // The fault that spoils this request, if any; a fault with a count uses one up.
  std::optional<Fault> take(const std::string& path,
                            const std::map<std::string, std::string>& params = {});

  nlohmann::json describe() const;
  // Whether a fault with that action waits on any path.
  bool awaits(Fault::Action action) const;
  // Whether any fault waits at all.
  bool any() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Fault> faults_;
};

}  // namespace filmframe::server
