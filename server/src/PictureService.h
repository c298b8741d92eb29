#pragma once

#include <condition_variable>
#include <cstddef>
#include <optional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "DataFolder.h"

namespace filmframe::server {

// "/pic/<name>.jpg|.png": the data folder's photos/<name> at the size its link asks for. With "w"
// and "h" the picture is scaled to cover w x h and cropped to it around its subject (libvips'
// attention crop for photographs, the centre for PNG drawings, whose transparent windows sit
// where their designer put them), never stretched; with one of them it keeps its shape; with
// neither it goes out as stored. A picture drawn for exactly the asked size, photos/<name>@<w>x<h>
// (a poster whose words sit where that shape has room), goes out as drawn instead.
//
// A JPEG whose comment records its drawn words ("filmframe-text x,y,w,h;…", see kit's Image) keeps
// that record through the scaling and the crop, each box moved and scaled with the picture; a box
// the crop cuts keeps its whole extent, reaching past the edge.
//
// Drawn pictures (a colour or pattern of PictureMaker) answer only where the data folder's
// config.json says "drawnPictures": true, as the tests' catalogue does: there a name photos/ lacks,
// or a link asking for a "color" or "pattern", is drawn. In the catalogue a person browses, such a
// link finds nothing (404), so a test pattern never reaches a screen.
//
// A picture is never served larger than stored: a bigger box is shrunk, keeping its shape, until
// it fits. At most kScalings pictures are scaled at once, and only while the pixels they hold stay
// within kScalingBytes; other requests wait their turn.
//
// Made pictures are kept in memory (least recently used first out, kCacheBytes in all), so a page
// of posters costs one scaling each. Thread-safe: the server's workers share one service.
class PictureService {
 public:
  static constexpr std::size_t kCacheBytes = std::size_t{48} << 20;
  static constexpr int kScalings = 2;
  static constexpr std::size_t kScalingBytes = std::size_t{64} << 20;

  struct Reply {
    int status = 200;
    std::string contentType;
    std::string body;  // the picture, or the JSON error envelope
  };

  // Reads whether it draws from the folder's config.json.
  explicit PictureService(const DataFolder& data, std::size_t cacheBytes = kCacheBytes);

  // `file` is the part of the URL path after "/pic/".
  Reply reply(const std::string& file, const std::map<std::string, std::string>& params);
  // The reply() of a link served before whose picture is still kept; nothing otherwise. It neither
  // reads, scales nor waits, so the server's event loop may answer it itself.
  std::optional<Reply> keptReply(const std::string& file, const std::map<std::string, std::string>& params);

  std::size_t cachedBytes() const;

  // `link` asking for width x height instead of the size it named: a picture shown by a view of
  // another shape than the one its record was written for. Other links come back as they are.
  static std::string sized(const std::string& link, int width, int height);

 private:
  // The cache's key of what a link asks for; nothing for a link that is drawn afresh or refused.
  std::optional<std::string> askedKey(const std::string& file, const std::map<std::string, std::string>& params) const;
  // fit() within the scaling budget.
  std::optional<std::string> scaled(const std::string& file, const std::string& stored, int width, int height);
  std::shared_ptr<const std::string> cached(const std::string& key);
  void keep(const std::string& key, std::shared_ptr<const std::string> bytes);

  const DataFolder& data_;
  const bool drawnPictures_;
  const std::size_t cacheLimit_;

  mutable std::mutex mutex_;
  // Most recently used at the front.
  std::list<std::pair<std::string, std::shared_ptr<const std::string>>> order_;
  std::unordered_map<std::string, decltype(order_)::iterator> index_;
  std::size_t cacheBytes_ = 0;

  std::mutex budgetMutex_;
  std::condition_variable budgetFreed_;
  int scalings_ = 0;
  std::size_t scalingBytes_ = 0;
};

}  // namespace filmframe::server
