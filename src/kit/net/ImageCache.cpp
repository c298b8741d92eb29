/*
 * Loads pictures by URL from memory, disk or network and shares one fetch among everyone who asks
 * for the same URL. load() answers a memory hit itself; otherwise it adds a waiter to inflight,
 * and the first waiter starts a fetch, which goes to readLocalFile() or to fetchFromDisk() and
 * from there, if needed, to download(). These routes all end in finish(), which stores the
 * picture, removes the inflight entry and answers the waiters. A new route must end there too, or
 * later loads would join a fetch that never completes.
 */
#include "kit/net/ImageCache.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Text.h"
#include "kit/net/HttpClient.h"

namespace kit {

namespace {
constexpr const char* kFileScheme = "file://";
}  // namespace

// Must be owned by a shared_ptr, because start() and download() call shared_from_this() to keep it
// alive during their work. The mutex guards the changing fields; fixedFolder is written only by
// the constructor, so folder() and pathFor() need no lock.
struct ImageCache::State : std::enable_shared_from_this<ImageCache::State> {
  // A null completion means nobody wants the answer, as in prefetch(); a null queue means the
  // completion runs on whichever thread delivers.
  struct Waiter {
    Completion completion;
    std::shared_ptr<DispatchQueue> queue;
  };
  // Repeats the URL so that trim() can get from the last list node to its index entry, and keeps
  // the cost so that exactly what was added is subtracted later.
  struct Entry {
    std::string url;
    ImagePtr image;
    std::size_t cost = 0;
  };

  mutable std::mutex mutex;
  std::filesystem::path fixedFolder;
  std::size_t limit = kDefaultMemoryLimit;
  std::list<Entry> lru;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index;
  // Sum of the costs in lru, and no more than limit whenever the mutex is free.
  std::size_t cost = 0;
  std::size_t evictions = 0;
  std::size_t downloads = 0;
  Clock::Duration timeout = std::chrono::seconds(30);
  // URLs being fetched, with everyone waiting for them.
  std::unordered_map<std::string, std::vector<Waiter>> inflight;

  std::filesystem::path folder() const {
    return fixedFolder.empty() ? Paths::caches() / "ImageCache" : fixedFolder;
  }
  std::filesystem::path pathFor(const std::string& url) const { return folder() / text::md5Hex(url); }

  // --- Memory (mutex held) ---------------------------------------------------------------------

  ImagePtr lookup(const std::string& url) {
    auto found = index.find(url);
    if (found == index.end()) return nullptr;
    // Moves the node without copying it; std::list iterators survive a splice, so the index stays
    // correct.
    lru.splice(lru.begin(), lru, found->second);
    return found->second->image;
  }

  void forget(const std::string& url) {
    auto found = index.find(url);
    if (found == index.end()) return;
    cost -= found->second->cost;
    // The list node goes first, because its iterator is stored in the index entry erased next.
    lru.erase(found->second);
    index.erase(found);
  }

  void remember(const std::string& url, const ImagePtr& image) {
    // Dropping the old picture first keeps its cost from being counted twice. It is gone even if
    // the new one turns out too big to keep.
    forget(url);
    const std::size_t size = costOf(*image);
    // A picture bigger than the whole budget would only push everything else out.
    if (size > limit) return;
    lru.push_front(Entry{url, image, size});
    index[url] = lru.begin();
    cost += size;
    trim();
  }

  void trim() {
    // Evicts from the old end until the sum fits. With a limit of 100 and costs 60, 30 and 40 from
    // newest to oldest, the sum of 130 drops to 90 after one eviction.
    while (cost > limit && !lru.empty()) {
      const Entry& last = lru.back();
      cost -= last.cost;
      // Must come before pop_back(), which destroys the node that last refers to.
      index.erase(last.url);
      lru.pop_back();
      ++evictions;
    }
  }

  // --- Fetching ------------------------------------------------------------------------------

  void start(const std::string& url) {
    auto self = shared_from_this();
    // Matches only at the very start and only in lower case; other addresses take the disk and
    // network route.
    if (url.rfind(kFileScheme, 0) == 0) {
      DispatchQueue::global()->async([self, url] { self->readLocalFile(url); });
      return;
    }
    DispatchQueue::global()->async([self, url] { self->fetchFromDisk(url); });
  }

