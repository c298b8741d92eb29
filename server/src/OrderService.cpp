/*
 * Keeps members' addresses, orders and points records in SQLite tables and answers the app's
 * requests about them. Construction makes the tables first and then writes the seed data once.
 * After that reply takes the store's lock and hands a request to one private handler, while
 * placeOrder, ship and belongings take the lock themselves. Writes that must hold together run in
 * one store transaction, whose callback returns false to undo them. Handlers answer with JSON: a
 * code, a comment to show and, for queries, the data under "allRecord".
 */
#include "OrderService.h"

#include <iostream>
#include <regex>

#include "ServiceReply.h"
#include "StateStore.h"
#include "StateText.h"

namespace filmframe::server {

namespace {

// createTables runs these in order at each construction, so every statement must do nothing when
// its table or index exists. The CHECKs refuse bad rows whatever code writes them: a coupon with
// state 1 fails because neither type = '1' nor state = 0 holds.
constexpr const char* kOrderSchema[] = {
    "CREATE TABLE IF NOT EXISTS addresses("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " account_id TEXT NOT NULL REFERENCES accounts(id),"
    " name TEXT NOT NULL CHECK(name <> ''),"
    " mobile TEXT NOT NULL,"
    " tel TEXT NOT NULL DEFAULT '',"
    " email TEXT NOT NULL DEFAULT '',"
    " province TEXT NOT NULL CHECK(province <> ''),"
    " city TEXT NOT NULL DEFAULT '',"
    " address TEXT NOT NULL CHECK(address <> ''),"
    " is_default INTEGER NOT NULL DEFAULT 0 CHECK(is_default IN (0, 1)))",
    // One default address per account at most; the service keeps it at exactly one.
    "CREATE UNIQUE INDEX IF NOT EXISTS one_default_address ON addresses(account_id) "
    "WHERE is_default = 1",
    // type "1" goods (state 0 waiting, 1 shipped, 2 received), "0" coupon (state 0 only). The
    // goods' texts (a coupon's cities, "#" between them, among them) and the receiver's fields
    // are a copy taken when the order was placed.
    "CREATE TABLE IF NOT EXISTS orders("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " uuid TEXT NOT NULL UNIQUE CHECK(uuid <> ''),"
    " orderno TEXT NOT NULL,"
    " account_id TEXT NOT NULL REFERENCES accounts(id),"
    " goods_uuid TEXT NOT NULL DEFAULT '',"
    " type TEXT NOT NULL CHECK(type IN ('0', '1')),"
    " state INTEGER NOT NULL DEFAULT 0 CHECK(state IN (0, 1, 2) AND (type = '1' OR state = 0)),"
    " number INTEGER NOT NULL DEFAULT 1 CHECK(number > 0),"
    " point INTEGER NOT NULL CHECK(point >= 0),"
    " name TEXT NOT NULL DEFAULT '',"
    " brief TEXT NOT NULL DEFAULT '',"
    " smallpic TEXT NOT NULL DEFAULT '',"
    " price TEXT NOT NULL DEFAULT '',"
    " validityperiod TEXT NOT NULL DEFAULT '',"
    " exchange TEXT NOT NULL DEFAULT '',"
    " effectivearea TEXT NOT NULL DEFAULT '',"
    " sfgq TEXT NOT NULL DEFAULT '0',"
    " createtime TEXT NOT NULL DEFAULT '',"
    " updatetime TEXT NOT NULL DEFAULT '',"
    " fahuofangshi TEXT NOT NULL DEFAULT '',"
    " yundanhao TEXT NOT NULL DEFAULT '',"
    " personname TEXT NOT NULL DEFAULT '',"
    " mobile TEXT NOT NULL DEFAULT '',"
    " address TEXT NOT NULL DEFAULT '')",
};

// Callers append their WHERE clause, hence the space at the end. addressRecord reads the columns
// by name, so a field added there must be selected here too.
constexpr const char* kAddressColumns =
    "SELECT id, name, mobile, tel, email, province, city, address, is_default FROM addresses ";
// orderRecord and detailRecord both read rows of this query, so it selects the columns of the two
// together.
constexpr const char* kOrderColumns =
    "SELECT id, uuid, orderno, type, state, number, point, name, brief, smallpic, price, "
    "validityperiod, exchange, effectivearea, sfgq, createtime, updatetime, fahuofangshi, yundanhao, "
    "personname, mobile, address FROM orders ";

// The limit is inclusive: a text of 100 passes and one of 101 is refused.
constexpr std::size_t kLongestText = 100;


// The address form's own tests, so that a client that skips them is still refused.
bool isPhoneNumber(const std::string& text) {
  // Accepts eleven digits, or a landline of 7 or 8 digits with an optional area code of 3 or 4 and
  // an optional extension of 1 to 4. "010-12345678-123" passes as area code, number and extension.
  // regex_match tests the whole text, so the first choice needs no anchors of its own.
  static const std::regex pattern(
      R"(((\d{11})|^((\d{7,8})|(\d{4}|\d{3})-(\d{7,8})|(\d{4}|\d{3})-(\d{7,8})-(\d{4}|\d{3}|\d{2}|\d{1})|(\d{7,8})-(\d{4}|\d{3}|\d{2}|\d{1}))$))");
  return !text.empty() && std::regex_match(text, pattern);
}

bool isEmail(const std::string& text) {
  static const std::regex pattern(R"([A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4})");
  return !text.empty() && std::regex_match(text, pattern);
}

// The order list words its states; the detail gives the number.
std::string stateWord(const StateStore::Row& order) {
  // Coupons come first because their state stays 0, which would otherwise read as goods waiting to
  // be shipped.
  if (columnText(order, "type") == "0") return "已兑换";
  const std::string state = columnText(order, "state");
  if (state == "1") return "已发货";
  if (state == "2") return "已收货";
  return "待发货";
}

// The default flag goes out under the key "type", as "1" or "0", the same key and value that
// seedOnce reads from the seed's addresses.
nlohmann::json addressRecord(const StateStore::Row& row) {
  return {{"id", columnText(row, "id")},           {"name", columnText(row, "name")},
          {"mobile", columnText(row, "mobile")},   {"tel", columnText(row, "tel")},
          {"email", columnText(row, "email")},     {"province", columnText(row, "province")},
          {"city", columnText(row, "city")},       {"address", columnText(row, "address")},
          {"type", columnText(row, "is_default") == "1" ? "1" : "0"}};
}

nlohmann::json orderRecord(const StateStore::Row& row) {
  nlohmann::json record;
  for (const char* key : {"id", "uuid", "orderno", "number", "type", "name", "brief", "smallpic",
                          "price", "point"}) {
    record[key] = columnText(row, key);
  }
  // The state is left out of the loop above because this record carries the word, not the number.
  record["state"] = stateWord(row);
  return record;
}

// Copies the columns as they are, so "state" stays "0", "1" or "2" here. belongings adds the word
// beside it.
nlohmann::json detailRecord(const StateStore::Row& row) {
  nlohmann::json record;
  for (const char* key :
       {"uuid", "type", "name", "brief", "point", "smallpic", "price", "validityperiod",
        "exchange", "effectivearea", "state", "updatetime", "createtime", "mobile", "personname", "address",
        "fahuofangshi", "yundanhao", "sfgq", "number", "orderno"}) {
    record[key] = columnText(row, key);
  }
  return record;
}

// Builds the one-line address that an order keeps. An empty city is skipped to avoid a double
// space: "A", "" and "Road 1" give "A Road 1", and with city "B" the result is "A B Road 1".
std::string receiverAddress(const StateStore::Row& row) {
  std::string text = columnText(row, "province");
  if (!columnText(row, "city").empty()) text += " " + columnText(row, "city");
  return text + " " + columnText(row, "address");
}

}  // namespace

// Seeding needs the tables, so it is left out when they could not be made. The failure is printed,
// not thrown, and the object is still constructed.
OrderService::OrderService(StateStore& store, const nlohmann::json& seed) : store_(store) {
  if (createTables()) seedOnce(seed);
}

bool OrderService::createTables() {
  for (const char* statement : kOrderSchema) {
    const auto outcome = store_.execute(statement);
    if (!outcome.ok) {
      std::cerr << "filmframe-server: mall tables: " << outcome.message << "\n";
      return false;
    }
  }
  // A state file from before orders kept a coupon's cities gets the column, filled from the
  // goods the orders name where they are still known.
  if (!store_.queryOne("SELECT 1 FROM pragma_table_info('orders') WHERE name = 'effectivearea'")) {
    // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so the new column has to be
    // added separately. NOT NULL needs the default here, because the rows already stored must get
    // a value.
    const auto added = store_.execute("ALTER TABLE orders ADD COLUMN effectivearea TEXT NOT NULL DEFAULT ''");
    if (!added.ok) {
      std::cerr << "filmframe-server: mall tables: " << added.message << "\n";
      return false;
    }
    // The mall_goods table is not made by this class, so it may be absent; the old orders then
    // keep the empty text.
    if (store_.queryOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'mall_goods'")) {
      // Only coupons are filled. COALESCE turns goods that are no longer listed into '', since the
      // column does not take NULL.
      store_.execute(
          "UPDATE orders SET effectivearea = COALESCE((SELECT effectivearea FROM mall_goods "
          "WHERE mall_goods.uuid = orders.goods_uuid), '') WHERE type = '0'");
    }
  }
  return true;
}

// Writes the seed under a marker in the meta table. The marker is set in the same transaction as
// the data, so a rollback removes both and the next start tries again. A seed that is not an
// object adds nothing but still sets the marker.
void OrderService::seedOnce(const nlohmann::json& seed) {
  auto lock = store_.lock();
  if (store_.queryOne("SELECT value FROM meta WHERE key = 'mall-seeded'")) return;
  const bool ok = store_.transaction([&] {
    if (seed.is_object()) {
      for (const auto& [accountId, member] : seed.items()) {
        // The accounts must be in the store before this runs. A member skipped here is not picked
        // up at a later start, because the marker is set all the same.
        if (!member.is_object() ||
            !store_.queryOne("SELECT id FROM accounts WHERE id = ?", {accountId})) {
          std::cerr << "filmframe-server: mall data for an unknown account " << accountId
                    << " is skipped\n";
          continue;
        }
        bool hasDefault = false;
        for (const auto& entry : member.value("addresses", nlohmann::json::array())) {
          // Only the first entry marked "1" becomes the default. A second one would break the
          // unique index one_default_address.
          const bool isDefault = !hasDefault && seedText(entry, "type") == "1";
          hasDefault = hasDefault || isDefault;
          store_.execute(
              "INSERT INTO addresses(account_id, name, mobile, tel, email, province, city, "
              "address, is_default) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {accountId, seedText(entry, "name"), seedText(entry, "mobile"),
               seedText(entry, "tel"), seedText(entry, "email"), seedText(entry, "province"),
               seedText(entry, "city"), seedText(entry, "address"), isDefault ? "1" : "0"});
        }
        // With no entry marked, the address with the lowest id becomes the default. For a member
        // without addresses MIN gives NULL, and the update matches no row.
        if (!hasDefault) {
          store_.execute(
              "UPDATE addresses SET is_default = 1 WHERE id = "
              "(SELECT MIN(id) FROM addresses WHERE account_id = ?)",
              {accountId});
        }
        for (const auto& entry : member.value("orders", nlohmann::json::array())) {
          // CAST gives 0 for text that is not a number, so an order with such a "number" fails
          // CHECK(number > 0). A refused order is reported below and the others still go in.
          const auto added = store_.execute(
              "INSERT INTO orders(uuid, orderno, account_id, goods_uuid, type, state, number, "
              "point, name, brief, smallpic, price, validityperiod, exchange, effectivearea, sfgq, "
              "createtime, updatetime, fahuofangshi, yundanhao, personname, mobile, address) "
              "VALUES(?, ?, ?, ?, ?, CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS INTEGER), "
              "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {seedText(entry, "uuid"), seedText(entry, "orderno"), accountId,
               seedText(entry, "goodsUuid"), seedText(entry, "type", "1"),
               seedText(entry, "state", "0"), seedText(entry, "number", "1"),
               seedText(entry, "point", "0"), seedText(entry, "name"), seedText(entry, "brief"),
               seedText(entry, "smallpic"), seedText(entry, "price"),
               seedText(entry, "validityperiod"), seedText(entry, "exchange"),
               seedText(entry, "effectivearea"), seedText(entry, "sfgq", "0"), seedText(entry, "createtime"),
               seedText(entry, "updatetime"), seedText(entry, "fahuofangshi"),
               seedText(entry, "yundanhao"), seedText(entry, "personname"),
               seedText(entry, "mobile"), seedText(entry, "address")});
          if (!added.ok) {
            std::cerr << "filmframe-server: mall order of " << accountId
                      << " is skipped: " << added.message << "\n";
          }
        }
        const auto records = member.value("records", nlohmann::json::array());
        // A member without records keeps the opening record. Deleting it before the inserts keeps
        // the opening points from being counted twice.
        if (!records.empty()) {
          // The member's own history replaces the single opening record the account seed wrote.
          store_.execute("DELETE FROM points_ledger WHERE account_id = ? AND reason = '开户积分'",
                         {accountId});
          for (const auto& entry : records) {
            store_.execute(
                "INSERT INTO points_ledger(account_id, change, reason, time) "
                "VALUES(?, CAST(? AS INTEGER), ?, ?)",
                {accountId, seedText(entry, "integral", "0"), seedText(entry, "content"),
                 seedText(entry, "createTime")});
          }
        }
        // Compares the ledger with the balance and only reports a difference. Records of 500 and
        // -120 sum to 380, so a balance of 500 prints a message and both stay as they are.
        // COALESCE makes an empty ledger count as 0.
        const auto sums = store_.queryOne(
            "SELECT (SELECT COALESCE(SUM(change), 0) FROM points_ledger WHERE account_id = ?) AS "
            "booked, (SELECT integral FROM accounts WHERE id = ?) AS balance",
            {accountId, accountId});
        if (sums && columnText(*sums, "booked") != columnText(*sums, "balance")) {
          std::cerr << "filmframe-server: the ledger of " << accountId << " sums to "
                    << columnText(*sums, "booked") << ", its balance is "
                    << columnText(*sums, "balance") << "\n";
        }
      }
    }
    // The marker's own insert decides the result: if it fails, the whole seed is rolled back.
    return store_.execute("INSERT INTO meta(key, value) VALUES('mall-seeded', '1')").ok;
  });
  if (!ok) std::cerr << "filmframe-server: the mall data could not be seeded\n";
}

