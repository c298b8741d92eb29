#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace filmframe::server {

class DataFolder;
class OrderService;
class StateStore;

// The points mall: the catalogue of data/mall (goods with their stock, coupons, Featured goods,
// banners) kept in the state store, the mall pages, goods details, and the road of one exchange:
// clickExchange opens an exchange (and texts its code), sureOrder and payForOrder commit it. A
// commit is one transaction over stock, balance, order and ledger.
//
// The app's commits name the member, the goods and the count, not the exchange; so each
// clickExchange opens an exchange of its own and each commit takes the oldest open one of that
// goods and count; one left open over two seconds when the member opens the next was given up and
// is dropped. Exchanges started side by side each make their own order (or get their own
// refusal). A commit that finds none open while the member's latest exchange is that goods and
// count, and done, is the same commit asked again (a double tap, a retry after a lost reply): it
// gets the same success and changes nothing.
class MallService {
 public:
  using Params = std::map<std::string, std::string>;

  // Goods type texts: sent by post, or a coupon that is complete once committed.
  static constexpr const char* kTypeGoods = "1";
  static constexpr const char* kTypeCoupon = "0";

  using Now = std::function<std::chrono::system_clock::time_point()>;

  MallService(StateStore& store, OrderService& orders, const DataFolder& data, std::string fixedCode, Now now);

  static bool handles(const std::string& path);
  nlohmann::json reply(const std::string& path, const Params& params);

  struct Exchange {
    std::string key, uuid, count, code, state, addressId;
  };

 private:
  struct Goods {
    std::string uuid, type;
    long long point = 0, number = 0;
  };

  void loadCatalogue(const DataFolder& data);
  nlohmann::json mallPage(const Params& params);
  nlohmann::json goodsDetail(const Params& params);
  nlohmann::json clickExchange(const Params& params);
  nlohmann::json sureOrder(const Params& params);
  nlohmann::json payForOrder(const Params& params);

  std::optional<Goods> goods(const std::string& uuid) const;
  // The oldest open exchange of the member for that goods and count.
  std::optional<Exchange> openExchange(const std::string& accountId, const std::string& uuid,
                                       const std::string& count) const;
  // The member's latest exchange, open or done.
  std::optional<Exchange> latestExchange(const std::string& accountId) const;
  // The reason a commit of `count` pieces cannot happen now, or nullopt.
  std::optional<nlohmann::json> refusal(const std::string& accountId, const Goods& goods, long long count) const;
  // Stock and balance down, the order and the ledger record in, the exchange closed; all or
  // nothing. The refusal when the rechecks fail inside the transaction.
  std::optional<nlohmann::json> commit(const std::string& accountId, const Exchange& exchange, const Goods& goods,
                                       long long count, const std::optional<std::string>& addressId);
  std::string newCode() const;
  // The member's default address, else the first, as the address book lists it.
  std::optional<nlohmann::json> proposedAddress(const std::string& accountId) const;
  bool addressOf(const std::string& accountId, const std::string& addressId) const;

  StateStore& store_;
  OrderService& orders_;
  std::string fixedCode_;
  Now now_;
};

}  // namespace filmframe::server
