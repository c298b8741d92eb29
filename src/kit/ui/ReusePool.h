#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kit/foundation/Log.h"
#include "kit/ui/IndexPath.h"

namespace kit {

// Views that scrolled out of a list, kept by reuse identifier for the rows that scroll in, and
// the factories that make new ones when none is waiting. Shared by tables and collections.
template <typename T>
class ReusePool {
 public:
  using Factory = std::function<std::shared_ptr<T>()>;

  // Views kept waiting per identifier: more than a screenful of the smallest items. A data source
  // that makes a new view for every row instead of dequeuing would otherwise leave one behind for
  // each row scrolled past.
  static constexpr std::size_t kMaxWaiting = 64;

  void registerFactory(const std::string& identifier, Factory factory) {
    if (factory) {
      factories_[identifier] = std::move(factory);
    } else {
      factories_.erase(identifier);
    }
  }
  bool hasFactory(const std::string& identifier) const { return factories_.count(identifier) != 0; }

  // A waiting view (the one put back last), else nullptr.
  std::shared_ptr<T> take(const std::string& identifier) {
    auto it = waiting_.find(identifier);
    if (it == waiting_.end() || it->second.empty()) return nullptr;
    auto view = std::move(it->second.back());
    it->second.pop_back();
    return view;
  }
  // A new view from the registered factory, else nullptr.
  std::shared_ptr<T> make(const std::string& identifier) {
    auto it = factories_.find(identifier);
    if (it == factories_.end()) return nullptr;
    ++made_;
    return it->second();
  }
  void put(const std::string& identifier, std::shared_ptr<T> view) {
    if (identifier.empty() || !view) return;
    auto& waiting = waiting_[identifier];
    if (waiting.size() < kMaxWaiting) waiting.push_back(std::move(view));
  }
  std::size_t waitingCount() const {
    std::size_t n = 0;
    for (const auto& [id, views] : waiting_) n += views.size();
    return n;
  }
  // How many views the factories made so far.
  std::size_t madeCount() const { return made_; }
  void clearWaiting() { waiting_.clear(); }

 private:
  std::map<std::string, Factory> factories_;
  std::map<std::string, std::vector<std::shared_ptr<T>>> waiting_;
  std::size_t made_ = 0;
};

// The cell a data source answered for `indexPath`, when the list can show it. No cell, or one
// already on screen at another place (which would then be in two places at once), is logged and
// replaced by a blank new cell so the list still has one there.
template <typename Cell, typename Visible>
std::shared_ptr<Cell> cellToShow(std::shared_ptr<Cell> cell, const Visible& visible, const char* list,
                                 const char* item, const IndexPath& indexPath) {
  const bool shown =
      cell && std::any_of(visible.begin(), visible.end(), [&](const auto& entry) { return entry.second == cell; });
  if (cell && !shown) return cell;
  std::ostringstream os;
  os << list << ": data source gave " << (cell ? "a cell already on screen" : "no cell") << " for " << item << " "
     << indexPath;
  Log::line(os.str());
  return std::make_shared<Cell>();
}

}  // namespace kit
