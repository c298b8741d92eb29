/*
 * Looks up the newest saved photo on a global queue and hands the outcome to the main queue. The
 * list is walked from its back, so it is taken to run from oldest to newest.
 */
#include "ui/categories/ALAssetsLibrary+lastAsset.h"

#include "kit/foundation/DispatchQueue.h"

namespace lastAsset {

void latestAsset(Callback callback) {
  if (!callback) return;
  kit::DispatchQueue::global()->async([callback = std::move(callback)] {
    if (!kit::PhotoAlbum::isAccessAllowed()) {
      kit::DispatchQueue::main()->async([callback] {
        callback(std::nullopt, nullptr, std::string(kit::PhotoAlbum::kRefusedText));
      });
      return;
    }
    const auto photos = kit::PhotoAlbum::savedPhotos();
    for (auto it = photos.rbegin(); it != photos.rend(); ++it) {
      if (it->isVideo) continue;
      const kit::PhotoAsset asset = *it;
      kit::ImagePtr thumbnail = asset.thumbnail(kThumbnailSide);
      // The asset and the thumbnail pointer are captured by value because this block's locals are
      // gone by the time the main queue runs.
      kit::DispatchQueue::main()->async([callback, asset, thumbnail] { callback(asset, thumbnail, std::nullopt); });
      return;
    }
  });
}

}  // namespace lastAsset
