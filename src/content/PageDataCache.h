#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "kit/foundation/Value.h"

// The last good reply of each content request of the home and discover pages, kept under the
// Caches folder so the pages can be filled while the device is offline. The entry "bigPic" lives
// in Caches/bigPic/bigPic0 as a keyed archive of the whole reply. Main thread only (the writes are
// small and happen inside completion blocks).
class PageDataCache {
 public:
  // Whether anything (folder or file) exists at the entry's folder.
  static bool isExistedWithDirectory(const std::string& name);
  // Stores `reply` over the previous one, atomically, when it is a good reply: a dictionary whose
  // "code" reads "0" and whose "allRecord" is a list (an empty one too). Anything else (a reply
  // that did not parse, a server error, records missing) leaves the last good one in place,
  // because an offline start must show content, not an error. True when stored.
  static bool writeDataToCacheWithDirectory(const std::string& name, const kit::Value& reply);
  // The stored reply; nothing when the entry's file is missing, empty, damaged or foreign. Only
  // the entry's own file is read: leftovers of a write killed halfway sit beside it and are ignored.
  static std::optional<kit::Value> readDataWithDirectory(const std::string& name);

  // Whether a reply is worth keeping for offline use.
  static bool isGoodReply(const kit::Value& reply);
  static std::filesystem::path folderPath(const std::string& name);
  static std::filesystem::path filePath(const std::string& name);
};
