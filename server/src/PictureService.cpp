#include "PictureService.h"

#include <vips/vips.h>
// After vips.h, which it needs.
#include <vips/vector.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "JpegComment.h"
#include "PictureMaker.h"

namespace filmframe::server {

namespace {

using Params = std::map<std::string, std::string>;

// libvips starts once per process. Its own operation cache stays off: ours keeps what was served,
// and nothing else need outlive a request. One thread per scaling: the server's workers already
// scale side by side. Its run-time compiled vector code stays off too: a server under a load of
// distinct sizes crashed inside it once, and the plain loops scale a picture the same.
void startVips() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (vips_init("filmframe-server") != 0) std::fprintf(stderr, "filmframe-server: libvips did not start\n");
    vips_cache_set_max(0);
    vips_cache_set_max_mem(0);
    vips_concurrency_set(1);
    vips_vector_set_enabled(FALSE);
  });
}

std::string vipsProblem() {
  std::string problem = vips_error_buffer();
  vips_error_clear();
  while (!problem.empty() && problem.back() == '\n') problem.pop_back();
  return problem;
}

bool isPng(const std::string& file) { return file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0; }

// Where a drawn picture's words are, in its pixels: "filmframe-text x,y,w,h;…" in its comment.
struct WordBox {
  double x = 0, y = 0, width = 0, height = 0;
};
constexpr std::string_view kWordsKey = "filmframe-text ";

std::vector<WordBox> wordBoxes(const std::string& stored) {
  std::vector<WordBox> boxes;
  const auto comment = JpegComment::read(stored);
  if (!comment || comment->rfind(kWordsKey, 0) != 0) return boxes;
  std::size_t start = kWordsKey.size();
  while (start < comment->size()) {
    std::size_t end = comment->find(';', start);
    if (end == std::string::npos) end = comment->size();
    WordBox box;
    if (std::sscanf(comment->substr(start, end - start).c_str(), "%lf,%lf,%lf,%lf", &box.x, &box.y, &box.width,
                    &box.height) == 4 &&
        std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) && std::isfinite(box.height) &&
        box.width > 0 && box.height > 0) {
      boxes.push_back(box);
    }
    start = end + 1;
  }
  return boxes;
}

// Whole pixels that hold the box: a box only ever grows by rounding, so words that fit are never
// reported past an edge, nor cut words inside one.
std::string wordsComment(const std::vector<WordBox>& boxes) {
  std::string text(kWordsKey);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const WordBox& b = boxes[i];
    const long x0 = std::lround(std::floor(b.x + 1e-6)), y0 = std::lround(std::floor(b.y + 1e-6));
    const long x1 = std::lround(std::ceil(b.x + b.width - 1e-6)), y1 = std::lround(std::ceil(b.y + b.height - 1e-6));
    text += (i ? ";" : "") + std::to_string(x0) + "," + std::to_string(y0) + "," + std::to_string(x1 - x0) + "," +
            std::to_string(y1 - y0);
  }
  return text;
}

std::optional<std::string> encoded(VipsImage* image, bool png, const std::string& file) {
  void* buffer = nullptr;
  std::size_t length = 0;
  const int failed = png ? vips_pngsave_buffer(image, &buffer, &length, "compression", 6, "strip", TRUE, nullptr)
                         : vips_jpegsave_buffer(image, &buffer, &length, "Q", 86, "optimize_coding", TRUE,
                                                "strip", TRUE, nullptr);
  if (failed != 0) {
    std::fprintf(stderr, "filmframe-server: photos/%s could not be encoded: %s\n", file.c_str(), vipsProblem().c_str());
    return std::nullopt;
  }
  std::string bytes(static_cast<const char*>(buffer), length);
  g_free(buffer);
  return bytes;
}

