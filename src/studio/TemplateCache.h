#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

#include "kit/foundation/Value.h"

class FormBoardModel;

// The regular templates kept on disk for offline use: Caches/templateGeneral/templateGeneral<i>,
// one keyed archive per template under its index in the server's list when it was written (the
// raw dictionary of the reply, not the decoded record). Files are written atomically and never
// deleted, so an offline read may yield templates a shorter later list no longer has.
class TemplateCache {
 public:
  static constexpr const char* kFolderName = "templateGeneral";

  static std::filesystem::path folder();
  static std::filesystem::path fileForIndex(std::size_t index);
  static bool hasFileForIndex(std::size_t index);

  // Automatic mode ("isLoadFormBoard" on and Wi-Fi): every template of a fresh list is written;
  // otherwise only the first, and any other once its thumbnail is tapped. Worked out at each ask.
  static bool isAutoDownLoadFormBoard();

  // Writes element `index` of the reply's "allRecord" and has the image cache fetch the record's
  // thumbnail and both overlays ahead of use. False when the element is missing or the write failed.
  static bool cacheRecord(const kit::Value& allRecord, std::size_t index);

  // After an online load, off the main thread: every record in automatic mode, else the first.
  static void writeAfterLoad(const kit::Value& templateReply, bool automatic);

  // Every cache file of the folder (templateGeneral<i>, nothing else) in the listing's order (by name: the file of index 10 before the one
  // of 2), decoded; files that do not read back as a template are skipped.
  static std::vector<std::shared_ptr<FormBoardModel>> readAll();
};
