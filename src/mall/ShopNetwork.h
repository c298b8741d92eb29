#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"
#include "mall/MovieTrailerModel.h"

namespace kit {
class HttpError;
}

// The mall's own small HTTP client beside the API gateway: it keeps its own page counters and
// the lists decoded so far, and reports each outcome to one of two blocks. It tests no network
// state, words no error and shows nothing: the screens do that. One per screen, kept as long as
// the screen lives; blocks run on the main queue.
class ShopNetwork : public std::enable_shared_from_this<ShopNetwork> {
 public:
  // All trailers since the first page (the object's own list: keep a copy).
  using TrailerSuccess = std::function<void(const std::vector<std::shared_ptr<MovieTrailerModel>>& trailers)>;
  // The transport error, or nullptr for a server error (a "code" other than 0).
  using TrailerFailure = std::function<void(const kit::HttpError* error)>;

  ShopNetwork() = default;

  // Trailer pages: the first page sets `movieTotalPage` to 1, a load-more adds 1 before sending;
  // the counter stays where it is whatever the outcome.
  void requestMovieTrailerDataWithUrlString(const std::string& path, const kit::Value& param, TrailerSuccess success,
                                            TrailerFailure failure);
  void loadMoreMovieTrailerDataWithUrlString(const std::string& path, const kit::Value& param,
                                             TrailerSuccess success, TrailerFailure failure);

  std::int64_t movieTotalPage() const { return movieTotalPage_; }
  void setMovieTotalPage(std::int64_t page) { movieTotalPage_ = page; }
  std::int64_t moviePageSize() const { return moviePageSize_; }
  void setMoviePageSize(std::int64_t size) { moviePageSize_ = size; }
  const std::vector<std::shared_ptr<MovieTrailerModel>>& movieDataArray() const { return movieDataArray_; }

  // A reply body as every mall reply is read: UTF-8, line breaks and "|" removed, parsed (null
  // when it does not parse), and whether its "code" (0 when absent) reads 0.
  static kit::Value readReply(const std::string& body);
  static bool isSuccess(const kit::Value& reply);

 private:
  using ReplyHandler = std::function<void(const kit::Value& reply)>;
  // GET of the base URL and `path` with `params` (the paging added) on a client of its own;
  // the reply or the failure on the main queue.
  void send(const std::string& path, const kit::Value& params, ReplyHandler onReply,
            std::function<void(const kit::HttpError&)> onFailure);
  void requestTrailerPage(bool firstPage, const std::string& path, const kit::Value& param, TrailerSuccess success,
                          TrailerFailure failure);

  std::int64_t movieTotalPage_ = 1;
  std::int64_t moviePageSize_ = 20;
  std::vector<std::shared_ptr<MovieTrailerModel>> movieDataArray_;
};
