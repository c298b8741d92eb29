/*
 * Stores one root Value under a fixed key inside a sealed envelope and takes it out again, from
 * memory or from a file. Reading gives nothing as soon as any step fails, without saying which.
 */
#include "kit/foundation/KeyedArchive.h"

#include "kit/foundation/CborEnvelope.h"
#include "kit/foundation/Paths.h"

namespace kit {
namespace {
constexpr std::string_view kArchiveMagic = "FFKA";
}

Bytes KeyedArchive::archivedData(const Value& root) {
  Value archive = Value::object();
  archive[kRootKey] = root;
  return CborEnvelope::seal(kArchiveMagic, archive);
}

bool KeyedArchive::archiveRootObject(const Value& root, const std::filesystem::path& file) {
  return Paths::writeAtomically(file, archivedData(root));
}

std::optional<Value> KeyedArchive::unarchiveObject(std::span<const std::uint8_t> bytes) {
  auto archive = CborEnvelope::open(kArchiveMagic, bytes);
  // Exactly one entry is accepted, so an object with additional keys is refused even if the root
  // is among them.
  if (!archive || !archive->is_object() || archive->size() != 1) return std::nullopt;
  const auto entry = archive->find(kRootKey);
  if (entry == archive->end()) return std::nullopt;
  return std::move(*entry);
}

std::optional<Value> KeyedArchive::unarchiveObjectWithFile(const std::filesystem::path& file) {
  const auto bytes = Paths::readFile(file);
  if (!bytes) return std::nullopt;
  return unarchiveObject(*bytes);
}

}  // namespace kit
