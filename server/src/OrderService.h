#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace filmframe::server {

class StateStore;

// A member's mall belongings: delivery addresses, orders (goods and coupons) and the points
// ledger, in the server's state. The balance lives in the account; it changes only inside a
// transaction that also writes the ledger record, so the records always sum to the balance.
class OrderService {
 public:
  using Params = std::map<std::string, std::string>;

  // `seed`: the data folder's mall/members.json, {"<account id>": {"addresses": [...],
  // "orders": [...], "records": [...]}}; written into a state once.
  OrderService(StateStore& store, const nlohmann::json& seed);

  static bool handles(const std::string& path);
  nlohmann::json reply(const std::string& path, const Params& params);

  // What an exchange orders. Goods (`type` "1") go to a delivery address of the account, copied
  // into the order so that later edits of the address book leave it alone; coupons (`type` "0")
  // need none.
  struct OrderDraft {
    std::string accountId;
    std::string type = "1";  // "1" goods, "0" coupon
    std::string goodsUuid;
    std::string name;
    std::string brief;
    std::string smallpic;
    std::string price;
    int number = 1;
    int points = 0;  // the whole cost, taken off the balance
    std::string validityperiod;
    std::string exchange;  // the coupon's rules
    std::string effectivearea;  // the coupon's cities, "#" between them; empty: everywhere
    std::string sfgq = "0";
    std::string addressId;  // goods only
    std::string reason;     // the ledger text; "兑换" + name when empty
  };
  struct Placed {
    bool ok = false;
    std::string uuid;
    std::string orderno;
    std::string refusal;  // the text to show when !ok
  };
  // Places an order in one transaction: the points come off the balance (never below zero), the
  // ledger gets its record and the order is stored. `alsoInTransaction` runs inside the same
  // transaction after those writes (for instance the goods' stock); returning false rolls all of
  // it back. Takes the store's lock itself; safe to call while holding it.
  Placed placeOrder(const OrderDraft& draft,
                    const std::function<bool()>& alsoInTransaction = nullptr);

  // Books `change` points with its ledger record. Only inside a transaction of the caller: it
  // fails (false) when the account is missing or the balance would drop below zero.
  bool bookPoints(const std::string& accountId, long long change, const std::string& reason);

  // Ships a goods order waiting for delivery (control path): false for any other order.
  bool ship(const std::string& uuid);

  // {"addresses": [...], "orders": [...], "records": [...], "integral": balance} of an account,
  // as the app's replies give them (orders with their detail fields and numeric state).
  std::optional<nlohmann::json> belongings(const std::string& accountId) const;

 private:
  nlohmann::json orders(const Params& params) const;
  nlohmann::json orderDetail(const Params& params) const;
  nlohmann::json confirmReceipt(const Params& params);
  nlohmann::json addresses(const Params& params) const;
  nlohmann::json saveAddress(const Params& params);
  nlohmann::json deleteAddress(const Params& params);
  nlohmann::json setDefaultAddress(const Params& params);
  nlohmann::json ledger(const Params& params) const;
  // False when the request names a member ("uid", else "id") who does not own the row of `table`
  // whose `key` is `value`.
  bool ownedBy(const Params& params, const char* table, const char* key, const std::string& value) const;

  bool createTables();
  void seedOnce(const nlohmann::json& seed);

  StateStore& store_;
};

}  // namespace filmframe::server
