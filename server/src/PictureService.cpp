#include "PictureService.h"

#include <vips/vips.h>

#include <cstdio>
#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "PictureMaker.h"

namespace filmframe::server {

namespace {

using Params = std::map<std::string, std::string>;

// libvips starts once per process. Its own operation cache stays off: ours keeps what was served,
// and nothing else need outlive a request. One thread per scaling: the server's workers already
// scale side by side.
void startVips() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (vips_init("filmframe-server") != 0) std::fprintf(stderr, "filmframe-server: libvips did not start\n");
    vips_cache_set_max(0);
    vips_concurrency_set(1);
  });
}

std::string vipsProblem() {
  std::string problem = vips_error_buffer();
  vips_error_clear();
  while (!problem.empty() && problem.back() == '\n') problem.pop_back();
  return problem;
}

bool isPng(const std::string& file) { return file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0; }

// The stored picture covering width x height and cropped to it (both given), or scaled to one
// side keeping its shape (the other 0). Nothing, with a line on stderr, when libvips fails.
std::optional<std::string> fit(const std::string& file, const std::string& stored, int width, int height) {
  startVips();
  const bool png = isPng(file);
  // A side left open is a bound no picture reaches, so the other one decides the scale.
  const int boxWidth = width > 0 ? width : VIPS_MAX_COORD;
  const int boxHeight = height > 0 ? height : VIPS_MAX_COORD;
  const VipsInteresting crop = width > 0 && height > 0
                                   ? (png ? VIPS_INTERESTING_CENTRE : VIPS_INTERESTING_ATTENTION)
                                   : VIPS_INTERESTING_NONE;
  VipsImage* scaled = nullptr;
  if (vips_thumbnail_buffer(const_cast<char*>(stored.data()), stored.size(), &scaled, boxWidth, "height", boxHeight,
                            "crop", crop, nullptr) != 0) {
    std::fprintf(stderr, "filmframe-server: photos/%s could not be scaled: %s\n", file.c_str(), vipsProblem().c_str());
    return std::nullopt;
  }
  void* buffer = nullptr;
  std::size_t length = 0;
  const int failed = png ? vips_pngsave_buffer(scaled, &buffer, &length, "compression", 6, "strip", TRUE, nullptr)
                         : vips_jpegsave_buffer(scaled, &buffer, &length, "Q", 86, "optimize_coding", TRUE,
                                                "strip", TRUE, nullptr);
  g_object_unref(scaled);
  if (failed != 0) {
    std::fprintf(stderr, "filmframe-server: photos/%s could not be encoded: %s\n", file.c_str(), vipsProblem().c_str());
    return std::nullopt;
  }
  std::string bytes(static_cast<const char*>(buffer), length);
  g_free(buffer);
  return bytes;
}

// The stored picture's size from its header, without decoding its pixels.
std::optional<std::pair<int, int>> storedSize(const std::string& stored) {
  startVips();
  VipsImage* image = vips_image_new_from_buffer(stored.data(), stored.size(), "", nullptr);
  if (!image) {
    vips_error_clear();
    return std::nullopt;
  }
  const std::pair<int, int> size{vips_image_get_width(image), vips_image_get_height(image)};
  g_object_unref(image);
  return size;
}

// The asked box shrunk, keeping its shape, until it fits in the stored picture: a bigger picture
// would only be a blurred one, made at a cost any client could ask again and again.
std::pair<int, int> withinStored(int width, int height, std::pair<int, int> stored) {
  double factor = 1;
  if (width > stored.first) factor = std::min(factor, double(stored.first) / width);
  if (height > stored.second) factor = std::min(factor, double(stored.second) / height);
  if (factor == 1) return {width, height};
  return {width > 0 ? std::max(1, int(width * factor)) : 0, height > 0 ? std::max(1, int(height * factor)) : 0};
}

PictureService::Reply refusal(int status, const std::string& comment) {
  return {status, "application/json; charset=utf-8",
          nlohmann::json({{"code", "1"}, {"comment", comment}}).dump()};
}

const char* contentTypeOf(const std::string& file) { return isPng(file) ? "image/png" : "image/jpeg"; }

bool drawsPictures(const DataFolder& data) {
  const auto config = data.loadJson("config.json");
  if (!config || !config->is_object()) return false;
  const auto it = config->find("drawnPictures");
  return it != config->end() && *it == true;
}

}  // namespace

