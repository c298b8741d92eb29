/*
 * Lists photo albums as groups of assets and derives what a picker shows from them: posters,
 * screen-sized pictures and video lengths. enumerateGroupsWithTypes runs groupsWithTypes on the
 * global queue, then carries the result to the main queue, where either the failure block or the
 * group block is called. A group keeps the full list it was built with and applies its filter on
 * each read. videoDuration works on the file alone, descending through nested MP4 boxes with
 * findBox.
 */
#include "kit/media/AssetsLibrary.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>
#include <utility>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/graphics/Context.h"

namespace kit {

namespace fs = std::filesystem;

AssetsGroup::AssetsGroup(std::string name, fs::path folder, bool savedPhotos, std::vector<PhotoAsset> assets)
    : name_(std::move(name)), folder_(std::move(folder)), savedPhotos_(savedPhotos), all_(std::move(assets)) {}

// Returns a copy, and all_ stays whole, so switching the filter back brings the hidden assets back
// without listing the folder again.
std::vector<PhotoAsset> AssetsGroup::assets() const {
  if (filter_ == AssetsFilter::AllAssets) return all_;
  std::vector<PhotoAsset> kept;
  // One comparison serves both remaining filters: under AllVideos the right side is true and
  // videos pass, under AllPhotos it is false and photos pass.
  for (const auto& asset : all_)
    if (asset.isVideo == (filter_ == AssetsFilter::AllVideos)) kept.push_back(asset);
  return kept;
}

// Works on the filtered list, so a group set to AllVideos has no poster. A photo whose thumbnail
// comes back null is passed over for the next older one.
ImagePtr AssetsGroup::posterImage(int side) const {
  const auto list = assets();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (!it->isVideo)
      if (auto thumbnail = it->thumbnail(side)) return thumbnail;
  return nullptr;
}

std::shared_ptr<AssetsLibrary> AssetsLibrary::defaultAssetsLibrary() {
  static const auto library = std::make_shared<AssetsLibrary>();
  return library;
}

namespace {

// A folder that exists but cannot be listed refuses access; a missing one is simply empty.
bool readable(const fs::path& folder) {
  // The error_code overloads report a refusal through ec instead of throwing; opening the iterator
  // is the actual test of whether the folder can be listed.
  std::error_code ec;
  if (!fs::exists(folder, ec)) return true;
  fs::directory_iterator it(folder, ec);
  return !ec;
}

}  // namespace

// Only the saved photos and album bits have an effect; other bits add no group. The error string
// is written on refusal and otherwise left alone, so the caller should pass it in empty.
std::vector<std::shared_ptr<AssetsGroup>> AssetsLibrary::groupsWithTypes(unsigned types, std::string* error) {
  std::vector<std::shared_ptr<AssetsGroup>> groups;
  // Ends the listing with an empty result, dropping groups already collected: a caller gets the
  // full set or a reason, not a part.
  auto refuse = [&](const std::string& reason) {
    if (error) *error = reason;
    Log::line("AssetsLibrary: " + reason);
    return std::vector<std::shared_ptr<AssetsGroup>>{};
  };
  if (!PhotoAlbum::isAccessAllowed()) return refuse(PhotoAlbum::kRefusedText);
  const fs::path pictures = PhotoAlbum::picturesDirectory();
  if (types & kGroupSavedPhotos) {
    const fs::path saved = PhotoAlbum::savedPhotosDirectory();
    if (!readable(saved)) return refuse(std::string(PhotoAlbum::kRefusedText) + ": " + saved.string());
    groups.push_back(std::make_shared<AssetsGroup>(kSavedPhotosTitle, saved, true,
                                                   PhotoAlbum::assetsInFolder(saved, PhotoAlbum::kSavedPhotosName)));
  }
  if (types & kGroupAlbum) {
    if (!readable(pictures)) return refuse(std::string(PhotoAlbum::kRefusedText) + ": " + pictures.string());
    std::vector<fs::path> folders;
    std::error_code ec;
    if (fs::is_directory(pictures, ec)) {
      for (const auto& entry : fs::directory_iterator(pictures, ec)) {
        const std::string name = entry.path().filename().string();
        // Hidden folders are skipped. The folder named kSavedPhotosName is left out whether or not
        // its own bit was asked for, so it cannot appear a second time as an ordinary album.
        if (entry.is_directory(ec) && name != PhotoAlbum::kSavedPhotosName && !name.empty() && name.front() != '.')
          folders.push_back(entry.path());
      }
    }
    // Directory iteration has no defined order; sorting by path keeps the albums in the same order
    // from one listing to the next.
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
      if (!readable(folder)) return refuse(std::string(PhotoAlbum::kRefusedText) + ": " + folder.string());
      const std::string name = folder.filename().string();
      groups.push_back(std::make_shared<AssetsGroup>(name, folder, false, PhotoAlbum::assetsInFolder(folder, name)));
    }
  }
  return groups;
}

