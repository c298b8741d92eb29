/*
 * Fetches the mall's goods, the movie trailers and single goods details. The two paged lists work
 * alike: a first-page or load-more call sets the page number, send() issues the GET, and the
 * handler updates the arrays kept in this object and passes on the whole list so far. A generation
 * number, raised by each first page, tells a handler whether its list has been replaced meanwhile.
 * The object has to be owned by a shared_ptr, since the page requests call shared_from_this().
 */
#include "mall/ShopNetwork.h"

#include "core/ReplyProcessor.h"
#include "core/WJNetworkManager.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/net/HttpClient.h"
#include "kit/net/HttpError.h"
#include "kit/net/HttpRequest.h"

kit::Value ShopNetwork::readReply(const std::string& body) { return ReplyProcessor::process(body); }

bool ShopNetwork::isSuccess(const kit::Value& reply) {
  // A body that did not read as a dictionary carries no outcome: it is no success.
  return reply.is_object() && kit::intForKey(reply, "code") == 0;
}

// Neither callback is tested before it is called, and calling an empty std::function throws. The
// callers therefore wrap their optional handlers in lambdas that do the test.
void ShopNetwork::send(const std::string& path, const kit::Value& params, ReplyHandler onReply,
                       std::function<void(const kit::HttpError&)> onFailure) {
  kit::HttpClient client(WJNetworkManager::apiServerUrl());
  // Raw leaves the body undecoded, because readReply() does the decoding itself.
  client.setResponseFormat(kit::ResponseFormat::Raw);
  // Handlers run on the main queue, so replies change the page arrays one at a time.
  client.setCompletionQueue(kit::DispatchQueue::main());
  client.get(
      path, params,
      [onReply](const std::shared_ptr<kit::HttpRequest>&, const kit::Value& response) {
        onReply(readReply(std::string(ReplyProcessor::body(response))));
      },
      [onFailure](const std::shared_ptr<kit::HttpRequest>&, const kit::HttpError& error) {
        kit::Log::line("失败 " + error.describe());
        onFailure(error);
      });
}

void ShopNetwork::requestTrailerPage(bool firstPage, const std::string& path, const kit::Value& param,
                                     TrailerSuccess success, TrailerFailure failure) {
  // The number moves when the request goes out, not when its reply lands: a first page asks for 1,
  // and two load-more calls right after it ask for 2 and 3.
  movieTotalPage_ = firstPage ? 1 : movieTotalPage_ + 1;
  // Only a first page raises this. A load-more sent in generation 4 is dropped if a new first page
  // has made it 5 before the reply lands.
  if (firstPage) ++movieFirstPageGeneration_;
  const std::uint64_t generation = movieFirstPageGeneration_;
  // Works on a copy, with an empty object in place of anything else, so the two paging keys can be
  // set; they override the caller's own.
  kit::Value params = param.is_object() ? param : kit::Value::object();
  params["pagesize"] = std::to_string(moviePageSize_);
  params["page"] = std::to_string(movieTotalPage_);
  // Captured by the handler, this keeps the object and its arrays alive until the reply has been
  // dealt with.
  auto self = shared_from_this();
  send(
      path, params,
      [self, firstPage, generation, success, failure](const kit::Value& reply) {
        // A later first page went out: this reply belongs to a list that is being replaced, and
        // added to the new one it would list its trailers twice.
        if (generation != self->movieFirstPageGeneration_ || !isSuccess(reply)) {
          // A null error means that the request itself did not fail but its reply cannot be used,
          // so failure handlers have to accept null.
          if (failure) failure(nullptr);
          return;
        }
        // An empty "allRecord" ends the list; a reply without one says nothing of the list, and
        // taken as empty it would end the list early.
        const kit::Value* records = kit::findValue(reply, "allRecord");
        if (!records || !records->is_array()) {
          if (failure) failure(nullptr);
          return;
        }
        auto page = JsonRecord::makeArray<MovieTrailerModel>(*records);
        // Cleared only once a usable page is in hand, so a failed refresh leaves the old trailers
        // in place.
        if (firstPage) self->movieDataArray_.clear();
        self->movieDataArray_.insert(self->movieDataArray_.end(), page.begin(), page.end());
        if (success) success(self->movieDataArray_);
      },
      [failure](const kit::HttpError& error) {
        if (failure) failure(&error);
      });
}

