#include "JsonFileCache.h"

#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "JsonText.h"

namespace filmframe::server {
namespace {

// A file's times move in the file system's clock ticks (several milliseconds): a file written
// again within the tick it was read in keeps its time, and its size may not change either. So a
// file read less than this after its last change is read again on the next request, until it
// has been still for this long.
constexpr std::chrono::seconds kSettled{1};

std::chrono::nanoseconds sinceEpoch(const timespec& time) {
  return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

}  // namespace

JsonFileCache::File JsonFileCache::read(const std::filesystem::path& path) const {
  struct stat status {};
  const std::string key = path.string();
  if (::stat(key.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
    return {};
  }
  const auto modified = sinceEpoch(status.st_mtim);
  {
    std::lock_guard lock(mutex_);
    if (auto found = entries_.find(key); found != entries_.end()) {
      const Entry& entry = found->second;
      if (entry.settled && entry.device == status.st_dev && entry.inode == status.st_ino &&
          entry.size == status.st_size && entry.modified == modified) {
        return {true, entry.value};
      }
    }
  }

  // Read and parsed outside the lock: other routes' requests do not wait for this one.
  const auto readAt = std::chrono::system_clock::now().time_since_epoch();
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::shared_ptr<const nlohmann::json> value;
  if (auto parsed = parseJsonText(bytes.str())) {
    value = std::make_shared<const nlohmann::json>(std::move(*parsed));
  } else {
    std::cerr << "filmframe-server: " << key << " is not valid JSON (or nests too deep)\n";
  }

  Entry entry{status.st_dev, status.st_ino, status.st_size, modified, readAt - modified >= kSettled, value};
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(key, std::move(entry));
  return {true, std::move(value)};
}

}  // namespace filmframe::server