// Must list the same paths as reply. A path missing here is not claimed, and one missing there
// gets the failure text at its end.
bool OrderService::handles(const std::string& path) {
  return path == "/set/getOrder" || path == "/set/orderDetail" || path == "/set/confirmReceipt" ||
         path == "/set/getCollectAddress" || path == "/set/saveOrUpdateCollectAddress" ||
         path == "/set/deleteAddress" || path == "/set/setGeneralAddress" ||
         path == "/set/getMyIntegral";
}

nlohmann::json OrderService::reply(const std::string& path, const Params& params) {
  // Held for the whole request, so a handler's checks and its later writes see the same state. The
  // handlers rely on this and take no lock themselves.
  auto lock = store_.lock();
  if (path == "/set/getOrder") return orders(params);
  if (path == "/set/orderDetail") return orderDetail(params);
  if (path == "/set/confirmReceipt") return confirmReceipt(params);
  if (path == "/set/getCollectAddress") return addresses(params);
  if (path == "/set/saveOrUpdateCollectAddress") return saveAddress(params);
  if (path == "/set/deleteAddress") return deleteAddress(params);
  if (path == "/set/setGeneralAddress") return setDefaultAddress(params);
  if (path == "/set/getMyIntegral") return ledger(params);
  return failure("接口不存在");
}

