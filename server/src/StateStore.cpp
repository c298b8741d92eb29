/*
 * Keeps the server's accounts and related records in one SQLite connection. Opening secures the
 * file, builds the schema, loads the seed once and hashes plain passwords, in that order.
 * Afterwards reads go through query and loadBlob, and writes through execute and storeBlob, with
 * transaction grouping several into one. These methods take the store's lock themselves and also
 * call one another while holding it, so the lock must be re-entrant. Values travel as text or null
 * in both directions, apart from blobs.
 */
#include "StateStore.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "PasswordHash.h"
#include "StateText.h"

namespace filmframe::server {

namespace {

// Runs at each open, so every statement must tolerate existing tables. A column added here would
// not reach a file that already has the table; it belongs in kAddedColumns. Accounts without a
// mobile number hold NULL, which UNIQUE lets repeat, whereas a repeated '' would collide. The two
// UNIQUE rules on social_accounts bind one open_id to one account, and give an account at most one
// binding per type.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS accounts(
  id TEXT PRIMARY KEY,
  mobile TEXT UNIQUE CHECK(mobile IS NULL OR mobile <> ''),
  password TEXT NOT NULL DEFAULT '',
  nickName TEXT NOT NULL DEFAULT '',
  avatar TEXT NOT NULL DEFAULT '',
  avatarCount INTEGER NOT NULL DEFAULT 0,
  sex TEXT NOT NULL DEFAULT '0' CHECK(sex IN ('0', '1')),
  birthday TEXT NOT NULL DEFAULT '',
  createtime TEXT NOT NULL DEFAULT '',
  integral INTEGER NOT NULL DEFAULT 0 CHECK(integral >= 0));
CREATE TABLE IF NOT EXISTS social_accounts(
  type TEXT NOT NULL CHECK(type IN ('1', '2', '3', '4')),
  open_id TEXT NOT NULL CHECK(open_id <> ''),
  account_id TEXT NOT NULL REFERENCES accounts(id),
  name TEXT NOT NULL DEFAULT '',
  icon TEXT NOT NULL DEFAULT '',
  UNIQUE(type, open_id),
  UNIQUE(account_id, type));
CREATE TABLE IF NOT EXISTS sms_codes(
  mobile TEXT PRIMARY KEY,
  code TEXT NOT NULL,
  purpose TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS login_guard(
  mobile TEXT PRIMARY KEY,
  wrong INTEGER NOT NULL DEFAULT 0,
  held_until INTEGER NOT NULL DEFAULT 0,
  last_login INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sign_ins(
  account_id TEXT NOT NULL REFERENCES accounts(id),
  day TEXT NOT NULL,
  PRIMARY KEY(account_id, day));
CREATE TABLE IF NOT EXISTS points_ledger(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  change INTEGER NOT NULL,
  reason TEXT NOT NULL,
  time TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS feedback(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id TEXT NOT NULL,
  feedback TEXT NOT NULL,
  contact TEXT NOT NULL,
  time TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS avatars(
  account_id TEXT NOT NULL REFERENCES accounts(id),
  n INTEGER NOT NULL,
  content_type TEXT NOT NULL,
  bytes BLOB NOT NULL,
  PRIMARY KEY(account_id, n));
)sql";

// Columns added after state files were already kept: (table, column, declaration).
constexpr const char* kAddedColumns[][3] = {
    // When the code went out (seconds since the epoch), wrong guesses at it, and whether it
    // served (or was voided): a used code still tells when the number last got one.
    {"sms_codes", "sent_at", "INTEGER NOT NULL DEFAULT 0"},
    {"sms_codes", "wrong", "INTEGER NOT NULL DEFAULT 0"},
    {"sms_codes", "used", "INTEGER NOT NULL DEFAULT 0"},
};

// A file location as SQLite takes it (not ":memory:", not a URI).
bool isPlainFile(const std::string& location) {
  return !location.empty() && location != ":memory:" && location.rfind("file:", 0) != 0;
}

// Accounts and their password hashes are one person's: the state file is made readable by its
// owner only, in a folder made the same way. An existing file is tightened; an existing folder is
// left as its owner set it (it may be a shared one such as /tmp).
bool makePrivate(const std::string& location, std::string& error) {
  const std::filesystem::path file(location);
  std::error_code ec;
  if (file.has_parent_path() && !std::filesystem::exists(file.parent_path(), ec)) {
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
      error = "cannot make the folder of the state " + location + ": " + ec.message();
      return false;
    }
    // create_directories uses the default mode, so the folder is narrowed afterwards, and only
    // when it was made here.
    chmod(file.parent_path().c_str(), 0700);
  }
  // Creating the file before SQLite does means it never exists with wider permissions. The mode
  // given here applies only to a new file; fchmod below covers one that was already there.
  const int fd = ::open(location.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot open the state " + location + ": " + std::strerror(errno);
    return false;
  }
  fchmod(fd, 0600);
  ::close(fd);
  return true;
}

// The seed's binding flags and the platform type each stands for.
const std::pair<const char*, const char*> kSeedFlags[] = {
    {"isBindWeiXin", "1"}, {"isBindQQ", "2"}, {"isBindXinLang", "3"}, {"isBindDouBan", "4"}};

// Owns one prepared statement for the length of a call. A failed prepare is logged and leaves a
// null handle, which bind turns into false, so callers must check bind before stepping.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
      std::cerr << "filmframe-server: state: " << sqlite3_errmsg(db) << " in " << sql << "\n";
      statement_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool valid() const { return statement_ != nullptr; }
  sqlite3_stmt* get() const { return statement_; }

  // SQLite numbers placeholders from 1. An empty optional becomes NULL, and SQLITE_TRANSIENT makes
  // SQLite copy the text, so args need not outlive the call. More args than placeholders fails
  // with a range error.
  bool bind(const StateStore::Args& args) {
    if (!statement_) return false;
    int index = 1;
    for (const auto& arg : args) {
      const int rc = arg ? sqlite3_bind_text(statement_, index, arg->data(),
                                             static_cast<int>(arg->size()), SQLITE_TRANSIENT)
                         : sqlite3_bind_null(statement_, index);
      if (rc != SQLITE_OK) return false;
      ++index;
    }
    return true;
  }

  // Valid only right after a step returned SQLITE_ROW. Numbers come back as text, so an integer 7
  // reads "7"; of two columns with the same name, the later one wins.
  StateStore::Row row() const {
    StateStore::Row row;
    const int columns = sqlite3_column_count(statement_);
    for (int i = 0; i < columns; ++i) {
      const char* name = sqlite3_column_name(statement_, i);
      if (sqlite3_column_type(statement_, i) == SQLITE_NULL) {
        row[name] = std::nullopt;
      } else {
        // The text must be fetched before its size: the fetch may convert the value, and the byte
        // count then refers to the converted form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, i));
        row[name] = std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, i)));
      }
    }
    return row;
  }

  // Reads the connection's latest error, so it must be called before anything else uses the
  // connection.
  std::string error() const { return sqlite3_errmsg(db_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

// A NULL and an absent column both read as empty; a caller that must tell them apart has to look
// at the row itself.
std::string columnText(const StateStore::Row& row, const std::string& column) {
  auto it = row.find(column);
  if (it == row.end() || !it->second) return "";
  return *it->second;
}

std::unique_ptr<StateStore> StateStore::open(const std::string& location,
                                             const nlohmann::json& seed, std::string& error,
                                             int passwordCost) {
  // Must precede the SQLite open: closing a descriptor drops the process's POSIX locks on that
  // file, which would strip those SQLite holds.
  if (isPlainFile(location) && !makePrivate(location, error)) return nullptr;
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(location.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = "cannot open the state " + location + ": " + (db ? sqlite3_errmsg(db) : "no memory");
    // SQLite can hand back a handle even when opening fails, and it still has to be closed;
    // closing null does nothing.
    sqlite3_close(db);
    return nullptr;
  }
  // From here the store owns the handle, so each early return below closes it through the
  // destructor.
  std::unique_ptr<StateStore> store(new StateStore(db));
  store->passwordCost_ = passwordCost;
  sqlite3_busy_timeout(db, 5000);
  // The order matters: seeding needs the tables, and hashing comes last so that it also covers the
  // passwords the seed just inserted.
  if (!store->createSchema(error) || !store->seedOnce(seed, error) || !store->hashPlainPasswords(error)) {
    error = "state " + location + ": " + error;
    return nullptr;
  }
  return store;
}

StateStore::StateStore(sqlite3* db) : db_(db) {}

StateStore::~StateStore() { sqlite3_close(db_); }

bool StateStore::createSchema(std::string& error) {
  char* message = nullptr;
  // SQLite keeps foreign key enforcement per connection and usually off, so it is switched on at
  // each open; without it the REFERENCES clauses would not be checked.
  const std::string setup = std::string("PRAGMA foreign_keys = ON;") + kSchema;
  if (sqlite3_exec(db_, setup.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    error = message ? message : "schema failed";
    sqlite3_free(message);
    return false;
  }
  for (const auto& [table, column, declaration] : kAddedColumns) {
    // ADD COLUMN has no "if not exists" form, hence the lookup. A new file takes this path too,
    // since kSchema leaves these columns out.
    if (queryOne("SELECT 1 FROM pragma_table_info(?) WHERE name = ?", {table, column})) continue;
    const auto added = execute(std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " + declaration);
    if (!added.ok) {
      error = added.message;
      return false;
    }
  }
  return true;
}

// Files kept by earlier builds (and the seed) hold passwords as typed; they are hashed in place,
// all in one transaction, so a file is never half migrated.
bool StateStore::hashPlainPasswords(std::string& error) {
  // Held from the read through the update, so no other thread can change a password between the
  // two and have it overwritten by a hash of the old one.
  auto guard = lock();
  const auto plain = query("SELECT id, password FROM accounts WHERE password <> '' AND password NOT LIKE 'scrypt$%'");
  if (plain.empty()) return true;
  const bool ok = transaction([&] {
    for (const auto& row : plain) {
      const std::string hash = PasswordHash::make(columnText(row, "password"), passwordCost_);
      if (hash.empty() ||
          !execute("UPDATE accounts SET password = ? WHERE id = ?", {hash, columnText(row, "id")}).ok) {
        return false;
      }
    }
    return true;
  });
  if (!ok) error = "the stored passwords could not be hashed";
  return ok;
}

// The 'seeded' mark is written in the same transaction as the accounts: a failed seeding leaves
// neither and is tried again at the next open. A seed that is not an array adds no accounts but
// still sets the mark.
bool StateStore::seedOnce(const nlohmann::json& seed, std::string& error) {
  auto guard = lock();
  if (queryOne("SELECT value FROM meta WHERE key = 'seeded'")) return true;
  const bool ok = transaction([&] {
    if (seed.is_array()) {
      for (const auto& entry : seed) {
        const std::string mobile = entry.is_object() ? seedText(entry, "mobile") : "";
        const std::string id = entry.is_object() ? seedText(entry, "id") : "";
        if (mobile.empty() || id.empty()) {
          std::cerr << "filmframe-server: an account without id or mobile number is skipped\n";
          continue;
        }
        const std::string integral = seedText(entry, "integral");
        // Anything but "1" becomes "0", which keeps the row within the column's CHECK.
        const std::string sex = seedText(entry, "sex") == "1" ? "1" : "0";
        // The CAST turns text into a number before it is stored: "120" gives 120 and "abc" gives
        // 0. A negative value breaks the CHECK, and like a duplicate id or mobile number it undoes
        // the whole seeding.
        const auto added = execute(
            "INSERT INTO accounts(id, mobile, password, nickName, avatar, sex, birthday, "
            "createtime, integral) VALUES(?, ?, ?, ?, ?, ?, ?, ?, CAST(? AS INTEGER))",
            {id, mobile, seedText(entry, "password"), seedText(entry, "nickName"),
             seedText(entry, "avatar"), sex, seedText(entry, "birthday"),
             seedText(entry, "createtime"), integral.empty() ? "0" : integral});
        if (!added.ok) {
          error = "seed account " + id + ": " + added.message;
          return false;
        }
        // The made-up open_id is unique because it contains the account id: account "7" with
        // isBindQQ set gets "sample-7-2".
        for (const auto& [flag, type] : kSeedFlags) {
          if (seedText(entry, flag) != "1") continue;
          execute("INSERT INTO social_accounts(type, open_id, account_id) VALUES(?, ?, ?)",
                  {type, "sample-" + id + "-" + type, id});
        }
        // An opening balance gets a matching ledger line, so a seeded 120 points appears as one
        // change of 120; a zero balance gets none.
        if (!integral.empty() && integral != "0") {
          execute(
              "INSERT INTO points_ledger(account_id, change, reason, time) "
              "VALUES(?, CAST(? AS INTEGER), '开户积分', ?)",
              {id, integral, seedText(entry, "createtime")});
        }
      }
    }
    return execute("INSERT INTO meta(key, value) VALUES('seeded', '1')").ok;
  });
  if (!ok && error.empty()) error = "seeding failed";
  return ok;
}

// A failure is logged rather than returned: a bad statement gives no rows, and an error midway
// gives the rows read so far.
std::vector<StateStore::Row> StateStore::query(const std::string& sql, const Args& args) const {
  auto guard = lock();
  std::vector<Row> rows;
  Statement statement(db_, sql);
  if (!statement.bind(args)) return rows;
  for (;;) {
    const int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) {
      rows.push_back(statement.row());
    } else {
      if (rc != SQLITE_DONE) std::cerr << "filmframe-server: state: " << statement.error() << "\n";
      break;
    }
  }
  return rows;
}

std::optional<StateStore::Row> StateStore::queryOne(const std::string& sql,
                                                    const Args& args) const {
  auto rows = query(sql, args);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

namespace {

// Counts writes that failed for reasons other than a constraint. Being per thread, a difference
// between two readings on one thread covers only that thread's own writes.
thread_local unsigned tRefusedWrites = 0;

}  // namespace

unsigned StateStore::refusedWritesOnThisThread() { return tRefusedWrites; }

StateStore::Outcome StateStore::execute(const std::string& sql, const Args& args) {
  auto guard = lock();
  Outcome outcome;
  Statement statement(db_, sql);
  if (!statement.bind(args)) {
    outcome.message = statement.error();
    ++tRefusedWrites;
    return outcome;
  }
  const int rc = sqlite3_step(statement.get());
  // A statement that returns rows also counts as done, but it is stepped only once. The change
  // count is meaningful only after INSERT, UPDATE or DELETE; other statements leave the earlier
  // count standing.
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
    outcome.ok = true;
    outcome.changes = sqlite3_changes(db_);
  } else {
    // The low byte is the primary result code, so extended codes match as well: 2067 (a UNIQUE
    // violation) & 0xff is 19, SQLITE_CONSTRAINT. Such a conflict is an answer for the caller, not
    // a refused write.
    outcome.constraintFailed = (rc & 0xff) == SQLITE_CONSTRAINT;
    outcome.message = statement.error();
    if (!outcome.constraintFailed) ++tRefusedWrites;
  }
  return outcome;
}

// The lock is held throughout, so other threads' statements cannot slip into the transaction.
// Calls do not nest: an inner BEGIN fails and returns false without running its body.
bool StateStore::transaction(const std::function<bool()>& body) {
  auto guard = lock();
  // IMMEDIATE takes the write lock up front, so waiting for another connection happens here,
  // before the body has done any work.
  if (!execute("BEGIN IMMEDIATE").ok) return false;
  bool commit = false;
  try {
    commit = body();
  } catch (...) {
    execute("ROLLBACK");
    throw;
  }
  // Both a false body and a failed COMMIT fall through to the rollback, so the connection is not
  // left inside an open transaction.
  if (commit && execute("COMMIT").ok) return true;
  execute("ROLLBACK");
  return false;
}

// The blob takes the placeholder after the last of args, so it must come last in the SQL: with two
// args it is bound at index 3.
bool StateStore::storeBlob(const std::string& sql, const Args& args, const std::string& bytes) {
  auto guard = lock();
  Statement statement(db_, sql);
  if (!statement.bind(args)) return false;
  if (sqlite3_bind_blob(statement.get(), static_cast<int>(args.size()) + 1, bytes.data(),
                        static_cast<int>(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
    return false;
  }
  const int rc = sqlite3_step(statement.get());
  if (rc != SQLITE_DONE && (rc & 0xff) != SQLITE_CONSTRAINT) ++tRefusedWrites;
  return rc == SQLITE_DONE;
}

// Returns the first column of the first row; no match and a failed statement both give nullopt.
std::optional<std::string> StateStore::loadBlob(const std::string& sql, const Args& args) const {
  auto guard = lock();
  Statement statement(db_, sql);
  if (!statement.bind(args) || sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
  const void* data = sqlite3_column_blob(statement.get(), 0);
  const int size = sqlite3_column_bytes(statement.get(), 0);
  // Copied here because the column's memory belongs to the statement, which is finalized on
  // return.
  return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace filmframe::server
