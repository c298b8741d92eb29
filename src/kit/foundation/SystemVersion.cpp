/*
 * Keeps one process-wide version text and orders two such texts by splitting each into numbers and
 * comparing them pairwise, so that "7.10" comes after "7.9" although it sorts before it as text.
 */
#include "kit/foundation/SystemVersion.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace kit {

namespace {

std::string& storedVersion() {
  static std::string version = SystemVersion::kDefault;
  return version;
}

std::vector<std::uint64_t> components(std::string_view text) {
  std::vector<std::uint64_t> parts;
  std::size_t i = 0;
  // The <= lets a trailing dot or an empty text still yield a final 0: "9." gives {9, 0}.
  while (i <= text.size()) {
    std::uint64_t value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      // Digits that could overflow are skipped, so a huge component stays large instead of
      // wrapping around.
      if (value < (UINT64_MAX - 9) / 10) value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
      ++i;
    }
    parts.push_back(value);
    while (i < text.size() && text[i] != '.') ++i;  // the rest of a component is not a number
    ++i;                                            // past the dot (or the end)
  }
  return parts;
}

}  // namespace

std::string SystemVersion::current() { return storedVersion(); }

void SystemVersion::setCurrent(std::string version) {
  storedVersion() = version.empty() ? std::string(kDefault) : std::move(version);
}

int SystemVersion::compare(std::string_view a, std::string_view b) {
  const auto pa = components(a), pb = components(b);
  const std::size_t n = std::max(pa.size(), pb.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace kit