// Lists one account's orders, newest first. The request's type picks goods ("sp"), coupons ("kq")
// or both ("qb"), and other values are refused before the account is looked up. The filter joined
// to the SQL is one of the fixed texts below, not text from the request.
nlohmann::json OrderService::orders(const Params& params) const {
  const std::string id = param(params, "id");
  const std::string type = param(params, "type");
  std::string filter;
  if (type == "sp")
    filter = " AND type = '1'";
  else if (type == "kq")
    filter = " AND type = '0'";
  else if (type != "qb")
    return failure("订单类型错误");
  if (id.empty() || !store_.queryOne("SELECT id FROM accounts WHERE id = ?", {id})) {
    return failure("用户不存在");
  }
  nlohmann::json all = nlohmann::json::array();
  for (const auto& row :
       store_.query(std::string(kOrderColumns) + "WHERE account_id = ?" + filter + " ORDER BY id DESC",
                    {id})) {
    all.push_back(orderRecord(row));
  }
  return {{"code", "0"}, {"comment", "获取成功"}, {"allRecord", std::move(all)}};
}

nlohmann::json OrderService::orderDetail(const Params& params) const {
  // The order is found by uuid alone and its owner is tested next. Both failures give the same
  // text, so the reply does not tell which one it was.
  auto row = store_.queryOne(std::string(kOrderColumns) + "WHERE uuid = ?", {param(params, "uuid")});
  if (!row || !ownedBy(params, "orders", "uuid", param(params, "uuid"))) return failure("订单不存在");
  return {{"code", "0"}, {"comment", "获取成功"}, {"allRecord", detailRecord(*row)}};
}

