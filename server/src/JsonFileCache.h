#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace filmframe::server {

// JSON data files, each read and parsed once and again only after it changes, so a busy route
// costs a stat rather than a read and a parse, while an edited file is served as edited.
class JsonFileCache {
 public:
  struct File {
    bool exists = false;                          // a regular file is there
    std::shared_ptr<const nlohmann::json> value;  // null when it does not parse
  };
  File read(const std::filesystem::path& path) const;

 private:
  struct Entry {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::chrono::nanoseconds modified{0};
    // Whether the file had been still a while when it was read (see `read`).
    bool settled = false;
    std::shared_ptr<const nlohmann::json> value;
  };

  mutable std::mutex mutex_;
  // Only files that exist are kept: as many entries as the data folder has files.
  mutable std::map<std::string, Entry> entries_;
};

}  // namespace filmframe::server
