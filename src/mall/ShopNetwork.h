#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <optional>

#include "kit/foundation/Value.h"
#include "mall/GoodsModel.h"
#include "mall/MallBannerModel.h"
#include "mall/MovieTrailerModel.h"

namespace kit {
struct HttpError;
}

// The mall's own small HTTP client beside the API gateway: it keeps its own page counters and
// the lists decoded so far, and reports each outcome to one of two blocks. It tests no network
// state, words no error and shows nothing: the screens do that. One per screen, kept as long as
// the screen lives; blocks run on the main queue.
class ShopNetwork : public std::enable_shared_from_this<ShopNetwork> {
 public:
  using GoodsList = std::vector<std::shared_ptr<GoodsModel>>;
  using BannerList = std::vector<std::shared_ptr<MallBannerModel>>;
  // What a mall page hands over: the goods since the first page, this page's banners and
  // Featured goods (after a first page none or at least three), and the points balance the
  // reply carried (nullopt when it carried none: a server error, a reply that did not parse).
  struct MallPage {
    GoodsList goods;
    BannerList banner;
    GoodsList special;
    std::optional<std::string> integral;
  };
  using MallSuccess = std::function<void(const MallPage& page)>;
  // The transport error, or nullptr for a load-more answered after a later first page (its goods
  // would repeat the new list's, so they are dropped).
  using MallFailure = std::function<void(const kit::HttpError* error)>;
  // The whole parsed reply (null when it did not parse).
  using DetailSuccess = std::function<void(const kit::Value& reply)>;
  using DetailFailure = std::function<void(const kit::HttpError& error)>;

  // Mall pages of "/found/toMall": the first page sets `totalPage` to 1, a load-more adds 1
  // before sending. A first page with a "code" other than 0 hands over empty lists and keeps the
  // object's; a load-more with one hands over the lists unchanged.
  void requestShopDataWithUrlString(const std::string& path, const kit::Value& params, MallSuccess success,
                                    MallFailure failure);
  void loadMoreShopDataWithUrlString(const std::string& path, const kit::Value& params, MallSuccess success,
                                     MallFailure failure);
  // One goods detail ("/found/goodDetail"), parameters as given. A "code" other than 0 calls
  // neither block.
  void requestGoodsDetailWithUrlString(const std::string& path, const kit::Value& params, DetailSuccess success,
                                       DetailFailure failure);

  std::int64_t totalPage() const { return totalPage_; }
  void setTotalPage(std::int64_t page) { totalPage_ = page; }
  std::int64_t pageSize() const { return pageSize_; }
  void setPageSize(std::int64_t size) { pageSize_ = size; }
  const GoodsList& goodsArray() const { return goodsArray_; }
  const GoodsList& specialGoodsArray() const { return specialGoodsArray_; }
  const BannerList& bannerArray() const { return bannerArray_; }

  // All trailers since the first page (the object's own list: keep a copy).
  using TrailerSuccess = std::function<void(const std::vector<std::shared_ptr<MovieTrailerModel>>& trailers)>;
  // The transport error, or nullptr for a server error (a "code" other than 0, a reply that does
  // not read) or a page answered after a later first page.
  using TrailerFailure = std::function<void(const kit::HttpError* error)>;

  ShopNetwork() = default;

  // Trailer pages: the first page sets `movieTotalPage` to 1, a load-more adds 1 before sending;
  // the counter stays where it is whatever the outcome. Only replies to what was asked since the
  // last first page are applied.
  void requestMovieTrailerDataWithUrlString(const std::string& path, const kit::Value& param, TrailerSuccess success,
                                            TrailerFailure failure);
  void loadMoreMovieTrailerDataWithUrlString(const std::string& path, const kit::Value& param,
                                             TrailerSuccess success, TrailerFailure failure);

  std::int64_t movieTotalPage() const { return movieTotalPage_; }
  void setMovieTotalPage(std::int64_t page) { movieTotalPage_ = page; }
  std::int64_t moviePageSize() const { return moviePageSize_; }
  void setMoviePageSize(std::int64_t size) { moviePageSize_ = size; }
  const std::vector<std::shared_ptr<MovieTrailerModel>>& movieDataArray() const { return movieDataArray_; }

  // A reply body as the gateway reads every reply (ReplyProcessor): null when it is not a JSON
  // object or array. Success is a dictionary whose "code" (0 when absent) reads 0.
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

  void requestMallPage(bool firstPage, const std::string& path, const kit::Value& params, MallSuccess success,
                       MallFailure failure);

  std::int64_t totalPage_ = 1;
  std::int64_t pageSize_ = 20;
  GoodsList goodsArray_;
  GoodsList specialGoodsArray_;
  BannerList bannerArray_;
  // Counts first pages sent; a mall reply applies only while no later first page went out.
  std::uint64_t firstPageGeneration_ = 0;
  // Counts trailer first pages sent, as the one above counts mall first pages.
  std::uint64_t movieFirstPageGeneration_ = 0;
  std::int64_t movieTotalPage_ = 1;
  std::int64_t moviePageSize_ = 20;
  std::vector<std::shared_ptr<MovieTrailerModel>> movieDataArray_;
};