// A repeated confirmation (a double tap, a retry after a lost reply) succeeds again and changes
// nothing.
nlohmann::json OrderService::confirmReceipt(const Params& params) {
  const std::string uuid = param(params, "uuid");
  if (!ownedBy(params, "orders", "uuid", uuid)) return failure("订单不存在");
  // The WHERE clause is the state test: only goods in state 1 move to 2. A count of 1 therefore
  // means that this call made the change.
  if (store_.execute("UPDATE orders SET state = 2 WHERE uuid = ? AND type = '1' AND state = 1",
                     {uuid}).changes == 1) {
    return success("确认收货成功");
  }
  // No row changed, so the state is read to tell why. State 2 means it was confirmed before; goods
  // still waiting and coupons both have state 0 and end in the last failure.
  auto row = store_.queryOne("SELECT type, state FROM orders WHERE uuid = ?", {uuid});
  if (!row) return failure("订单不存在");
  if (columnText(*row, "state") == "2") return success("确认收货成功");
  return failure("订单未发货");
}

// The app names the member on some of these requests and not on others; where it does, another
// member's record reads as missing, as it would on a server that keeps members apart.
bool OrderService::ownedBy(const Params& params, const char* table, const char* key, const std::string& value) const {
  // When a request carries both, "uid" wins over "id".
  std::string member = param(params, "uid");
  if (member.empty()) member = param(params, "id");
  if (member.empty()) return true;
  // Table and column names cannot be bound as parameters, so they are joined into the text. The
  // callers pass literals for them, and it must stay that way; the request's values are bound.
  return store_
      .queryOne(std::string("SELECT 1 FROM ") + table + " WHERE " + key + " = ? AND account_id = ?", {value, member})
      .has_value();
}

