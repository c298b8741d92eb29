#pragma once

#include <string>

namespace filmframe::server {

// Passwords as the state keeps them: scrypt over a random salt, written
// "scrypt$<log2 N>$<r>$<p>$<salt hex>$<hash hex>", so a stored password carries the cost it was
// made with and the cost can rise without breaking the accounts already kept.
class PasswordHash {
 public:
  // The cost of new hashes: N = 2^14, r = 8, p = 1, the interactive-login parameters, takes
  // 16 MB and some tens of milliseconds, which slows a guesser with a copy of the state file far
  // more than it slows one login.
  static constexpr int kDefaultCost = 14;
  // The lowest cost accepted (tests run thousands of logins and ask for it explicitly).
  static constexpr int kLowestCost = 4;

  // Empty when the hash could not be made (logged).
  static std::string make(const std::string& password, int cost = kDefaultCost);
  // False for anything that is not a hash this class made, the empty text included.
  static bool matches(const std::string& password, const std::string& stored);
  static bool isHash(const std::string& stored);
};

}  // namespace filmframe::server
