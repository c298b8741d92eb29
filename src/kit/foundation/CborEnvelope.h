#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kit/foundation/Value.h"

namespace kit {

// The container of every binary file kit writes (the keyed archive, the defaults store): a
// header that names the file's kind and guards its content, then the Value as CBOR.
//
//   offset  size  content
//        0     4  magic, the file kind ("FFKA", "FFUD", ...)
//        4     4  format version, little endian (1)
//        8     8  payload length in bytes, little endian
//       16     4  CRC-32 (IEEE) of the payload, little endian
//       20     n  payload: the Value as CBOR
//
// Opening checks all of it, so a truncated, padded or garbled file reads as nothing. Texts are
// kept byte for byte (also when they are not UTF-8) and data stays data.
class CborEnvelope {
 public:
  static constexpr std::size_t kHeaderSize = 20;
  static constexpr std::uint32_t kVersion = 1;
  // Deeper nesting than this is refused rather than parsed recursively.
  static constexpr std::size_t kMaxDepth = 256;

  // `magic` must be 4 characters.
  static Bytes seal(std::string_view magic, const Value& value);
  // The Value, or nothing; `problem`, when given, receives why not.
  static std::optional<Value> open(std::string_view magic, std::span<const std::uint8_t> bytes,
                                   std::string* problem = nullptr);

  static std::uint32_t crc32(std::span<const std::uint8_t> bytes);
};

}  // namespace kit
