#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/graphics/Image.h"
#include "kit/net/HttpError.h"

namespace kit {

// Where a picture handed out by the cache came from.
enum class ImageSource { None, Memory, Disk, Network };

// What one load ended with: the picture, or the error that kept it away (a transport failure, a
// bad status, or bytes that are no picture: HttpError::CannotDecodeContentData).
struct ImageLoadResult {
  std::string url;
  ImagePtr image;
  ImageSource source = ImageSource::None;
  std::optional<HttpError> error;
};

// Remote pictures keyed by URL: decoded pictures in memory (bounded by their decoded bytes, least
// recently used go first), the downloaded files on disk (a folder under the Caches folder, one
// file per URL named by the URL's MD5), and downloads through HttpClient. A "file://" URL is read
// from disk when the file lies under the app's home (Paths::home()) and refused otherwise.
//
// Reading the disk, downloading and decoding never happen on the main thread. While a URL is being
// fetched, further requests for it join that fetch instead of starting another. Failures are not
// remembered: the next request for the URL tries again. A disk file that no longer decodes is
// dropped and the picture downloaded afresh.
//
// Thread-safe. Completions run on the queue the caller names (the main queue by default), always
// asynchronously.
class ImageCache {
 public:
  using Completion = std::function<void(const ImageLoadResult& result)>;

  static constexpr std::size_t kDefaultMemoryLimit = 48u * 1024u * 1024u;
  // The largest picture file a download reads; a reply that grows past it fails as too large.
  // Far above any photo or poster, far below what a broken server could send on every connection.
  static constexpr std::size_t kMaximumDownloadSize = std::size_t{16} << 20;

  // The process-wide cache, its files under Paths::caches()/"ImageCache".
  static ImageCache& shared();

  // `folder` empty: Paths::caches()/"ImageCache", worked out at each use.
  explicit ImageCache(std::filesystem::path folder = {}, std::size_t memoryLimitBytes = kDefaultMemoryLimit);
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // Memory, then disk, then the network.
  void load(const std::string& url, Completion completion,
            std::shared_ptr<DispatchQueue> queue = DispatchQueue::main());
  // Fetches the pictures into the caches ahead of use; nothing is reported.
  void prefetch(const std::vector<std::string>& urls);

  // The picture when it is in memory now (marks it as recently used).
  ImagePtr imageFromMemory(const std::string& url);
  // Puts a picture into memory and, with its encoded bytes, on disk.
  void storeImage(const std::string& url, ImagePtr image, const std::vector<std::uint8_t>& bytes = {});
  void removeImage(const std::string& url);
  void clearMemory();
  void clearDisk();

  // Another handle on this cache's pictures, files and downloads, for work that runs after the
  // caller's handle may be gone (a call moved to the main queue).
  std::shared_ptr<ImageCache> handle() const;

  std::filesystem::path folder() const;
  std::filesystem::path diskPathForUrl(const std::string& url) const;

  std::size_t memoryLimit() const;
  // Evicts at once when the new limit is lower than what is held.
  void setMemoryLimit(std::size_t bytes);
  // Decoded bytes held in memory, and how many pictures.
  std::size_t memoryCost() const;
  std::size_t memoryCount() const;
  // Pictures pushed out of memory to stay under the limit, since the cache was made.
  std::size_t evictionCount() const;
  // Downloads started since the cache was made (joined requests do not count).
  std::size_t downloadCount() const;

  Clock::Duration downloadTimeout() const;
  void setDownloadTimeout(Clock::Duration timeout);

  // Pixels per point for a picture at `url`: 2 or 3 for a file name ending in "@2x"/"@3x" before
  // its extension, else 1.
  static double scaleForUrl(const std::string& url);
  // The decoded size the memory bound counts for a picture.
  static std::size_t costOf(const Image& image);

 private:
  struct State;
  explicit ImageCache(std::shared_ptr<State> state);
  // Shared with work in flight, so a cache may go away while a download still runs.
  std::shared_ptr<State> state_;
};

}  // namespace kit