  // A picture the app keeps under its own home (the avatar a platform login hands over) is read
  // where it lies, never copied into the cache folder. Any other file is refused: a picture
  // address may come from a server, and must not read the person's other files.
  void readLocalFile(const std::string& url) {
    std::error_code pathError, homeError, fileError;
    // The rest after the scheme is used as it stands, with no percent-decoding. An address with a
    // host part leaves something like "host/p.png", which is not absolute and is refused below.
    const std::filesystem::path asked = url.substr(std::string_view(kFileScheme).size());
    const auto path = std::filesystem::weakly_canonical(asked, pathError);
    const auto home = std::filesystem::weakly_canonical(Paths::home(), homeError);
    // Compares whole path components after links and ".." are resolved. With home /data/app, the
    // path /data/app2/p.png differs at the second name, while /data/app/p.png runs through all of
    // home and has a part left over. Home itself has none left and is refused.
    const auto [homeEnd, pathAt] = std::mismatch(home.begin(), home.end(), path.begin(), path.end());
    const bool inHome =
        !pathError && !homeError && asked.is_absolute() && homeEnd == home.end() && pathAt != path.end();
    const bool fits = inHome && std::filesystem::is_regular_file(path, fileError) &&
                      std::filesystem::file_size(path, fileError) <= ImageCache::kMaximumDownloadSize && !fileError;
    if (!fits) {
      Log::line("ImageCache: no picture of the app's own at " + url);
      finish(url, nullptr, ImageSource::None,
             HttpError::make(HttpError::UnsupportedUrl, "not a file of the app's own", url));
      return;
    }
    auto bytes = Paths::readFile(path);
    auto image = bytes ? Image::fromData(std::span<const std::uint8_t>(*bytes), scaleForUrl(url)) : nullptr;
    if (!image) {
      Log::line("ImageCache: " + url + " is no picture");
      finish(url, nullptr, ImageSource::None,
             HttpError::make(HttpError::CannotDecodeContentData, "not a picture", url));
      return;
    }
    finish(url, image, ImageSource::Disk, std::nullopt);
  }

  void fetchFromDisk(const std::string& url) {
    const auto path = pathFor(url);
    // Tested first so that an ordinary miss goes to download() without a log line; a file that
    // exists but cannot be read or decoded is logged and removed.
    if (Paths::exists(path)) {
      if (auto bytes = Paths::readFile(path)) {
        if (auto image = Image::fromData(std::span<const std::uint8_t>(*bytes), scaleForUrl(url))) {
          finish(url, image, ImageSource::Disk, std::nullopt);
          return;
        }
      }
      Log::line("ImageCache: dropped unreadable file " + path.filename().string() + " of " + url);
      Paths::remove(path);
    }
    download(url);
  }

  void download(const std::string& url) {
    Clock::Duration limitTime;
    {
      std::lock_guard lock(mutex);
      ++downloads;
      // Copied under the lock, so a later setDownloadTimeout() affects only downloads that start
      // after it.
      limitTime = timeout;
    }
    HttpClient client;
    // Replies are decoded where they land, off the main thread.
    client.setCompletionQueue(DispatchQueue::global());
    client.setTimeout(limitTime);
    client.setMaximumBodySize(ImageCache::kMaximumDownloadSize);
    auto request = client.makeRequest("GET", url);
    auto self = shared_from_this();
    request->setCompletion(
        [self, url](const std::shared_ptr<HttpRequest>& done, const Value&) {
          // The body is a reference into the request, which stays alive through this call because
          // decoding runs to its end here.
          self->decodeDownload(url, done->responseBody());
        },
        [self, url](const std::shared_ptr<HttpRequest>&, const HttpError& error) {
          Log::line("ImageCache: could not download " + url + ": " + error.describe());
          self->finish(url, nullptr, ImageSource::None, error);
        });
    request->start();
  }

  void decodeDownload(const std::string& url, const std::string& bytes) {
    auto image = Image::fromData(bytes, scaleForUrl(url));
    if (!image) {
      Log::line("ImageCache: " + url + " is no picture (" + std::to_string(bytes.size()) + " bytes)");
      finish(url, nullptr, ImageSource::None,
             HttpError::make(HttpError::CannotDecodeContentData, "not a picture", url));
      return;
    }
    // On disk before anyone hears of it, so a later request after a memory purge finds the file.
    const auto path = pathFor(url);
    // The bytes are written as received, and only after they decoded, so an error page sent with a
    // good status does not end up on disk. A failed write is logged and the picture is still
    // delivered.
    if (!Paths::writeAtomically(path, bytes)) Log::line("ImageCache: could not store " + url + " on disk");
    finish(url, image, ImageSource::Network, std::nullopt);
  }

  void finish(const std::string& url, ImagePtr image, ImageSource source, std::optional<HttpError> error) {
    std::vector<Waiter> waiters;
    {
      std::lock_guard lock(mutex);
      // Storing the picture and removing the inflight entry happen under one lock. A load() in
      // between would otherwise find neither and start a second fetch.
      if (image) remember(url, image);
      auto found = inflight.find(url);
      if (found != inflight.end()) {
        waiters = std::move(found->second);
        inflight.erase(found);
      }
    }
    ImageLoadResult result{url, std::move(image), source, std::move(error)};
    // Runs without the lock, so a completion may call load() again, even for the same URL.
    for (auto& waiter : waiters) deliver(std::move(waiter), result);
  }