void AssetsLibrary::enumerateGroupsWithTypes(unsigned types, GroupBlock block, FailureBlock failure) {
  // groupsWithTypes is static and the task captures no this, so the library object need not
  // outlive the enumeration.
  DispatchQueue::global()->async([types, block = std::move(block), failure = std::move(failure)] {
    std::string error;
    auto groups = groupsWithTypes(types, &error);
    DispatchQueue::main()->async([groups = std::move(groups), error, block, failure] {
      // A non-empty error picks the failure path, and the group block then gets no call at all,
      // not even the closing one with null.
      if (!error.empty()) {
        if (failure) failure(error);
        return;
      }
      if (!block) return;
      for (const auto& group : groups) block(group);
      block(nullptr);
    });
  });
}

std::string assetURL(const PhotoAsset& asset) { return "file://" + asset.path.string(); }

ImagePtr fullScreenImage(const PhotoAsset& asset, int maxPixels) {
  // Read straight to about that size: the last step draws a picture near it, not the whole photo.
  auto picture = asset.image(std::max(0, maxPixels));
  // With a limit of zero or less the picture is returned as it was read, without scaling.
  if (!picture || maxPixels <= 0) return picture;
  const int w = picture->pixelWidth(), h = picture->pixelHeight();
  const int longest = std::max(w, h);
  if (longest <= maxPixels) return picture;
  const double ratio = static_cast<double>(maxPixels) / longest;
  // A 2000 x 1500 picture with maxPixels 1000 has ratio 0.5 and becomes 1000 x 750. The floor of 1
  // matters for thin strips: 2000 x 1 would otherwise get a height of 0.
  const int tw = std::max(1, static_cast<int>(w * ratio)), th = std::max(1, static_cast<int>(h * ratio));
  Context context(tw, th, 1);
  context.drawImage(*picture, Rect(0, 0, tw, th), InterpolationQuality::Medium);
  return context.makeImage();
}

namespace {

// The first byte is the most significant: 00 00 01 02 gives 258. At most 8 bytes fit the result.
std::uint64_t bigEndian(const unsigned char* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
  return value;
}

struct Box {
  std::uint64_t offset = 0;  // of the payload
  std::uint64_t size = 0;    // of the payload
};

// The first box of that type among the boxes in [begin, end) of the file.
std::optional<Box> findBox(std::ifstream& in, std::uint64_t begin, std::uint64_t end, const char type[4]) {
  std::uint64_t at = begin;
  // A box needs at least the 8 bytes of its short header, 4 of size and 4 of type; fewer left over
  // ends the search.
  while (at + 8 <= end) {
    unsigned char header[16];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(header), 8)) return std::nullopt;
    std::uint64_t size = bigEndian(header, 4);
    std::uint64_t headerSize = 8;
    // A size of 1 means the real size follows the type as 8 more bytes, which makes the header 16
    // bytes long.
    if (size == 1) {
      if (!in.read(reinterpret_cast<char*>(header + 8), 8)) return std::nullopt;
      size = bigEndian(header + 8, 8);
      headerSize = 16;
    } else if (size == 0) {
      size = end - at;  // to the end
    }
    // The size counts the header too. Refusing one smaller than the header also guarantees that
    // the loop moves forward, since a box is then at least 8 bytes long.
    if (size < headerSize || at + size > end) return std::nullopt;
    if (std::equal(type, type + 4, header + 4)) return Box{at + headerSize, size - headerSize};
    at += size;
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> videoDuration(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const auto length = static_cast<std::uint64_t>(in.tellg());
  auto moov = findBox(in, 0, length, "moov");
  if (!moov) return std::nullopt;
  // Searching only the payload of moov finds the mvhd nested in it. The 20 bytes required are what
  // the short layout takes up to the end of its duration.
  auto mvhd = findBox(in, moov->offset, moov->offset + moov->size, "mvhd");
  if (!mvhd || mvhd->size < 20) return std::nullopt;
  std::array<unsigned char, 32> body{};
  in.seekg(static_cast<std::streamoff>(mvhd->offset));
  const auto wanted = static_cast<std::streamsize>(std::min<std::uint64_t>(mvhd->size, body.size()));
  if (!in.read(reinterpret_cast<char*>(body.data()), wanted)) return std::nullopt;
  std::uint64_t timescale = 0, duration = 0;
  // The first byte is the version. Version 1 has 8-byte times, so the timescale sits at 20 and the
  // duration at 24, ending at byte 32; otherwise they sit at 12 and 16, 4 bytes each.
  if (body[0] == 1) {
    if (mvhd->size < 32) return std::nullopt;
    timescale = bigEndian(body.data() + 20, 4);
    duration = bigEndian(body.data() + 24, 8);
  } else {
    timescale = bigEndian(body.data() + 12, 4);
    duration = bigEndian(body.data() + 16, 4);
  }
  if (timescale == 0) return std::nullopt;
  // The duration counts timescale units: 3000 at a timescale of 600 is 5.0 seconds.
  return static_cast<double>(duration) / static_cast<double>(timescale);
}

}  // namespace kit
