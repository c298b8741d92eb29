#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include "kit/graphics/Image.h"

namespace kit {

// The grid's thumbnails by key, bounded by the bytes of their pixels rather than by how many: the
// least recently used go first once the limit is passed. One thread only.
class ThumbnailCache {
 public:
  explicit ThumbnailCache(std::size_t limitBytes) : limit_(limitBytes) {}

  // The thumbnail (now the most recently used), or null.
  ImagePtr find(const std::string& key);
  void insert(const std::string& key, ImagePtr image);
  std::size_t cost() const { return cost_; }
  std::size_t count() const { return index_.size(); }
  std::size_t limit() const { return limit_; }

 private:
  using Entry = std::pair<std::string, ImagePtr>;
  static std::size_t costOf(const ImagePtr& image);
  std::size_t limit_;
  std::size_t cost_ = 0;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace kit
