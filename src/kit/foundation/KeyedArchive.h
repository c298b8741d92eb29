#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "kit/foundation/Value.h"

namespace kit {

// A Value (normally a dictionary) stored as a keyed archive: one root dictionary whose single
// entry "talkData" holds the value, sealed in a `CborEnvelope` of kind "FFKA". Reading refuses
// anything else (another root, a missing or extra root key, a truncated or garbled file) by
// giving nothing; it never throws.
class KeyedArchive {
 public:
  static constexpr const char* kRootKey = "talkData";

  static Bytes archivedData(const Value& root);
  // Written with `Paths::writeAtomically`; false (and a log line) when it could not be written.
  static bool archiveRootObject(const Value& root, const std::filesystem::path& file);

  // The value stored under "talkData".
  static std::optional<Value> unarchiveObject(std::span<const std::uint8_t> bytes);
  static std::optional<Value> unarchiveObjectWithFile(const std::filesystem::path& file);
};

}  // namespace kit
