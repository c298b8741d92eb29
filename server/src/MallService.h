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
// Each clickExchange opens an exchange of its own and hands out its id ("exchangeid"); it
// supersedes the member's open exchange of the same goods whatever the timing (two phones, a
// retried open: the member means one exchange), and one of other goods left open over two seconds
// was given up and is dropped. A commit that
// names its exchange commits that one: a dropped or unknown exchange, or another goods or count,
// is refused ("请重新兑换"), and the same exchange asked again once done (a double tap, a retry
// after a lost reply) gets the same success and changes nothing. So when two phones of one member
// exchange at once, the success goes to the phone whose exchange made the order and the other
// is told to exchange again.
//
// Commits that name no exchange (earlier builds of the app) take the member's latest open one of
// that goods and count, once: one that finds none open while the member's latest exchange is that
// goods and count, and done, counts as the same commit asked again, so two such commits at once
// make one order and one charge.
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
  // The latest open exchange of the member for that goods and count.
  std::optional<Exchange> openExchange(const std::string& accountId, const std::string& uuid,
                                       const std::string& count) const;
  // The member's latest exchange, open or done.
  std::optional<Exchange> latestExchange(const std::string& accountId) const;
  // The exchange a commit names, open or done, when it is the member's and of that goods and count.
  std::optional<Exchange> namedExchange(const std::string& accountId, const std::string& key, const std::string& uuid,
                                        const std::string& count) const;
  // The exchange a commit is about: the one it names, else the oldest open one (see above).
  std::optional<Exchange> exchangeOf(const std::string& accountId, const Params& params, const std::string& uuid,
                                     const std::string& count) const;
  // The exchange a commit asked again after it was done finds (see above): the one it names, else
  // the member's latest.
  std::optional<Exchange> doneExchange(const std::string& accountId, const Params& params, const std::string& uuid,
                                       const std::string& count) const;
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
