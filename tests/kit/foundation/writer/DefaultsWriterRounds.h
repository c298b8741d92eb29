#pragma once

// What the store writer saves in each round, shared by the writer and the tests that kill it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/foundation/Value.h"

namespace defaults_writer {

// "keys": "round" and "key0".."key39" hold the round number, "blob" the text for it.
inline constexpr const char* kManyKeys = "keys";
inline constexpr int kKeys = 40;
inline std::string textFor(std::int64_t round) { return std::string(200 * 1024, static_cast<char>('a' + round % 26)); }

// "data": "round" and "uploadError", a list of the items for the round and the one after it,
// large enough to live in files beside the store.
inline constexpr const char* kLargeData = "data";
inline kit::Bytes itemFor(std::int64_t round) { return kit::Bytes(64 * 1024, static_cast<std::uint8_t>(round % 251)); }

}  // namespace defaults_writer
