#include "kit/ui/WaterfallLayout.h"

#include <algorithm>

namespace kit {

double WaterfallLayout::itemWidth(double viewWidth) const {
  const double columns = static_cast<double>(columnCount_);
  const double free = viewWidth - sectionInset_.left - sectionInset_.right - (columns - 1) * columnSpacing_;
  return std::max(0.0, free / columns);
}

WaterfallLayout::Result WaterfallLayout::layout(double viewWidth, const std::vector<SectionInput>& sections) const {
  Result result;
  const double width = itemWidth(viewWidth);
  const auto columns = static_cast<std::size_t>(columnCount_);
  double top = 0;
  for (const SectionInput& input : sections) {
    SectionFrames frames;
    frames.top = top;
    const double headerHeight = std::max(0.0, input.headerHeight);
    if (headerHeight > 0) frames.header = Rect(0, top, viewWidth, headerHeight);
    const double itemsTop = top + headerHeight + sectionInset_.top;
    std::vector<double> columnBottoms(columns, itemsTop);
    frames.items.reserve(input.itemHeights.size());
    for (double height : input.itemHeights) {
      // min_element gives the first of equals: the leftmost column wins a tie.
      const auto shortest = std::min_element(columnBottoms.begin(), columnBottoms.end());
      const auto column = static_cast<double>(shortest - columnBottoms.begin());
      const double y = *shortest;
      const double h = std::max(0.0, height);
      frames.items.emplace_back(sectionInset_.left + column * (width + columnSpacing_), y, width, h);
      *shortest = y + h + itemSpacing_;
    }
    double itemsBottom = itemsTop;
    if (!input.itemHeights.empty()) {
      itemsBottom = *std::max_element(columnBottoms.begin(), columnBottoms.end()) - itemSpacing_;
    }
    frames.bottom = itemsBottom + sectionInset_.bottom;
    top = frames.bottom;
    result.sections.push_back(std::move(frames));
  }
  result.contentHeight = top;
  return result;
}

}  // namespace kit
