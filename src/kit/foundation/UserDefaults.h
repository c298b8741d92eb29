#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/foundation/Value.h"

namespace kit {

// The app's small persistent settings: a dictionary of typed values (bool, integer, double, text,
// data, array, dictionary) kept in one file. Every member function is thread-safe.
//
// When changes reach the disk: each change is applied in memory at once (readers on any thread
// see it immediately) and schedules a save on the serial queue "kit.userdefaults". Saves are
// coalesced: a burst of changes made while a save is pending or running goes out in the next
// single save. `synchronize()` writes whatever is not yet on disk on the calling thread and
// returns once it is there. Pending changes of the standard store are also written at process
// exit. A save replaces the file atomically (`Paths::writeAtomically`), so a process killed at
// any moment leaves the old or the new content, never a mix.
//
// On opening, a file that cannot be read as a store (garbled, truncated, another kind of file)
// is renamed to "<file>.corrupt-<UTC time>", kept for inspection, a line is logged, and the
// store starts empty. Temporary files left by a writer that was killed are removed.
//
// The file holds the dictionary as a `CborEnvelope` of kind "FFUD". The store's folder is created
// when the store is opened; saves do not recreate it.
class UserDefaults {
 public:
  // The app's store: <home>/Library/Preferences/filmframe.defaults (see `Paths`), opened on first
  // use from the home in force at that moment.
  static UserDefaults& standard();
  static std::filesystem::path standardPath();
  // Tests: writes the standard store's pending changes and forgets it, so the next `standard()`
  // reads the file again (from the home then in force). References to the old store stay valid
  // but must no longer be used.
  static void resetStandard();

  explicit UserDefaults(std::filesystem::path file);
  // Writes pending changes.
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // Reads. Texts read as numbers and bools the way `kit::boolValue` and friends read them ("YES"
  // is true, "12" is 12); numbers and bools stored read as their text. Absent keys and values of
  // another kind give false, 0, nullopt or null.
  Value objectForKey(std::string_view key) const;
  std::optional<std::string> stringForKey(std::string_view key) const;
  bool boolForKey(std::string_view key) const;
  std::int64_t integerForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  std::optional<Bytes> dataForKey(std::string_view key) const;
  std::optional<Value> arrayForKey(std::string_view key) const;
  std::optional<Value> dictionaryForKey(std::string_view key) const;
  bool hasKey(std::string_view key) const;
  // Every key and value.
  Value dictionaryRepresentation() const;
  // The entries of these keys that are present, read together: a dictionary that never mixes
  // values from before and after a `setObjects` made on another thread.
  Value objectsForKeys(const std::vector<std::string_view>& keys) const;

  // Writes. A null Value removes the key.
  void setObject(std::string_view key, Value value);
  void setBool(std::string_view key, bool value);
  void setInteger(std::string_view key, std::int64_t value);
  void setDouble(std::string_view key, double value);
  void setString(std::string_view key, std::string_view value);
  void setData(std::string_view key, Bytes value);
  void removeObjectForKey(std::string_view key);
  // Empties the store (a test's fresh start, a reset of every setting).
  void removeAllObjects();
  // Several changes, applied in order and together: readers on other threads see all of them or
  // none. A null Value removes its key.
  void setObjects(std::vector<std::pair<std::string, Value>> entries);

  // Writes pending changes now; true when the file holds everything set so far.
  bool synchronize();

  const std::filesystem::path& path() const;

 private:
  struct Store;
  std::shared_ptr<Store> store_;
};

}  // namespace kit