// An unknown or missing uid is not a failure here: it gives an empty list.
nlohmann::json OrderService::addresses(const Params& params) const {
  const std::string uid = param(params, "uid");
  nlohmann::json all = nlohmann::json::array();
  for (const auto& row :
       store_.query(std::string(kAddressColumns) + "WHERE account_id = ? ORDER BY id", {uid})) {
    all.push_back(addressRecord(row));
  }
  return {{"code", "0"}, {"comment", "获取成功"}, {"allRecord", std::move(all)}};
}

// Adds an address, or changes one when the request has an "addid". The checks run in the order
// below and the first that fails gives the text to show. The landline in tel has no format check,
// only the length limit.
nlohmann::json OrderService::saveAddress(const Params& params) {
  const std::string uid = param(params, "uid");
  if (uid.empty() || !store_.queryOne("SELECT id FROM accounts WHERE id = ?", {uid})) {
    return failure("用户不存在");
  }
  const std::string name = param(params, "name");
  const std::string mobile = param(params, "mobile");
  const std::string email = param(params, "email");
  const std::string province = param(params, "province");
  const std::string address = param(params, "address");
  const std::string tel = param(params, "tel");
  // The form sends its area text as both; a city equal to it would show the area twice.
  std::string city = param(params, "city");
  if (city == province) city.clear();
  if (name.empty()) return failure("收货人不能为空！");
  if (!isPhoneNumber(mobile)) return failure("手机号码号码格式错误！");
  if (!isEmail(email)) return failure("电子邮件格式错误！");
  if (province.empty()) return failure("省份不能为空！");
  if (address.empty()) return failure("详细地址不能为空！");
  // city is not const like the others, so its pointer is cast to give the list a single type.
  for (const std::string* text : {&name, &mobile, &tel, &email, &province,
                                  static_cast<const std::string*>(&city), &address}) {
    if (characterCount(*text) > kLongestText) return failure("地址信息过长");
  }

  const std::string addid = param(params, "addid");
  if (!addid.empty()) {
    // The account is part of the WHERE clause, so another member's address matches no row and
    // reads as missing. is_default is not touched: an edit leaves the default where it was.
    const auto updated = store_.execute(
        "UPDATE addresses SET name = ?, mobile = ?, tel = ?, email = ?, province = ?, city = ?, "
        "address = ? WHERE id = ? AND account_id = ?",
        {name, mobile, tel, email, province, city, address, addid, uid});
    if (!updated.ok || updated.changes != 1) return failure("地址不存在");
    return success("保存成功");
  }
  const bool added = store_.transaction([&] {
    // NOT EXISTS gives 1 when the account has no address yet and 0 otherwise, so the first address
    // becomes the default and later ones do not. That is why uid is bound twice.
    return store_
        .execute(
            "INSERT INTO addresses(account_id, name, mobile, tel, email, province, city, address, "
            "is_default) VALUES(?, ?, ?, ?, ?, ?, ?, ?, "
            "NOT EXISTS(SELECT 1 FROM addresses WHERE account_id = ?))",
            {uid, name, mobile, tel, email, province, city, address, uid})
        .ok;
  });
  return added ? success("保存成功") : failure("保存失败");
}