// A picture with drawn words, scaled to cover width x height (a side left 0 follows the other)
// and cropped toward its busy pixels as any photograph is, but by a crop whose place is known: the
// words' boxes move and scale with it. A box the crop cuts keeps its whole extent, past the edge,
// so whoever looks at the picture can tell its words were cut.
std::optional<std::string> fitWithWords(const std::string& file, const std::string& stored, int width, int height,
                                        std::vector<WordBox> boxes) {
  VipsImage* header = vips_image_new_from_buffer(stored.data(), stored.size(), "", nullptr);
  if (!header) {
    std::fprintf(stderr, "filmframe-server: photos/%s could not be read: %s\n", file.c_str(), vipsProblem().c_str());
    return std::nullopt;
  }
  const double storedWidth = header->Xsize, storedHeight = header->Ysize;
  g_object_unref(header);
  if (width <= 0) width = std::max(1, static_cast<int>(std::lround(storedWidth * height / storedHeight)));
  if (height <= 0) height = std::max(1, static_cast<int>(std::lround(storedHeight * width / storedWidth)));
  const double scale = std::max(width / storedWidth, height / storedHeight);
  const int coverWidth = std::max(width, static_cast<int>(std::lround(storedWidth * scale)));
  const int coverHeight = std::max(height, static_cast<int>(std::lround(storedHeight * scale)));
  VipsImage* scaled = nullptr;
  if (vips_thumbnail_buffer(const_cast<char*>(stored.data()), stored.size(), &scaled, coverWidth, "height",
                            coverHeight, "size", VIPS_SIZE_FORCE, nullptr) != 0) {
    std::fprintf(stderr, "filmframe-server: photos/%s could not be scaled: %s\n", file.c_str(), vipsProblem().c_str());
    return std::nullopt;
  }
  // The attention search reads the picture more than once, which a picture decoded as it streams
  // cannot give: it is held in memory, as small as the asked size.
  VipsImage* held = vips_image_copy_memory(scaled);
  g_object_unref(scaled);
  if (!held) {
    std::fprintf(stderr, "filmframe-server: photos/%s could not be scaled: %s\n", file.c_str(), vipsProblem().c_str());
    return std::nullopt;
  }
  scaled = held;
  int left = 0, top = 0;
  if (coverWidth > width || coverHeight > height) {
    VipsImage* cropped = nullptr;
    int attentionX = coverWidth / 2, attentionY = coverHeight / 2;
    if (vips_smartcrop(scaled, &cropped, width, height, "interesting", VIPS_INTERESTING_ATTENTION, "attention_x",
                       &attentionX, "attention_y", &attentionY, nullptr) == 0) {
      g_object_unref(cropped);
    } else {
      vipsProblem();
    }
    left = std::clamp(attentionX - width / 2, 0, coverWidth - width);
    top = std::clamp(attentionY - height / 2, 0, coverHeight - height);
  }
  VipsImage* area = nullptr;
  const int failed = vips_extract_area(scaled, &area, left, top, width, height, nullptr);
  g_object_unref(scaled);
  if (failed != 0) {
    std::fprintf(stderr, "filmframe-server: photos/%s could not be cropped: %s\n", file.c_str(), vipsProblem().c_str());
    return std::nullopt;
  }
  auto bytes = encoded(area, false, file);
  g_object_unref(area);
  if (!bytes) return std::nullopt;
  const double scaleX = coverWidth / storedWidth, scaleY = coverHeight / storedHeight;
  for (WordBox& box : boxes) {
    box = {box.x * scaleX - left, box.y * scaleY - top, box.width * scaleX, box.height * scaleY};
  }
  return JpegComment::write(*bytes, wordsComment(boxes));
}

// The stored picture covering width x height and cropped to it (both given), or scaled to one
// side keeping its shape (the other 0). Nothing, with a line on stderr, when libvips fails.
std::optional<std::string> fit(const std::string& file, const std::string& stored, int width, int height) {
  startVips();
  const bool png = isPng(file);
  if (!png) {
    if (auto boxes = wordBoxes(stored); !boxes.empty()) return fitWithWords(file, stored, width, height, std::move(boxes));
  }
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
  auto bytes = encoded(scaled, png, file);
  g_object_unref(scaled);
  return bytes;
}

// "movie-1001.jpg" drawn for exactly 230 x 252: "movie-1001@230x252.jpg". A picture whose words
// or subject must sit where a shape puts them is drawn for each size its links ask, and goes out
// as drawn.
std::string drawnFor(const std::string& file, int width, int height) {
  const std::size_t dot = file.rfind('.');
  const std::string size = "@" + std::to_string(width) + "x" + std::to_string(height);
  return dot == std::string::npos ? file + size : file.substr(0, dot) + size + file.substr(dot);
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

std::optional<std::string> PictureService::askedKey(const std::string& file, const Params& params) const {
  std::string error;
  const auto spec = PictureMaker::parse(file, params, error);
  if (!spec || file.find('/') != std::string::npos) return std::nullopt;
  if (drawnPictures_ && (params.count("color") || params.count("pattern"))) return std::nullopt;
  const int width = params.count("w") ? spec->width : 0;
  const int height = params.count("h") ? spec->height : 0;
  return file + "?" + std::to_string(width) + "x" + std::to_string(height);
}

std::optional<PictureService::Reply> PictureService::keptReply(const std::string& file, const Params& params) {
  const auto key = askedKey(file, params);
  if (!key) return std::nullopt;
  auto bytes = cached(*key);
  if (!bytes) return std::nullopt;
  return Reply{200, contentTypeOf(file), *bytes};
}

PictureService::Reply PictureService::reply(const std::string& file, const Params& params) {
  std::string error;
  auto spec = PictureMaker::parse(file, params, error);
  if (!spec || file.find('/') != std::string::npos) return refusal(400, error.empty() ? "图片不存在" : error);

  if (const auto asked = askedKey(file, params)) {
    const std::string& askedKey = *asked;
    int width = params.count("w") ? spec->width : 0;
    int height = params.count("h") ? spec->height : 0;
    if (auto bytes = cached(askedKey)) return {200, contentTypeOf(file), *bytes};
    if (width > 0 && height > 0) {
      if (auto drawn = data_.photo(drawnFor(file, width, height))) return {200, contentTypeOf(file), std::move(*drawn)};
    }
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
