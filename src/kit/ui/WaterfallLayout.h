#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/graphics/Geometry.h"

namespace kit {

// Where a waterfall places a collection's sections: each section has an optional header across the
// whole width, then its items in equal columns, each item dropped into the column that ends
// highest so far (the leftmost of those that tie), so columns of uneven items stay level.
class WaterfallLayout {
 public:
  struct SectionInput {
    double headerHeight = 0;            // 0: no header
    std::vector<double> itemHeights;    // one per item, in item order
  };
  struct SectionFrames {
    Rect header;                        // empty when the section has no header
    std::vector<Rect> items;
    double top = 0, bottom = 0;         // the section's extent, insets included
  };
  struct Result {
    std::vector<SectionFrames> sections;
    double contentHeight = 0;
  };

  std::int64_t columnCount() const { return columnCount_; }
  // At least one column.
  void setColumnCount(std::int64_t count) { columnCount_ = count < 1 ? 1 : count; }
  // Around each section's items (the header sits above the top inset).
  EdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(EdgeInsets inset) { sectionInset_ = inset; }
  // Between neighbouring columns.
  double columnSpacing() const { return columnSpacing_; }
  void setColumnSpacing(double spacing) { columnSpacing_ = spacing < 0 ? 0 : spacing; }
  // Between items one above the other in a column.
  double itemSpacing() const { return itemSpacing_; }
  void setItemSpacing(double spacing) { itemSpacing_ = spacing < 0 ? 0 : spacing; }

  // The width of every item in a view of this width (never negative).
  double itemWidth(double viewWidth) const;
  // Frames of every header and item for a view of this width; negative heights count as 0.
  Result layout(double viewWidth, const std::vector<SectionInput>& sections) const;

 private:
  std::int64_t columnCount_ = 2;
  EdgeInsets sectionInset_;
  double columnSpacing_ = 0;
  double itemSpacing_ = 0;
};

}  // namespace kit
