#pragma once

#include <compare>
#include <cstdint>
#include <ostream>

namespace kit {

// A position in a sectioned list: the row of a table or the item of a collection, within its
// section. Ordered section first.
struct IndexPath {
  std::int64_t section = 0;
  std::int64_t row = 0;

  static IndexPath forRow(std::int64_t row, std::int64_t section) { return {section, row}; }
  static IndexPath forItem(std::int64_t item, std::int64_t section) { return {section, item}; }
  std::int64_t item() const { return row; }

  friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
  friend bool operator==(const IndexPath&, const IndexPath&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const IndexPath& p) {
  return os << "[" << p.section << ", " << p.row << "]";
}

}  // namespace kit
