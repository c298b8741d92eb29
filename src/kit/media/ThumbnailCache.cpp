/*
 * A least-recently-used cache: order_ holds the entries with the latest used in front, index_
 * finds them by key, and cost_ must equal the summed costOf of the entries.
 */
#include "kit/media/ThumbnailCache.h"

namespace kit {

std::size_t ThumbnailCache::costOf(const ImagePtr& image) {
  return image ? static_cast<std::size_t>(image->pixelWidth()) * static_cast<std::size_t>(image->pixelHeight()) * 4 : 0;
}

ImagePtr ThumbnailCache::find(const std::string& key) {
  const auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  // splice moves the node without invalidating the iterator in index_.
  order_.splice(order_.begin(), order_, it->second);
  return it->second->second;
}

void ThumbnailCache::insert(const std::string& key, ImagePtr image) {
  if (!image) return;
  if (const auto it = index_.find(key); it != index_.end()) {
    cost_ -= costOf(it->second->second);
    order_.erase(it->second);
    index_.erase(it);
  }
  cost_ += costOf(image);
  order_.emplace_front(key, std::move(image));
  index_[key] = order_.begin();
  // The newest entry stays even if it alone exceeds the limit.
  while (cost_ > limit_ && order_.size() > 1) {
    cost_ -= costOf(order_.back().second);
    index_.erase(order_.back().first);
    order_.pop_back();
  }
}

}  // namespace kit
