#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace filmframe::server {

class StateStore;

// What a logged-in member does besides the account itself: the daily sign-in, which earns points
// once a calendar day (each booked in the points ledger), and feedback, which is kept.
class MemberService {
 public:
  using Params = std::map<std::string, std::string>;

  static constexpr int kSignInPoints = 10;

  explicit MemberService(StateStore& store);

  static bool handles(const std::string& path);
  nlohmann::json reply(const std::string& path, const Params& params);

  // The feedback received, oldest first: {"id", "feedback", "contact", "time"}.
  std::vector<nlohmann::json> feedback() const;

 private:
  nlohmann::json signInState(const Params& params);
  nlohmann::json signIn(const Params& params);
  nlohmann::json keepFeedback(const Params& params);

  StateStore& store_;
};

}  // namespace filmframe::server
