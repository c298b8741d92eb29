#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/graphics/Image.h"
#include "kit/media/PhotoAlbum.h"

namespace kit {

// What a group lists.
enum class AssetsFilter { AllAssets, AllPhotos, AllVideos };

// One album of the photo album: the saved photos (the app's own folder) or a sub-folder of the
// Pictures folder. Its assets are listed once, when the group is handed out, in a stable order
// (oldest first, then by file name).
class AssetsGroup {
 public:
  AssetsGroup(std::string name, std::filesystem::path folder, bool savedPhotos, std::vector<PhotoAsset> assets);

  const std::string& name() const { return name_; }
  const std::filesystem::path& folder() const { return folder_; }
  bool isSavedPhotos() const { return savedPhotos_; }
  void setAssetsFilter(AssetsFilter filter) { filter_ = filter; }
  AssetsFilter assetsFilter() const { return filter_; }
  // The assets that pass the filter.
  std::vector<PhotoAsset> assets() const;
  std::size_t numberOfAssets() const { return assets().size(); }
  // The newest photo's square thumbnail of `side` pixels (a video has no picture); null without one.
  // Decodes: keep it off the main thread.
  ImagePtr posterImage(int side = 156) const;

 private:
  std::string name_;
  std::filesystem::path folder_;
  bool savedPhotos_ = false;
  AssetsFilter filter_ = AssetsFilter::AllAssets;
  std::vector<PhotoAsset> all_;
};

// The album's groups as a picker walks them: the saved photos, then the other albums. Listing
// runs off the main thread; the blocks run on the main queue, one call per group and then one
// with no group when the pass is over. Access refused (the authorisation state, or a folder that
// cannot be read) ends the pass with the failure block instead.
class AssetsLibrary {
 public:
  // The kinds of group, as bits.
  static constexpr unsigned kGroupLibrary = 1, kGroupAlbum = 2, kGroupEvent = 4, kGroupFaces = 8,
                            kGroupSavedPhotos = 16, kGroupPhotoStream = 32;
  static constexpr const char* kSavedPhotosTitle = "相机胶卷";

  using GroupBlock = std::function<void(const std::shared_ptr<AssetsGroup>& group)>;
  using FailureBlock = std::function<void(const std::string& error)>;

  static std::shared_ptr<AssetsLibrary> defaultAssetsLibrary();

  void enumerateGroupsWithTypes(unsigned types, GroupBlock block, FailureBlock failure);
  // The same, here and now (any thread): the groups, or the reason access was refused.
  static std::vector<std::shared_ptr<AssetsGroup>> groupsWithTypes(unsigned types, std::string* error);
};

// An asset's default representation URL: "file://" and its path.
std::string assetURL(const PhotoAsset& asset);
// The picture fitted inside `maxPixels` (aspect kept, never enlarged); null for a video or an
// unreadable file. Decodes: keep it off the main thread.
ImagePtr fullScreenImage(const PhotoAsset& asset, int maxPixels = 1334);
// A video's length in seconds from its MP4 "moov"/"mvhd" box; nothing when the file has none.
std::optional<double> videoDuration(const std::filesystem::path& file);

}  // namespace kit
