#include "content/PageDataCache.h"

#include "core/WJUtility.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"

std::filesystem::path PageDataCache::folderPath(const std::string& name) { return kit::Paths::caches() / name; }

std::filesystem::path PageDataCache::filePath(const std::string& name) { return folderPath(name) / (name + "0"); }

bool PageDataCache::isExistedWithDirectory(const std::string& name) {
  if (name.empty()) return false;
  return kit::Paths::exists(folderPath(name));
}

bool PageDataCache::isGoodReply(const kit::Value& reply) {
  if (!reply.is_object()) return false;
  const kit::Value* code = kit::findValue(reply, "code");
  if (!code || !kit::isScalar(*code) || kit::describe(*code) != "0") return false;
  // Every page reads its records from "allRecord": a reply without them would fill an offline
  // page with nothing, in place of the last page that had them.
  const kit::Value* records = kit::findValue(reply, "allRecord");
  return records && records->is_array();
}

bool PageDataCache::writeDataToCacheWithDirectory(const std::string& name, const kit::Value& reply) {
  if (name.empty() || !isGoodReply(reply)) return false;
  const kit::Bytes data = WJUtility::returnDataWithDictionary(reply);
  // A file where the folder belongs is in the way; writeAtomically makes the folder.
  const auto folder = folderPath(name);
  std::error_code error;
  if (std::filesystem::exists(folder, error) && !std::filesystem::is_directory(folder, error)) {
    kit::Paths::remove(folder);
  }
  if (!kit::Paths::writeAtomically(filePath(name), data)) {
    kit::Log::line("page cache: could not store " + name);
    return false;
  }
  return true;
}

std::optional<kit::Value> PageDataCache::readDataWithDirectory(const std::string& name) {
  if (name.empty()) return std::nullopt;
  auto stored = WJUtility::returnDictionaryWithDataPath(filePath(name));
  if (!stored || !stored->is_object()) return std::nullopt;
  return stored;
}