// The app sends no user id here (see ownedBy). Orders keep their own copy of the receiver.
nlohmann::json OrderService::deleteAddress(const Params& params) {
  const std::string addid = param(params, "addid");
  // The flag and the owner are read before the delete, because afterwards the row is gone. The
  // owner comes from the row since the request may not name one.
  auto row = store_.queryOne("SELECT account_id, is_default FROM addresses WHERE id = ?", {addid});
  if (addid.empty() || !row || !ownedBy(params, "addresses", "id", addid)) return failure("地址不存在");
  const std::string owner = columnText(*row, "account_id");
  const bool deleted = store_.transaction([&] {
    if (store_.execute("DELETE FROM addresses WHERE id = ?", {addid}).changes != 1) return false;
    if (columnText(*row, "is_default") != "1") return true;
    // The default passes on to the oldest address left, so there is always one.
    return store_
        .execute("UPDATE addresses SET is_default = 1 WHERE id = "
                 "(SELECT MIN(id) FROM addresses WHERE account_id = ?)",
                 {owner})
        .ok;
  });
  return deleted ? success("删除成功") : failure("删除失败");
}

// Needs both the address and its owner's uid, unlike deleteAddress, which also takes a request
// that names no member.
nlohmann::json OrderService::setDefaultAddress(const Params& params) {
  const std::string addid = param(params, "addid");
  const std::string uid = param(params, "uid");
  if (addid.empty() ||
      !store_.queryOne("SELECT id FROM addresses WHERE id = ? AND account_id = ?", {addid, uid})) {
    return failure("地址不存在");
  }
  const bool set = store_.transaction([&] {
    // The old default must be cleared first: the unique index allows one per account, so setting
    // the new one before that would fail. Choosing the current default again works too, since
    // SQLite counts a matched row as changed even when its value stays the same.
    return store_.execute("UPDATE addresses SET is_default = 0 WHERE account_id = ? AND id <> ?",
                          {uid, addid}).ok &&
           store_.execute("UPDATE addresses SET is_default = 1 WHERE id = ?", {addid}).changes == 1;
  });
  return set ? success("设置默认地址成功！") : failure("设置失败");
}