void ShopNetwork::requestMovieTrailerDataWithUrlString(const std::string& path, const kit::Value& param,
                                                       TrailerSuccess success, TrailerFailure failure) {
  requestTrailerPage(true, path, param, std::move(success), std::move(failure));
}

void ShopNetwork::loadMoreMovieTrailerDataWithUrlString(const std::string& path, const kit::Value& param,
                                                        TrailerSuccess success, TrailerFailure failure) {
  requestTrailerPage(false, path, param, std::move(success), std::move(failure));
}

// Pages and generations work as for the trailers, with counters of their own, so reloading one
// list does not void the other's replies.
void ShopNetwork::requestMallPage(bool firstPage, const std::string& path, const kit::Value& params,
                                  MallSuccess success, MallFailure failure) {
  totalPage_ = firstPage ? 1 : totalPage_ + 1;
  if (firstPage) ++firstPageGeneration_;
  const std::uint64_t generation = firstPageGeneration_;
  kit::Value query = params.is_object() ? params : kit::Value::object();
  query["pagesize"] = std::to_string(pageSize_);
  query["page"] = std::to_string(totalPage_);
  auto self = shared_from_this();
  send(
      path, query,
      [self, firstPage, generation, success, failure](const kit::Value& reply) {
        if (generation != self->firstPageGeneration_) {
          // A later first page went out: this reply belongs to a list that is being replaced.
          if (failure) failure(nullptr);
          return;
        }
        // Unlike the trailers, a refused reply goes to the success handler. A first page then
        // reports a default-built MallPage, a later one the lists gathered so far without
        // "integral"; the stored arrays stay as they were.
        if (!isSuccess(reply)) {
          MallPage page;
          if (!firstPage) page = {self->goodsArray_, self->bannerArray_, self->specialGoodsArray_, std::nullopt};
          if (success) success(page);
          return;
        }
        auto goods = JsonRecord::makeArray<GoodsModel>(kit::arrayForKey(reply, "goods"));
        auto banners = JsonRecord::makeArray<MallBannerModel>(kit::arrayForKey(reply, "mallBanner"));
        auto special = JsonRecord::makeArray<GoodsModel>(kit::arrayForKey(reply, "specialGoods"));
        if (firstPage) {
          self->goodsArray_ = std::move(goods);
          // Featured goods exist only as a block of at least three.
          if (special.size() <= 2) special.clear();
        } else {
          self->goodsArray_.insert(self->goodsArray_.end(), goods.begin(), goods.end());
        }
        // Goods add up over the pages, while banners and featured goods are replaced by those of
        // the latest accepted reply.
        self->bannerArray_ = std::move(banners);
        self->specialGoodsArray_ = std::move(special);
        if (success) {
          success({self->goodsArray_, self->bannerArray_, self->specialGoodsArray_,
                   kit::optionalStringForKey(reply, "integral")});
        }
      },
      [failure](const kit::HttpError& error) {
        if (failure) failure(&error);
      });
}

void ShopNetwork::requestShopDataWithUrlString(const std::string& path, const kit::Value& params,
                                               MallSuccess success, MallFailure failure) {
  requestMallPage(true, path, params, std::move(success), std::move(failure));
}

void ShopNetwork::loadMoreShopDataWithUrlString(const std::string& path, const kit::Value& params,
                                                MallSuccess success, MallFailure failure) {
  requestMallPage(false, path, params, std::move(success), std::move(failure));
}

// A single request without paging: it touches no member, so its handlers capture no self. Success
// receives the whole reply, not a model, and failure gets the error by reference, never null as
// with the lists.
void ShopNetwork::requestGoodsDetailWithUrlString(const std::string& path, const kit::Value& params,
                                                  DetailSuccess success, DetailFailure failure) {
  kit::Log::line("访问地址," + WJNetworkManager::apiServerUrl() + path);
  kit::Log::line("传递的参数：" + kit::describe(params));
  send(
      path, params.is_object() ? params : kit::Value::object(),
      [success](const kit::Value& reply) {
        if (isSuccess(reply) && success) success(reply);
      },
      [failure](const kit::HttpError& error) {
        if (failure) failure(error);
      });
}
