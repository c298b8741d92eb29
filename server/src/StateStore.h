#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace filmframe::server {

// The server's state in one SQLite database: accounts (keyed by id, unique mobile numbers),
// social accounts (unique per platform and platform user id), pending SMS codes, daily sign-ins,
// the points ledger, feedback and uploaded avatars. A file keeps it across restarts; ":memory:"
// gives every server a state of its own. A new database is seeded from the data folder's
// accounts.json once.
//
// Callers hold lock() for the whole of one request, so that what they read and what they write
// belong together; rules that must never break (no balance below zero, one sign-in a day, one
// owner per social account) are constraints of the schema as well.
class StateStore {
 public:
  using Args = std::vector<std::optional<std::string>>;  // nullopt binds NULL
  using Row = std::map<std::string, std::optional<std::string>>;

  struct Outcome {
    bool ok = false;
    int changes = 0;
    bool constraintFailed = false;
    std::string message;
  };

  // Nullptr (with `error` filled) when the database cannot be opened or set up. A file is made
  // private to its owner; passwords kept in clear by earlier builds are hashed at `passwordCost`.
  static std::unique_ptr<StateStore> open(const std::string& location, const nlohmann::json& seed,
                                          std::string& error, int passwordCost);
  ~StateStore();
  StateStore(const StateStore&) = delete;
  StateStore& operator=(const StateStore&) = delete;

  // The scrypt cost new password hashes are made with.
  int passwordCost() const { return passwordCost_; }

  std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(mutex_); }

  // Every row of a query, each column as text (NULL as nullopt). Empty on an error (logged).
  std::vector<Row> query(const std::string& sql, const Args& args = {}) const;
  std::optional<Row> queryOne(const std::string& sql, const Args& args = {}) const;
  Outcome execute(const std::string& sql, const Args& args = {});
  // BEGIN IMMEDIATE; `body` true commits, false (or a throw) rolls back.
  bool transaction(const std::function<bool()>& body);

  // How many writes the store refused on the calling thread so far, for a reason other than a
  // rule of the schema (a file deleted under the server, a full disk): a request that meets one
  // must not be answered as if its change had been kept.
  static unsigned refusedWritesOnThisThread();

  // Blobs (avatar pictures) go through their own calls: texts would stop at a NUL byte.
  bool storeBlob(const std::string& sql, const Args& args, const std::string& bytes);
  std::optional<std::string> loadBlob(const std::string& sql, const Args& args) const;

 private:
  explicit StateStore(sqlite3* db);
  bool createSchema(std::string& error);
  bool seedOnce(const nlohmann::json& seed, std::string& error);
  bool hashPlainPasswords(std::string& error);

  sqlite3* db_;
  int passwordCost_ = 0;
  mutable std::recursive_mutex mutex_;
};

// Text of a row's column ("" for NULL or a missing column).
std::string columnText(const StateStore::Row& row, const std::string& column);

}  // namespace filmframe::server
