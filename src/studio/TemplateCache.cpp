/*
 * Stores template dictionaries as numbered files and reads them back as models. After a load,
 * writeAfterLoad() picks how many records to keep and passes them one by one to cacheRecord(),
 * which also warms the image cache; readAll() later goes through the folder and decodes what it
 * finds. The index passed to cacheRecord() decides the file name, so writing an index again
 * replaces its earlier file.
 */
#include "studio/TemplateCache.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/D3Util.h"
#include "core/JsonRecord.h"
#include "core/WJUtility.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/ImageCache.h"
#include "studio/FormBoardModel.h"

namespace {

// "templateGeneral12" passes; "templateGeneral" alone fails on its length, which matters because
// all_of accepts an empty range.
bool isCacheFileName(const std::string& name) {
  const std::string prefix = TemplateCache::kFolderName;
  if (name.size() <= prefix.size() || !name.starts_with(prefix)) return false;
  // The unsigned char parameter is needed: isdigit is undefined for negative values, which bytes
  // of a non-ASCII name can be.
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

std::filesystem::path TemplateCache::folder() { return kit::Paths::caches() / kFolderName; }

std::filesystem::path TemplateCache::fileForIndex(std::size_t index) {
  return folder() / (std::string(kFolderName) + std::to_string(index));
}

bool TemplateCache::hasFileForIndex(std::size_t index) { return kit::Paths::exists(fileForIndex(index)); }

bool TemplateCache::isAutoDownLoadFormBoard() {
  return kit::UserDefaults::standard().boolForKey("isLoadFormBoard") && D3Util::isConnectWifi();
}

bool TemplateCache::cacheRecord(const kit::Value& allRecord, std::size_t index) {
  if (!allRecord.is_array() || index >= allRecord.size()) return false;
  const kit::Value& dictionary = allRecord[index];
  if (!kit::Paths::ensureDirectory(folder())) return false;
  const kit::Bytes data = WJUtility::returnDataWithDictionary(dictionary);
  const bool written = kit::Paths::writeAtomically(fileForIndex(index), data);
  // A failed write is only logged here, and the pictures are still fetched ahead; the caller
  // learns of it from the result.
  if (!written) kit::Log::line("template cache: could not write " + fileForIndex(index).string());
  // The model is decoded just to get at the picture addresses; what went to disk is the dictionary
  // as received.
  if (auto record = JsonRecord::make<FormBoardModel>(dictionary)) {
    kit::ImageCache::shared().prefetch({record->shortpic(), record->basemap1(), record->basemap2()});
  }
  return written;
}

void TemplateCache::writeAfterLoad(const kit::Value& templateReply, bool automatic) {
  const kit::Value& allRecord = kit::valueForKey(templateReply, "allRecord");
  // Also guarantees that element 0 exists for the single write outside automatic mode.
  if (!allRecord.is_array() || allRecord.empty()) return;
  const std::size_t count = automatic ? allRecord.size() : 1;
  for (std::size_t i = 0; i < count; ++i) cacheRecord(allRecord, i);
}

std::vector<std::shared_ptr<FormBoardModel>> TemplateCache::readAll() {
  std::vector<std::shared_ptr<FormBoardModel>> records;
  for (const auto& file : kit::Paths::list(folder())) {
    // Only the files this cache writes: a write cut off by a crash leaves a hidden one beside them.
    if (!isCacheFileName(file.filename().string())) continue;
    const auto dictionary = WJUtility::returnDictionaryWithDataPath(file);
    if (!dictionary) continue;
    if (auto record = JsonRecord::make<FormBoardModel>(*dictionary)) records.push_back(std::move(record));
  }
  return records;
}