PictureService::PictureService(const DataFolder& data, std::size_t cacheBytes)
    : data_(data), drawnPictures_(drawsPictures(data)), cacheLimit_(cacheBytes) {}

PictureService::Reply PictureService::reply(const std::string& file, const Params& params) {
  std::string error;
  auto spec = PictureMaker::parse(file, params, error);
  if (!spec || file.find('/') != std::string::npos) return refusal(400, error.empty() ? "图片不存在" : error);

  const bool asksForDrawing = params.count("color") || params.count("pattern");
  if (!(drawnPictures_ && asksForDrawing)) {
    int width = params.count("w") ? spec->width : 0;
    int height = params.count("h") ? spec->height : 0;
    const std::string askedKey = file + "?" + std::to_string(width) + "x" + std::to_string(height);
    if (auto bytes = cached(askedKey)) return {200, contentTypeOf(file), *bytes};
    if (auto stored = data_.photo(file)) {
      if (const auto size = storedSize(*stored)) std::tie(width, height) = withinStored(width, height, *size);
      const std::string key = file + "?" + std::to_string(width) + "x" + std::to_string(height);
      if (auto bytes = cached(key)) {
        keep(askedKey, bytes);
        return {200, contentTypeOf(file), *bytes};
      }
      auto bytes = width == 0 && height == 0 ? std::move(stored) : scaled(file, *stored, width, height);
      if (!bytes) return refusal(500, "图片生成失败");
      auto kept = std::make_shared<const std::string>(std::move(*bytes));
      keep(key, kept);
      if (askedKey != key) keep(askedKey, kept);
      return {200, contentTypeOf(file), *kept};
    }
    if (!drawnPictures_) return refusal(404, "图片不存在");
  }
  std::string bytes = PictureMaker::encode(*spec);
  if (bytes.empty()) return refusal(500, "图片生成失败");
  return {200, PictureMaker::contentType(spec->format), std::move(bytes)};
}

std::string PictureService::sized(const std::string& link, int width, int height) {
  const std::size_t at = link.find("/pic/");
  if (at == std::string::npos) return link;
  const std::size_t query = link.find('?', at);
  std::string kept;
  if (query != std::string::npos) {
    std::size_t start = query + 1;
    while (start <= link.size()) {
      std::size_t end = link.find('&', start);
      if (end == std::string::npos) end = link.size();
      const std::string pair = link.substr(start, end - start);
      if (!pair.empty() && pair.rfind("w=", 0) != 0 && pair.rfind("h=", 0) != 0) kept += "&" + pair;
      start = end + 1;
    }
  }
  return link.substr(0, query) + "?w=" + std::to_string(width) + "&h=" + std::to_string(height) + kept;
}

std::optional<std::string> PictureService::scaled(const std::string& file, const std::string& stored, int width,
                                                  int height) {
  // Decoded, the stored picture and the scaled one take about four bytes a pixel each.
  const auto size = storedSize(stored).value_or(std::pair{1024, 1024});
  const std::size_t cost = (std::size_t(size.first) * size.second + std::size_t(std::max(width, 1)) * std::max(height, 1)) * 4;
  {
    std::unique_lock lock(budgetMutex_);
    // One scaling always runs, however large: it alone is within what the server can spare.
    budgetFreed_.wait(lock, [&] { return scalings_ < kScalings && (scalings_ == 0 || scalingBytes_ + cost <= kScalingBytes); });
    ++scalings_;
    scalingBytes_ += cost;
  }
  auto bytes = fit(file, stored, width, height);
  {
    std::lock_guard lock(budgetMutex_);
    --scalings_;
    scalingBytes_ -= cost;
  }
  budgetFreed_.notify_all();
  return bytes;
}

std::size_t PictureService::cachedBytes() const {
  std::lock_guard lock(mutex_);
  return cacheBytes_;
}

std::shared_ptr<const std::string> PictureService::cached(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  order_.splice(order_.begin(), order_, it->second);
  return it->second->second;
}

void PictureService::keep(const std::string& key, std::shared_ptr<const std::string> bytes) {
  std::lock_guard lock(mutex_);
  if (bytes->size() > cacheLimit_ || index_.count(key)) return;
  cacheBytes_ += bytes->size();
  order_.emplace_front(key, std::move(bytes));
  index_[key] = order_.begin();
  while (cacheBytes_ > cacheLimit_) {
    cacheBytes_ -= order_.back().second->size();
    index_.erase(order_.back().first);
    order_.pop_back();
  }
}

}  // namespace filmframe::server
