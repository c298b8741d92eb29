/*
 * Answers a place search from the gazetteer's matches: the request is checked and one page cut out
 * at once, while the delegate hears of it later from the main queue.
 */
#include "kit/services/PoiSearch.h"

#include <algorithm>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Text.h"

namespace kit {

void PoiSearch::deliver(PoiResult result, int errorCode) {
  // The block owns the search until it runs and looks the delegate up then, so a delegate freed
  // meanwhile is skipped.
  DispatchQueue::main()->async([self = shared_from_this(), result = std::move(result), errorCode] {
    if (auto d = self->delegate()) d->onGetPoiResult(*self, result, errorCode);
  });
}

bool LocalPoiSearch::poiSearchInCity(const CitySearchOption& option) {
  const std::string keyword = text::trim(option.keyword);
  if (keyword.empty() || option.pageIndex < 0) {
    Log::line("place search: nothing to search for");
    return false;
  }
  const int capacity = option.pageCapacity <= 0 ? 10 : std::min(option.pageCapacity, kMaxPageCapacity);
  const auto matches = gazetteer_ ? gazetteer_->places(option.city, keyword) : std::vector<Gazetteer::Place>{};

  PoiResult result;
  result.totalPoiNum = static_cast<int>(matches.size());
  // Rounds up: 23 matches at 10 a page give 32 / 10 = 3 pages, and page index 2 starts at 20 with
  // three places.
  result.pageNum = (result.totalPoiNum + capacity - 1) / capacity;
  result.pageIndex = option.pageIndex;
  const std::size_t first = static_cast<std::size_t>(option.pageIndex) * static_cast<std::size_t>(capacity);
  for (std::size_t i = first; i < matches.size() && i < first + static_cast<std::size_t>(capacity); ++i) {
    const auto& m = matches[i];
    result.poiInfoList.push_back({m.name, m.city, m.address, m.location});
  }
  result.currPoiNum = static_cast<int>(result.poiInfoList.size());
  deliver(std::move(result), kSearchNoError);
  return true;
}

}  // namespace kit