  // Static because load() also uses it for answers that need no fetch.
  static void deliver(Waiter waiter, ImageLoadResult result) {
    if (!waiter.completion) return;
    if (!waiter.queue) {
      waiter.completion(result);
      return;
    }
    waiter.queue->async([completion = std::move(waiter.completion), result = std::move(result)] { completion(result); });
  }
};

ImageCache& ImageCache::shared() {
  // Never destroyed: downloads and decodes may still finish while the process exits.
  static ImageCache* cache = new ImageCache();
  return *cache;
}

ImageCache::ImageCache(std::filesystem::path folder, std::size_t memoryLimitBytes)
    : state_(std::make_shared<State>()) {
  // No lock is needed, as nothing else can hold this state yet.
  state_->fixedFolder = std::move(folder);
  state_->limit = memoryLimitBytes;
}

ImageCache::ImageCache(std::shared_ptr<State> state) : state_(std::move(state)) {}

ImageCache::~ImageCache() = default;

std::shared_ptr<ImageCache> ImageCache::handle() const {
  // Uses new because std::make_shared cannot reach the private constructor. The limit and the
  // timeout are shared as well, so setting them on one handle changes them for all.
  return std::shared_ptr<ImageCache>(new ImageCache(state_));
}

void ImageCache::load(const std::string& url, Completion completion, std::shared_ptr<DispatchQueue> queue) {
  State::Waiter waiter{std::move(completion), std::move(queue)};
  if (url.empty()) {
    State::deliver(std::move(waiter), ImageLoadResult{url, nullptr, ImageSource::None,
                                                      HttpError::make(HttpError::BadUrl, "empty URL", url)});
    return;
  }
  ImagePtr cached;
  {
    std::lock_guard lock(state_->mutex);
    cached = state_->lookup(url);
    if (!cached) {
      // The first caller for a URL gets fresh and goes on to start the fetch; others leave their
      // waiter and return. Three loads at once thus make one fetch and three answers. The waiter
      // is moved only on a miss, so it is still whole for the memory hit below.
      auto [slot, fresh] = state_->inflight.try_emplace(url);
      slot->second.push_back(std::move(waiter));
      if (!fresh) return;
    }
  }
  // Delivered outside the lock: a completion without a queue runs here and may call the cache.
  if (cached) {
    State::deliver(std::move(waiter), ImageLoadResult{url, cached, ImageSource::Memory, std::nullopt});
    return;
  }
  state_->start(url);
}

void ImageCache::prefetch(const std::vector<std::string>& urls) {
  // An empty URL in the list does nothing, since its error goes to a null completion.
  for (const auto& url : urls) load(url, nullptr, nullptr);
}

ImagePtr ImageCache::imageFromMemory(const std::string& url) {
  std::lock_guard lock(state_->mutex);
  return state_->lookup(url);
}

void ImageCache::storeImage(const std::string& url, ImagePtr image, const std::vector<std::uint8_t>& bytes) {
  if (url.empty() || !image) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->remember(url, image);
  }
  // Without bytes only memory changes, and a file already stored for the URL stays. The write runs
  // on the caller's thread, after the lock is released.
  if (!bytes.empty() && !Paths::writeAtomically(state_->pathFor(url), std::span<const std::uint8_t>(bytes)))
    Log::line("ImageCache: could not store " + url + " on disk");
}

void ImageCache::removeImage(const std::string& url) {
  {
    std::lock_guard lock(state_->mutex);
    state_->forget(url);
  }
  Paths::remove(state_->pathFor(url));
}

void ImageCache::clearMemory() {
  std::lock_guard lock(state_->mutex);
  state_->lru.clear();
  state_->index.clear();
  // Must be reset along with the list, or trim() would later evict pictures to make up for ones
  // already gone. The eviction count is left alone.
  state_->cost = 0;
}

// Pictures still in memory continue to be served from there.
void ImageCache::clearDisk() { Paths::remove(state_->folder()); }

std::filesystem::path ImageCache::folder() const { return state_->folder(); }

std::filesystem::path ImageCache::diskPathForUrl(const std::string& url) const { return state_->pathFor(url); }

std::size_t ImageCache::memoryLimit() const {
  std::lock_guard lock(state_->mutex);
  return state_->limit;
}

void ImageCache::setMemoryLimit(std::size_t bytes) {
  std::lock_guard lock(state_->mutex);
  state_->limit = bytes;
  // With a limit of 0 this evicts every picture that has a cost, and remember() then keeps none.
  state_->trim();
}

std::size_t ImageCache::memoryCost() const {
  std::lock_guard lock(state_->mutex);
  return state_->cost;
}

std::size_t ImageCache::memoryCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->lru.size();
}

std::size_t ImageCache::evictionCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->evictions;
}

std::size_t ImageCache::downloadCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->downloads;
}

Clock::Duration ImageCache::downloadTimeout() const {
  std::lock_guard lock(state_->mutex);
  return state_->timeout;
}

void ImageCache::setDownloadTimeout(Clock::Duration timeout) {
  std::lock_guard lock(state_->mutex);
  state_->timeout = timeout;
}

double ImageCache::scaleForUrl(const std::string& url) {
  std::string_view path(url);
  path = path.substr(0, path.find_first_of("?#"));
  const auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  if (name.ends_with("@2x")) return 2;
  if (name.ends_with("@3x")) return 3;
  return 1;
}

std::size_t ImageCache::costOf(const Image& image) {
  // Counts four bytes per pixel, so 100 x 50 pixels cost 20,000. The casts come first so that the
  // product is computed in std::size_t.
  return static_cast<std::size_t>(image.pixelWidth()) * static_cast<std::size_t>(image.pixelHeight()) * 4u;
}

}  // namespace kit
