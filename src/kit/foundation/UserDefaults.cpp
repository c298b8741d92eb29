/*
 * Keeps a dictionary of settings in memory and mirrors it to one file plus a folder of large data
 * files. Setters change the dictionary under `mutex`, and the first change since the last
 * scheduled save began posts a new one to a serial queue. A save copies the state under that lock
 * and does its disk work after releasing it, so readers and setters do not wait for the disk.
 * Large data is swapped for a hash reference on the way in and put back on the way out. Two
 * counters, one of changes made and one of changes written, tell whether a save has anything to
 * do.
 */
#include "kit/foundation/UserDefaults.h"

#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

#include "kit/foundation/CborEnvelope.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"

namespace fs = std::filesystem;

namespace kit {
namespace {

// The kind given to `CborEnvelope` both when sealing and when opening. Existing stores carry it,
// so after a change here they would be taken for another kind of file and moved aside.
constexpr std::string_view kDefaultsMagic = "FFUD";
constexpr const char* kQueueLabel = "kit.userdefaults";
// Data values from this size up live in files of their own beside the store, so that writing a
// small key does not rewrite them. The store keeps a reference in their place.
constexpr std::size_t kOutOfLineSize = 16 * 1024;
// The reference: a dictionary of this one key (a NUL-led key no app key starts with) whose value
// is the SHA-256 of the data, which is also the file's name.
constexpr const char* kBlobKey = "\x01kit.blob";

using BlobBytes = std::shared_ptr<const Bytes>;

// Turns each digest byte into two lowercase hex digits, high half first, so the 32 bytes of
// SHA-256 become 64 characters that can serve as a file name.
std::string sha256Hex(const Bytes& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

// Returns the id inside a reference, or null for anything else. The pointer leads into `value` and
// lasts only as long as that value is unchanged.
const std::string* blobReference(const Value& value) {
  if (!value.is_object() || value.size() != 1) return nullptr;
  const auto it = value.find(kBlobKey);
  return it != value.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// Visits the id of each reference at any depth, in arrays and dictionaries alike. The same id is
// visited again for each place that uses it, so callers that need it once collect into a set or
// map.
template <typename Visit>
void forEachReference(const Value& value, Visit visit) {
  if (const std::string* id = blobReference(value)) {
    visit(*id);
  } else if (value.is_array() || value.is_object()) {
    for (const auto& element : value) forEachReference(element, visit);
  }
}

// UTC time to the second, written without colons or spaces so that it can be part of a file name.
std::string utcStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

}  // namespace

// The state behind a `UserDefaults`, held by shared pointer so that a queued save can outlive its
// owner. Where both locks are needed, `writeMutex` is taken first and `mutex` inside it; taking
// them the other way round could deadlock with `save`.
struct UserDefaults::Store {
  explicit Store(fs::path f) : file(std::move(f)) {}

  const fs::path file;

  mutable std::mutex mutex;  // guards the four below
  Value values = Value::object();  // large data replaced by references
  std::map<std::string, BlobBytes> blobs;  // the referenced data, by id
  // Goes up by one for each batch that changed something. It equals `writtenCount` when the file
  // is up to date, which is also the state right after loading.
  std::uint64_t changeCount = 0;
  bool saveScheduled = false;

  std::mutex writeMutex;  // one writer of the file at a time; guards the two below
  std::uint64_t writtenCount = 0;
  // Ids whose files were verified on loading or written since; `save` does not write these again.
  std::set<std::string> blobsOnDisk;

  fs::path blobFolder() const { return fs::path(file.string() + ".blobs"); }

  // `value` with its large data taken out into `blobs` (mutex held).
  Value outline(Value value) {
    if (value.is_binary()) {
      if (value.get_binary().size() < kOutOfLineSize) return value;
      auto bytes = std::make_shared<const Bytes>(value.get_binary().begin(), value.get_binary().end());
      std::string id = sha256Hex(*bytes);
      // Equal data has an equal id, so a second copy finds the entry present and shares it.
      blobs.emplace(id, std::move(bytes));
      return Value{{kBlobKey, std::move(id)}};
    }
    if (value.is_array() || value.is_object()) {
      // Data nested in arrays and dictionaries is taken out too, each element being replaced in
      // place.
      for (auto& element : value) element = outline(std::move(element));
    }
    return value;
  }

  // `value` with its references replaced by their data (mutex held). Data whose file was lost
  // reads as null.
  Value inlined(const Value& value) const {
    if (const std::string* id = blobReference(value)) {
      const auto it = blobs.find(*id);
      return it == blobs.end() || !it->second ? Value() : dataValue(Bytes(*it->second));
    }
    if (value.is_array() || value.is_object()) {
      bool any = false;
      forEachReference(value, [&](const std::string&) { any = true; });
      // With no reference inside, one plain copy is enough and the element by element rebuild is
      // skipped.
      if (!any) return value;
      Value copy = value;
      for (auto& element : copy) element = inlined(element);
      return copy;
    }
    return value;
  }

  void loadBlobs() {
    std::set<std::string> ids;
    // A set, so data used under several keys is read and hashed once.
    forEachReference(values, [&](const std::string& id) { ids.insert(id); });
    for (const auto& id : ids) {
      auto bytes = Paths::readFile(blobFolder() / id);
      // The file's name is the hash of its content, so hashing again reveals damage. A failed id
      // stays referenced in `values` but gets no entry in `blobs`, which is why it reads as null.
      if (!bytes || sha256Hex(*bytes) != id) {
        Log::line("UserDefaults: the data " + id + " of " + file.string() + " is missing or damaged");
        continue;
      }
      blobs.emplace(id, std::make_shared<const Bytes>(std::move(*bytes)));
      blobsOnDisk.insert(id);
    }
  }

  // Called from the constructor, before another thread can reach the store, so it takes no lock.
  // Each early return leaves `values` as the empty dictionary it started as.
  void load() {
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    Paths::ensureDirectory(dir);
    const std::string temporaryPrefix = Paths::temporaryPrefix(file);
    for (const auto& entry : Paths::list(dir)) {
      if (entry.filename().string().starts_with(temporaryPrefix)) Paths::remove(entry);
    }

    // A store that was never saved has no file; that is a normal start and is not logged.
    if (!Paths::exists(file)) return;
    const auto bytes = Paths::readFile(file);
    if (!bytes) {
      // Left in place: it may be fine and only unreadable to us right now.
      Log::line("UserDefaults: cannot read " + file.string() + "; starting empty");
      return;
    }
    std::string problem;
    auto stored = CborEnvelope::open(kDefaultsMagic, *bytes, &problem);
    // The rest of the store relies on `values` being a dictionary, so a well-formed envelope
    // holding something else is treated as unreadable.
    if (stored && !stored->is_object()) {
      stored.reset();
      problem = "not a dictionary";
    }
    if (!stored) {
      moveAside(problem);
      return;
    }
    values = std::move(*stored);
    loadBlobs();
  }

  // Renames the unreadable file so that the next save does not overwrite it. A failure to rename
  // is logged, not thrown, and the store still opens empty.
  void moveAside(const std::string& problem) {
    fs::path aside = file.string() + ".corrupt-" + utcStamp();
    // The stamp only resolves seconds, so a name already taken gets "-2", then "-3", until one is
    // free.
    for (int n = 2; Paths::exists(aside); ++n) aside = file.string() + ".corrupt-" + utcStamp() + "-" + std::to_string(n);
    std::error_code error;
    fs::rename(file, aside, error);
    if (error) {
      Log::line("UserDefaults: " + file.string() + " is unreadable (" + problem + ") and could not be moved aside (" +
                error.message() + "); starting empty");
    } else {
      Log::line("UserDefaults: " + file.string() + " is unreadable (" + problem + "); moved to " + aside.string() +
                ", starting empty");
    }
  }

  // Call with `mutex` held, after changing `values`.
  // Returns whether the caller must post a save.
  bool noteChange() {
    // Counted even when a save is already pending, since that save compares the counters to learn
    // whether there is work.
    ++changeCount;
    if (saveScheduled) return false;
    saveScheduled = true;
    return true;
  }

  // Writes the current state and returns true when the file holds it. `scheduled` marks the run
  // posted by `setObjects`; `synchronize` and the destructor pass false. After a failed write
  // `writtenCount` keeps its old value, so the next call tries again.
  bool save(bool scheduled) {
    std::lock_guard writing(writeMutex);
    Value snapshot;
    std::uint64_t count = 0;
    std::map<std::string, BlobBytes> referenced;
    {
      std::lock_guard lock(mutex);
      // Cleared under the same lock as the copy below: a change made from here on is not in the
      // snapshot and must post its own save. A direct call leaves the flag alone, because the
      // posted run is still to come and will clear it.
      if (scheduled) saveScheduled = false;
      if (changeCount == writtenCount) return true;
      snapshot = values;
      // Remembers which state the snapshot shows. If the count is 5 here and a change makes it 6
      // during the write, `writtenCount` ends at 5 and the next save sees the difference.
      count = changeCount;
      forEachReference(values, [&](const std::string& id) {
        const auto it = blobs.find(id);
        // Lost data is entered with a null pointer. It cannot be written, but its id must be
        // listed so that the cleanup below spares a file that may still be there.
        referenced.emplace(id, it == blobs.end() ? nullptr : it->second);
      });
      // Data no longer referenced is forgotten.
      for (auto it = blobs.begin(); it != blobs.end();) it = referenced.count(it->first) ? std::next(it) : blobs.erase(it);
    }
    // The data first, each file once: a store on disk never names a file that is not there.
    for (const auto& [id, bytes] : referenced) {
      if (!bytes || blobsOnDisk.count(id)) continue;
      if (!Paths::writeAtomically(blobFolder() / id, std::span<const std::uint8_t>(bytes->data(), bytes->size()))) {
        return false;
      }
      blobsOnDisk.insert(id);
    }
    if (!Paths::writeAtomically(file, CborEnvelope::seal(kDefaultsMagic, snapshot), false)) return false;
    // Set only once the store file is in place, so that a failure above still counts as unsaved.
    writtenCount = count;
    // Files the store on disk no longer names (and leftovers of a killed writer) go afterwards.
    if (Paths::exists(blobFolder())) {
      for (const auto& entry : Paths::list(blobFolder())) {
        const std::string name = entry.filename().string();
        if (referenced.count(name)) continue;
        Paths::remove(entry);
        // Forgetting the id makes a later save write the file again if the same data comes back.
        blobsOnDisk.erase(name);
      }
    }
    return true;
  }
};

namespace {

// Allocated once and never freed, so it stays usable while the process is exiting and static
// objects are being destroyed.
std::mutex& standardMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::atomic<UserDefaults*> gStandard{nullptr};

void flushStandardAtExit() {
  // A store whose folder has been removed (a test's temporary home) has nowhere to go.
  UserDefaults* s = gStandard.load();
  // Loads the pointer without the mutex and does nothing if no standard store was opened or if it
  // was reset.
  if (s && Paths::exists(s->path().parent_path())) s->synchronize();
}

}  // namespace

UserDefaults::UserDefaults(fs::path file) : store_(std::make_shared<Store>(std::move(file))) { store_->load(); }

// Writes on the calling thread. A save still queued keeps the `Store` alive through its own
// pointer, and finds the counters equal if this write succeeded and nothing changed since.
UserDefaults::~UserDefaults() { store_->save(false); }

fs::path UserDefaults::standardPath() { return Paths::preferences() / "filmframe.defaults"; }

UserDefaults& UserDefaults::standard() {
  // The usual path takes no lock. The acquire pairs with the release below, so a thread that sees
  // the pointer also sees the finished object.
  if (UserDefaults* s = gStandard.load(std::memory_order_acquire)) return *s;
  std::lock_guard lock(standardMutex());
  // Another thread may have created the store while this one waited for the mutex.
  if (UserDefaults* s = gStandard.load()) return *s;
  // A static local, so the exit handler is registered once even if `resetStandard` leads to
  // several stores being created.
  static const bool registered = [] { return std::atexit(flushStandardAtExit) == 0; }();
  (void)registered;
  // Never destroyed: other threads may hold it until the process ends.
  auto* created = new UserDefaults(standardPath());
  gStandard.store(created, std::memory_order_release);
  return *created;
}

void UserDefaults::resetStandard() {
  // Retired stores stay alive: someone may still hold a reference.
  static auto* retired = new std::vector<std::unique_ptr<UserDefaults>>;
  std::lock_guard lock(standardMutex());
  UserDefaults* old = gStandard.exchange(nullptr);
  if (!old) return;
  // Done with the mutex still held, so a concurrent `standard()` cannot open the file before the
  // old store has tried to write its changes.
  old->synchronize();
  retired->emplace_back(old);
}

const fs::path& UserDefaults::path() const { return store_->file; }

Value UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(store_->mutex);
  // An absent key arrives here as a shared null value and is returned as null.
  return store_->inlined(valueForKey(store_->values, key));
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  std::lock_guard lock(store_->mutex);
  // Works on the stored form without putting data back: a reference is a dictionary, not a scalar,
  // so large data gives nullopt just as small data does.
  return optionalStringForKey(store_->values, key);
}

bool UserDefaults::boolForKey(std::string_view key) const {
  std::lock_guard lock(store_->mutex);
  return kit::boolForKey(store_->values, key);
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
  std::lock_guard lock(store_->mutex);
  return intForKey(store_->values, key);
}

double UserDefaults::doubleForKey(std::string_view key) const {
  std::lock_guard lock(store_->mutex);
  return kit::doubleForKey(store_->values, key);
}

std::optional<Bytes> UserDefaults::dataForKey(std::string_view key) const {
  std::lock_guard lock(store_->mutex);
  const Value* stored = findValue(store_->values, key);
  if (!stored) return std::nullopt;
  // Covers both forms, data kept in the store and data kept in a file. Data that was lost comes
  // back as null and fails the next test.
  const Value found = store_->inlined(*stored);
  if (!found.is_binary()) return std::nullopt;
  const auto& binary = found.get_binary();
  return Bytes(binary.begin(), binary.end());
}

std::optional<Value> UserDefaults::arrayForKey(std::string_view key) const {
  std::lock_guard lock(store_->mutex);
  const Value* found = findValue(store_->values, key);
  if (!found || !found->is_array()) return std::nullopt;
  return store_->inlined(*found);
}

std::optional<Value> UserDefaults::dictionaryForKey(std::string_view key) const {
  std::lock_guard lock(store_->mutex);
  const Value* found = findValue(store_->values, key);
  // A reference is stored as a dictionary but stands for data, so it must not be handed out as
  // one.
  if (!found || !found->is_object() || blobReference(*found)) return std::nullopt;
  return store_->inlined(*found);
}

bool UserDefaults::hasKey(std::string_view key) const {
  std::lock_guard lock(store_->mutex);
  return findValue(store_->values, key) != nullptr;
}

Value UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(store_->mutex);
  return store_->inlined(store_->values);
}

Value UserDefaults::objectsForKeys(const std::vector<std::string_view>& keys) const {
  Value found = Value::object();
  // One lock across the whole loop is what makes the result a single moment's view; separate reads
  // could straddle a `setObjects`.
  std::lock_guard lock(store_->mutex);
  for (const auto key : keys) {
    if (const Value* value = findValue(store_->values, key)) found[std::string(key)] = store_->inlined(*value);
  }
  return found;
}

void UserDefaults::setObject(std::string_view key, Value value) {
  std::vector<std::pair<std::string, Value>> entries;
  entries.emplace_back(std::string(key), std::move(value));
  setObjects(std::move(entries));
}

// Applies the batch under one lock and posts a save if something really changed. When a key
// appears twice, the later entry wins.
void UserDefaults::setObjects(std::vector<std::pair<std::string, Value>> entries) {
  bool post = false;
  {
    std::lock_guard lock(store_->mutex);
    auto& values = store_->values;
    bool changed = false;
    for (auto& [key, given] : entries) {
      // Done before comparing, so large data is compared by its hash: setting the same bytes again
      // yields an equal reference and causes no save.
      Value value = store_->outline(std::move(given));
      const auto it = values.find(key);
      if (value.is_null() || value.is_discarded()) {
        // Removing a key that is not there is no change.
        if (it == values.end()) continue;
        values.erase(it);
      } else if (it != values.end()) {
        // Same type and same content: nothing to save. (Value's == calls 1 and 1.0 equal.)
        if (it->type() == value.type() && *it == value) continue;
        *it = std::move(value);
      } else {
        values.emplace(std::move(key), std::move(value));
      }
      changed = true;
    }
    if (!changed) return;
    post = store_->noteChange();
  }
  // Posted after the lock is released. The lambda holds the `Store` itself, not `this`, so it may
  // run after the `UserDefaults` is gone.
  if (post) DispatchQueue::serial(kQueueLabel)->async([store = store_] { store->save(true); });
}

void UserDefaults::setBool(std::string_view key, bool value) { setObject(key, Value(value)); }
void UserDefaults::setInteger(std::string_view key, std::int64_t value) { setObject(key, Value(value)); }
void UserDefaults::setDouble(std::string_view key, double value) { setObject(key, Value(value)); }
void UserDefaults::setString(std::string_view key, std::string_view value) { setObject(key, Value(std::string(value))); }
void UserDefaults::setData(std::string_view key, Bytes value) { setObject(key, dataValue(std::move(value))); }
void UserDefaults::removeObjectForKey(std::string_view key) { setObject(key, Value()); }

void UserDefaults::removeAllObjects() {
  const Value stored = dictionaryRepresentation();
  std::vector<std::pair<std::string, Value>> removals;
  for (const auto& [key, value] : stored.items()) removals.emplace_back(key, Value());
  // One batch of nulls, so readers see the removals together and they count as a single change. An
  // empty store gives an empty batch and no save.
  setObjects(std::move(removals));
}

bool UserDefaults::synchronize() { return store_->save(false); }

}  // namespace kit