// Gives the points records newest first, along with the balance. The balance is read from the
// account and not summed from the records.
nlohmann::json OrderService::ledger(const Params& params) const {
  const std::string id = param(params, "id");
  auto account = store_.queryOne("SELECT integral FROM accounts WHERE id = ?", {id});
  if (id.empty() || !account) return failure("用户不存在");
  nlohmann::json all = nlohmann::json::array();
  for (const auto& row : store_.query(
           "SELECT change, reason, time FROM points_ledger WHERE account_id = ? ORDER BY id DESC",
           {id})) {
    all.push_back({{"integral", columnText(row, "change")},
                   {"content", columnText(row, "reason")},
                   {"createTime", columnText(row, "time")}});
  }
  return {{"code", "0"},
          {"comment", "获取成功"},
          {"allRecord", std::move(all)},
          {"integral", columnText(*account, "integral")}};
}

// Changes the balance and then writes the record. The two are separate statements, so when the
// second fails only the caller's rollback takes the first one back.
bool OrderService::bookPoints(const std::string& accountId, long long change,
                              const std::string& reason) {
  const std::string amount = std::to_string(change);
  // The test and the change are one statement. With a balance of 50, a change of -80 would give
  // -30, so no row matches and the result is false; with a balance of 80 it gives 0 and passes.
  const auto updated = store_.execute(
      "UPDATE accounts SET integral = integral + CAST(? AS INTEGER) "
      "WHERE id = ? AND integral + CAST(? AS INTEGER) >= 0",
      {amount, accountId, amount});
  if (!updated.ok || updated.changes != 1) return false;
  return store_
      .execute("INSERT INTO points_ledger(account_id, change, reason, time) "
               "VALUES(?, CAST(? AS INTEGER), ?, ?)",
               {accountId, amount, reason, nowText()})
      .ok;
}

// Runs the checks, the charge, the insert and the caller's extra step in that order, and the first
// that fails undoes the rest. Refusals with a known cause set their own text, the others get a
// general one at the end.
OrderService::Placed OrderService::placeOrder(const OrderDraft& draft,
                                              const std::function<bool()>& alsoInTransaction) {
  auto lock = store_.lock();
  Placed placed;
  const bool done = store_.transaction([&] {
    if (draft.accountId.empty() ||
        !store_.queryOne("SELECT id FROM accounts WHERE id = ?", {draft.accountId})) {
      placed.refusal = "用户不存在";
      return false;
    }
    // Negative points have to be refused here, because the charge below negates them and would add
    // to the balance.
    if ((draft.type != "0" && draft.type != "1") || draft.number < 1 || draft.points < 0) {
      placed.refusal = "订单有误";
      return false;
    }
    std::string person, mobile, address;
    if (draft.type == "1") {
      // The address must belong to the ordering account. Its fields are copied now and stored with
      // the order; for a coupon they stay empty.
      auto row = store_.queryOne(
          std::string(kAddressColumns) + "WHERE id = ? AND account_id = ?",
          {draft.addressId, draft.accountId});
      if (!row) {
        placed.refusal = "请选择收货地址";
        return false;
      }
      person = columnText(*row, "name");
      mobile = columnText(*row, "mobile");
      address = receiverAddress(*row);
    }
    // The points are taken as they are, not multiplied by the number: a draft with number 2 and
    // points 300 costs 300.
    if (!bookPoints(draft.accountId, -static_cast<long long>(draft.points),
                    draft.reason.empty() ? "兑换" + draft.name : draft.reason)) {
      placed.refusal = "积分不足";
      return false;
    }
    // The uuid is 16 random bytes as 32 hex digits. The order number is the local time in 14
    // digits and four random ones. Adding 10000 and dropping the first digit keeps leading zeros:
    // 42 becomes 10042 and then "0042".
    auto keys = store_.queryOne(
        "SELECT lower(hex(randomblob(16))) AS uuid, strftime('%Y%m%d%H%M%S', 'now', 'localtime') "
        "|| substr(CAST(abs(random()) % 10000 + 10000 AS TEXT), 2) AS orderno");
    if (!keys) return false;
    placed.uuid = columnText(*keys, "uuid");
    placed.orderno = columnText(*keys, "orderno");
    // A new order starts in state 0. The update time, the carrier and the waybill are not listed,
    // so they take their empty defaults until ship fills them in.
    const auto added = store_.execute(
        "INSERT INTO orders(uuid, orderno, account_id, goods_uuid, type, state, number, point, "
        "name, brief, smallpic, price, validityperiod, exchange, effectivearea, sfgq, createtime, "
        "personname, mobile, address) VALUES(?, ?, ?, ?, ?, 0, CAST(? AS INTEGER), "
        "CAST(? AS INTEGER), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {placed.uuid, placed.orderno, draft.accountId, draft.goodsUuid, draft.type,
         std::to_string(draft.number), std::to_string(draft.points), draft.name, draft.brief,
         draft.smallpic, draft.price, draft.validityperiod, draft.exchange, draft.effectivearea,
         draft.sfgq, nowText(), person, mobile, address});
    if (!added.ok) return false;
    // Runs last, so the caller's step can already see the charge and the stored order. Without
    // such a step the order is complete here.
    return !alsoInTransaction || alsoInTransaction();
  });
  placed.ok = done;
  if (!done) {
    // Covers failures that set no text, such as a failed insert or a caller's step that returned
    // false. The uuid and number are cleared because they name an order that was rolled back.
    if (placed.refusal.empty()) placed.refusal = "下单失败";
    placed.uuid.clear();
    placed.orderno.clear();
  }
  return placed;
}

bool OrderService::ship(const std::string& uuid) {
  auto lock = store_.lock();
  auto row = store_.queryOne("SELECT id FROM orders WHERE uuid = ?", {uuid});
  if (!row) return false;
  // The waybill is made from the order's id, so each order has its own: id 42 gives
  // "SF7100000042". The sum does not fit 32 bits, hence the LL.
  const std::string waybill = "SF" + std::to_string(7100000000LL + std::stoll(columnText(*row, "id")));
  // Only goods in state 0 match. A coupon, or an order shipped before, changes no row and gives
  // false, so a second call cannot replace the waybill or the time.
  return store_
             .execute(
                 "UPDATE orders SET state = 1, fahuofangshi = '顺丰速运', yundanhao = ?, "
                 "updatetime = ? WHERE uuid = ? AND type = '1' AND state = 0",
                 {waybill, nowText(), uuid})
             .changes == 1;
}

// Gathers everything under one lock, so the lists and the balance belong to the same moment. An
// unknown account gives nothing, not an empty record.
std::optional<nlohmann::json> OrderService::belongings(const std::string& accountId) const {
  auto lock = store_.lock();
  auto account = store_.queryOne("SELECT integral FROM accounts WHERE id = ?", {accountId});
  if (!account) return std::nullopt;
  nlohmann::json orders = nlohmann::json::array();
  for (const auto& row :
       store_.query(std::string(kOrderColumns) + "WHERE account_id = ? ORDER BY id DESC", {accountId})) {
    // Orders are queried here instead of through the orders handler, whose records lack the detail
    // fields and give the state as a word only.
    nlohmann::json order = detailRecord(row);
    order["stateText"] = stateWord(row);
    orders.push_back(std::move(order));
  }
  // The two handlers look for the account under different names, "uid" for addresses and "id" for
  // the ledger. Only their lists are kept from the replies.
  return nlohmann::json{{"addresses", addresses({{"uid", accountId}})["allRecord"]},
                        {"orders", std::move(orders)},
                        {"records", ledger({{"id", accountId}})["allRecord"]},
                        {"integral", columnText(*account, "integral")}};
}

}  // namespace filmframe::server
