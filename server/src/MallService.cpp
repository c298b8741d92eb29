#include "MallService.h"

#include <atomic>
#include <iostream>
#include <random>

#include "DataFolder.h"
#include "JsonText.h"
#include "OrderService.h"
#include "PictureService.h"
#include "ServiceReply.h"
#include "StateStore.h"
#include "StateText.h"

namespace filmframe::server {

namespace {

// Picture sizes (pixels, twice the points) of the app's views that show a goods' small picture in
// another shape than the grid's wide cells, which the catalogue's links are written for.
constexpr int kNarrowCellWidth = 160;
constexpr int kNarrowCellHeight = 200;
constexpr int kOrderPictureSide = 120;

constexpr const char* kMallSchema[] = {
    "CREATE TABLE IF NOT EXISTS mall_goods("
    "  uuid TEXT PRIMARY KEY, sort INTEGER NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,"
    "  point INTEGER NOT NULL CHECK(point >= 0), number INTEGER NOT NULL CHECK(number >= 0),"
    "  price TEXT NOT NULL, brief TEXT NOT NULL, effectivearea TEXT NOT NULL,"
    "  validityperiod TEXT NOT NULL, exchange TEXT NOT NULL, smallpic TEXT NOT NULL,"
    "  featured INTEGER NOT NULL, pics TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS mall_banners(n INTEGER PRIMARY KEY, uuid TEXT NOT NULL,"
    "  showtype TEXT NOT NULL, showpic TEXT NOT NULL, url TEXT NOT NULL)",
    // The exchanges of each member in the order they were opened. `key` names the exchange in the
    // orders it makes, so one exchange commits once.
    "CREATE TABLE IF NOT EXISTS mall_exchange_list(seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  account_id TEXT NOT NULL REFERENCES accounts(id),"
    "  exchange_key TEXT NOT NULL UNIQUE, uuid TEXT NOT NULL, count TEXT NOT NULL, code TEXT NOT NULL,"
    "  state TEXT NOT NULL CHECK(state IN ('open', 'done')), address_id TEXT NOT NULL DEFAULT '',"
    "  opened_at INTEGER NOT NULL DEFAULT 0)",  // milliseconds since the epoch
    // The order each exchange made: a second commit of the same exchange breaks the key and
    // rolls back whole.
    "CREATE TABLE IF NOT EXISTS mall_exchange_orders(exchange_key TEXT PRIMARY KEY, order_uuid TEXT NOT NULL)",
};

// Exchanges opened side by side (a client sending several at once) are each kept for a commit of
// their own. One left open longer than this when the member opens the next was given up (the
// app waits two seconds after each exchange before it even shows the code): a later commit must
// not find it, or the retry of a lost reply would commit it as a second order.
constexpr long long kSideBySideMs = 2000;

// The largest count anyone may ask for; far above any stock, far below an overflow.
constexpr long long kMaxCount = 1000000;

// A count as the mall takes it: plain decimal digits, 1 to kMaxCount.
std::optional<long long> parseCount(const std::string& value) {
  if (value.empty() || value.size() > 7) return std::nullopt;
  long long n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > kMaxCount) return std::nullopt;
  return n;
}

std::optional<long long> parsePositive(const std::string& value, long long fallback, long long high) {
  if (value.empty()) return fallback;
  auto n = parseCount(value);
  if (!n || *n > high) return std::nullopt;
  return n;
}

nlohmann::json goodsItem(const StateStore::Row& row) {
  return {{"uuid", columnText(row, "uuid")},   {"name", columnText(row, "name")},
          {"brief", columnText(row, "brief")}, {"point", columnText(row, "point")},
          {"price", columnText(row, "price")}, {"smallpic", columnText(row, "smallpic")}};
}

}  // namespace

MallService::MallService(StateStore& store, OrderService& orders, const DataFolder& data, std::string fixedCode,
                         Now now)
    : store_(store), orders_(orders), fixedCode_(std::move(fixedCode)), now_(std::move(now)) {
  auto lock = store_.lock();
  for (const char* sql : kMallSchema) store_.execute(sql);
  // Earlier builds kept one exchange per member in mall_exchanges.
  if (store_.queryOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'mall_exchanges'")) {
    store_.transaction([&] {
      return store_
                 .execute("INSERT OR IGNORE INTO mall_exchange_list(account_id, exchange_key, uuid, count, code, state,"
                          " address_id) SELECT account_id, exchange_key, uuid, count, code, state, address_id"
                          " FROM mall_exchanges")
                 .ok &&
             store_.execute("DROP TABLE mall_exchanges").ok;
    });
  }
  loadCatalogue(data);
}

// The catalogue's texts follow the data folder; the stock of goods already known stays what
// exchanges left of it.
void MallService::loadCatalogue(const DataFolder& data) {
  const auto goods = data.loadJson("mall/goods.json");
  const auto banners = data.loadJson("mall/banners.json");
  store_.transaction([&] {
    int sort = 0;
    if (goods && goods->is_array()) {
      for (const auto& entry : *goods) {
        if (!entry.is_object() || seedText(entry, "uuid").empty()) continue;
        const std::string number = seedText(entry, "number");
        store_.execute(
            "INSERT INTO mall_goods(uuid, sort, name, type, point, number, price, brief, effectivearea,"
            " validityperiod, exchange, smallpic, featured, pics)"
            " VALUES(?, ?, ?, ?, CAST(? AS INTEGER), CAST(? AS INTEGER), ?, ?, ?, ?, ?, ?, ?, ?)"
            " ON CONFLICT(uuid) DO UPDATE SET sort = excluded.sort, name = excluded.name, type = excluded.type,"
            " point = excluded.point, price = excluded.price, brief = excluded.brief,"
            " effectivearea = excluded.effectivearea, validityperiod = excluded.validityperiod,"
            " exchange = excluded.exchange, smallpic = excluded.smallpic, featured = excluded.featured,"
            " pics = excluded.pics",
            {seedText(entry, "uuid"), std::to_string(sort++), seedText(entry, "name"), seedText(entry, "type"),
             seedText(entry, "point"), number.empty() ? "0" : number, seedText(entry, "price"), seedText(entry, "brief"),
             seedText(entry, "effectivearea"), seedText(entry, "validityperiod"), seedText(entry, "exchange"),
             seedText(entry, "smallpic"), entry.value("featured", false) ? "1" : "0",
             entry.contains("pics") && entry["pics"].is_array() ? entry["pics"].dump() : "[]"});
      }
    }
    store_.execute("DELETE FROM mall_banners");
    if (banners && banners->is_array()) {
      int n = 0;
      for (const auto& entry : *banners) {
        if (!entry.is_object()) continue;
        store_.execute("INSERT INTO mall_banners(n, uuid, showtype, showpic, url) VALUES(?, ?, ?, ?, ?)",
                       {std::to_string(n++), seedText(entry, "uuid"), seedText(entry, "showtype"), seedText(entry, "showpic"),
                        seedText(entry, "url")});
      }
    }
    return true;
  });
}

bool MallService::handles(const std::string& path) {
  return path == "/found/toMall" || path == "/found/goodDetail" || path == "/found/clickExchange" ||
         path == "/found/sureOrder" || path == "/found/payForOrder";
}

nlohmann::json MallService::reply(const std::string& path, const Params& params) {
  auto lock = store_.lock();
  if (path == "/found/toMall") return mallPage(params);
  if (path == "/found/goodDetail") return goodsDetail(params);
  if (path == "/found/clickExchange") return clickExchange(params);
  if (path == "/found/sureOrder") return sureOrder(params);
  if (path == "/found/payForOrder") return payForOrder(params);
  return failure("接口不存在");
}

// Every page carries the banners, the Featured goods and the member's balance. The grid shows the
// Featured goods as a block of their own above the pages, so the pages leave them out.
nlohmann::json MallService::mallPage(const Params& params) {
  const auto page = parsePositive(param(params, "page"), 1, kMaxCount);
  const auto size = parsePositive(param(params, "pagesize"), 20, 100);
  if (!page || !size) return failure("参数错误");
  nlohmann::json goods = nlohmann::json::array();
  for (const auto& row : store_.query("SELECT * FROM mall_goods WHERE featured = 0 ORDER BY sort LIMIT ? OFFSET ?",
                                      {std::to_string(*size), std::to_string((*page - 1) * *size)})) {
    goods.push_back(goodsItem(row));
  }
  nlohmann::json special = nlohmann::json::array();
  for (const auto& row : store_.query("SELECT * FROM mall_goods WHERE featured = 1 ORDER BY sort")) {
    special.push_back(goodsItem(row));
    // The grid shows the second and third Featured goods in its narrow cells (80 x 100 points).
    if (special.size() == 2 || special.size() == 3) {
      auto& pic = special.back()["smallpic"];
      pic = PictureService::sized(pic.get<std::string>(), kNarrowCellWidth, kNarrowCellHeight);
    }
  }
  nlohmann::json banners = nlohmann::json::array();
  for (const auto& row : store_.query("SELECT * FROM mall_banners ORDER BY n")) {
    banners.push_back({{"uuid", columnText(row, "uuid")},
                       {"showtype", columnText(row, "showtype")},
                       {"showpic", columnText(row, "showpic")},
                       {"url", columnText(row, "url")}});
  }
  std::string integral;
  const std::string id = param(params, "id");
  if (!id.empty()) {
    if (auto row = store_.queryOne("SELECT integral FROM accounts WHERE id = ?", {id})) {
      integral = columnText(*row, "integral");
    }
  }
  return {{"code", "0"},          {"comment", "获取成功"},    {"goods", std::move(goods)},
          {"mallBanner", banners}, {"specialGoods", special}, {"integral", integral}};
}

nlohmann::json MallService::goodsDetail(const Params& params) {
  const std::string uuid = param(params, "uuid");
  auto row = store_.queryOne("SELECT * FROM mall_goods WHERE uuid = ?", {uuid});
  if (uuid.empty() || !row) return failure("商品不存在");
  nlohmann::json pictures = nlohmann::json::array();
  // The state file is ours, but a damaged one must cost the goods their pictures, not the worker.
  const auto pics = parseJsonText(columnText(*row, "pics"));
  if (pics && pics->is_array()) {
    int n = 0;
    for (const auto& pic : *pics) {
      if (pic.is_string()) pictures.push_back({{"uuid", uuid + "-" + std::to_string(++n)}, {"pic", pic}});
    }
  } else {
    std::cerr << "filmframe-server: the pictures of goods " << uuid
              << " in the state file are no list (damaged, or nested too deep); shown without them\n";
  }
  nlohmann::json detail;
  for (const char* key : {"uuid", "name", "price", "number", "point", "brief", "effectivearea", "validityperiod",
                          "type", "exchange"}) {
    detail[key] = columnText(*row, key);
  }
  return {{"code", "0"}, {"comment", "获取成功"}, {"detail", std::move(detail)}, {"goodPics", std::move(pictures)}};
}

std::optional<MallService::Goods> MallService::goods(const std::string& uuid) const {
  auto row = store_.queryOne("SELECT uuid, type, point, number FROM mall_goods WHERE uuid = ?", {uuid});
  if (!row) return std::nullopt;
  return Goods{columnText(*row, "uuid"), columnText(*row, "type"), std::stoll("0" + columnText(*row, "point")),
               std::stoll("0" + columnText(*row, "number"))};
}

namespace {

MallService::Exchange exchangeFrom(const StateStore::Row& row) {
  return {columnText(row, "exchange_key"), columnText(row, "uuid"),  columnText(row, "count"),
          columnText(row, "code"),         columnText(row, "state"), columnText(row, "address_id")};
}

}  // namespace

std::optional<MallService::Exchange> MallService::openExchange(const std::string& accountId, const std::string& uuid,
                                                               const std::string& count) const {
  auto row = store_.queryOne(
      "SELECT * FROM mall_exchange_list WHERE account_id = ? AND uuid = ? AND count = ? AND state = 'open'"
      " ORDER BY seq DESC LIMIT 1",
      {accountId, uuid, count});
  if (!row) return std::nullopt;
  return exchangeFrom(*row);
}

std::optional<MallService::Exchange> MallService::latestExchange(const std::string& accountId) const {
  auto row = store_.queryOne("SELECT * FROM mall_exchange_list WHERE account_id = ? ORDER BY seq DESC LIMIT 1",
                             {accountId});
  if (!row) return std::nullopt;
  return exchangeFrom(*row);
}

std::optional<MallService::Exchange> MallService::namedExchange(const std::string& accountId, const std::string& key,
                                                                const std::string& uuid,
                                                                const std::string& count) const {
  auto row = store_.queryOne("SELECT * FROM mall_exchange_list WHERE account_id = ? AND exchange_key = ?",
                             {accountId, key});
  if (!row) return std::nullopt;
  auto exchange = exchangeFrom(*row);
  if (exchange.uuid != uuid || exchange.count != count) return std::nullopt;
  return exchange;
}

std::optional<MallService::Exchange> MallService::exchangeOf(const std::string& accountId, const Params& params,
                                                             const std::string& uuid, const std::string& count) const {
  const std::string named = param(params, "exchangeid");
  if (named.empty()) return openExchange(accountId, uuid, count);
  auto exchange = namedExchange(accountId, named, uuid, count);
  if (!exchange || exchange->state != "open") return std::nullopt;
  return exchange;
}

std::optional<MallService::Exchange> MallService::doneExchange(const std::string& accountId, const Params& params,
                                                               const std::string& uuid,
                                                               const std::string& count) const {
  const std::string named = param(params, "exchangeid");
  auto exchange = named.empty() ? latestExchange(accountId) : namedExchange(accountId, named, uuid, count);
  if (!exchange || exchange->state != "done" || exchange->uuid != uuid || exchange->count != count) return std::nullopt;
  return exchange;
}

std::optional<nlohmann::json> MallService::refusal(const std::string& accountId, const Goods& goods,
                                                   long long count) const {
  if (count > goods.number) return failure("库存不足");
  long long cost = 0;
  if (__builtin_mul_overflow(goods.point, count, &cost)) return failure("积分不足");
  auto account = store_.queryOne("SELECT integral FROM accounts WHERE id = ?", {accountId});
  if (!account) return failure("请先登录");
  if (std::stoll("0" + columnText(*account, "integral")) < cost) return failure("积分不足");
  return std::nullopt;
}

std::string MallService::newCode() const {
  if (!fixedCode_.empty()) return fixedCode_;
  static thread_local std::mt19937 random{std::random_device{}()};
  return std::to_string(std::uniform_int_distribution<int>(100000, 999999)(random));
}

// Checks what a commit will check and deducts nothing: the member may still stop at the code.
nlohmann::json MallService::clickExchange(const Params& params) {
  const std::string id = param(params, "id");
  auto account = store_.queryOne("SELECT mobile FROM accounts WHERE id = ?", {id});
  if (id.empty() || !account) return failure("请先登录");
  auto item = goods(param(params, "uuid"));
  if (!item) return failure("商品不存在");
  const auto count = parseCount(param(params, "count"));
  if (!count) return failure("兑换数量有误");
  if (auto refused = refusal(id, *item, *count)) return *refused;
  const std::string code = newCode();
  static std::atomic<unsigned long long> serial{0};
  // The key goes back to the phone as the exchange's id: a random part makes it unique, not the
  // texted code, which has no place in a request's address.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const std::string key = id + "-" + nowText() + "-" + std::to_string(++serial) + "-" + std::to_string(random());
  const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           (now_ ? now_() : std::chrono::system_clock::now()).time_since_epoch())
                           .count();
  store_.transaction([&] {
    // Given-up exchanges go, and so does any open one of the same goods, however recent: the
    // member opening it again (a second phone, a retried open) means to exchange once, and a
    // commit that names no exchange must find only this one. Done ones stay: a commit asked
    // again names its own, however many exchanges came after it.
    store_.execute("DELETE FROM mall_exchange_list WHERE account_id = ? AND state = 'open' AND (opened_at <= ? OR uuid = ?)",
                   {id, std::to_string(now - kSideBySideMs), item->uuid});
    return store_
        .execute(
            "INSERT INTO mall_exchange_list(account_id, exchange_key, uuid, count, code, state, address_id, opened_at)"
            " VALUES(?, ?, ?, ?, ?, 'open', '', CAST(? AS INTEGER))",
            {id, key, item->uuid, std::to_string(*count), code, std::to_string(now)})
        .ok;
  });
  // What the phone would receive.
  std::cout << "SMS " << columnText(*account, "mobile") << " " << code << std::endl;
  return {{"code", "0"}, {"comment", "兑换成功"}, {"yzm", code}, {"exchangeid", key}};
}

nlohmann::json MallService::sureOrder(const Params& params) {
  const std::string id = param(params, "id");
  if (id.empty() || !store_.queryOne("SELECT id FROM accounts WHERE id = ?", {id})) return failure("请先登录");
  const std::string uuid = param(params, "uuid");
  const auto count = parseCount(param(params, "count"));
  auto item = goods(uuid);
  if (!count || !item) return failure("请重新兑换");
  const std::string countText = std::to_string(*count);
  auto exchange = exchangeOf(id, params, uuid, countText);
  if (item->type != kTypeCoupon) {
    if (!exchange) return failure("请重新兑换");
    if (auto refused = refusal(id, *item, *count)) return *refused;
    nlohmann::json reply = {{"code", "0"}, {"comment", "请确认收货地址"}, {"result", "0"}};
    if (auto address = proposedAddress(id)) reply["address"] = *address;
    return reply;
  }
  if (exchange) {
    if (auto refused = commit(id, *exchange, *item, *count, std::nullopt)) return *refused;
    return {{"code", "0"}, {"comment", "兑换成功"}, {"result", "1"}};
  }
  if (!doneExchange(id, params, uuid, countText)) return failure("请重新兑换");
  return {{"code", "0"}, {"comment", "兑换成功"}, {"result", "1"}};
}

nlohmann::json MallService::payForOrder(const Params& params) {
  const std::string id = param(params, "id");
  if (id.empty() || !store_.queryOne("SELECT id FROM accounts WHERE id = ?", {id})) return failure("请先登录");
  const std::string uuid = param(params, "uuid");
  const std::string addressId = param(params, "addressid");
  const auto count = parseCount(param(params, "count"));
  auto item = goods(uuid);
  if (!count || !item || item->type == kTypeCoupon) return failure("请重新兑换");
  const std::string countText = std::to_string(*count);
  auto exchange = exchangeOf(id, params, uuid, countText);
  if (!exchange) {
    // The same order again: the reply that was lost, nothing new.
    auto done = doneExchange(id, params, uuid, countText);
    if (done && done->addressId == addressId) return {{"code", "0"}, {"comment", "兑换成功"}};
    return failure("请重新兑换");
  }
  if (addressId.empty() || !addressOf(id, addressId)) return failure("收货地址不存在");
  if (auto refused = commit(id, *exchange, *item, *count, addressId)) return *refused;
  return {{"code", "0"}, {"comment", "兑换成功"}};
}

std::optional<nlohmann::json> MallService::proposedAddress(const std::string& accountId) const {
  auto row = store_.queryOne(
      "SELECT id, name, mobile, tel, email, province, city, address, is_default FROM addresses"
      " WHERE account_id = ? ORDER BY is_default DESC, id LIMIT 1",
      {accountId});
  if (!row) return std::nullopt;
  return nlohmann::json{{"id", columnText(*row, "id")},         {"name", columnText(*row, "name")},
                        {"mobile", columnText(*row, "mobile")}, {"tel", columnText(*row, "tel")},
                        {"email", columnText(*row, "email")},   {"province", columnText(*row, "province")},
                        {"city", columnText(*row, "city")},     {"address", columnText(*row, "address")},
                        {"type", columnText(*row, "is_default") == "1" ? "1" : "0"}};
}

bool MallService::addressOf(const std::string& accountId, const std::string& addressId) const {
  return store_.queryOne("SELECT id FROM addresses WHERE id = ? AND account_id = ?", {addressId, accountId})
      .has_value();
}

std::optional<nlohmann::json> MallService::commit(const std::string& accountId, const Exchange& exchange,
                                                  const Goods& goods, long long count,
                                                  const std::optional<std::string>& addressId) {
  if (auto refused = refusal(accountId, goods, count)) return *refused;
  auto row = store_.queryOne("SELECT * FROM mall_goods WHERE uuid = ?", {goods.uuid});
  if (!row) return failure("商品不存在");
  OrderService::OrderDraft draft;
  draft.accountId = accountId;
  draft.type = goods.type == kTypeCoupon ? "0" : "1";
  draft.goodsUuid = goods.uuid;
  draft.name = columnText(*row, "name");
  draft.brief = columnText(*row, "brief");
  // Order lists show the goods in a square.
  draft.smallpic = PictureService::sized(columnText(*row, "smallpic"), kOrderPictureSide, kOrderPictureSide);
  draft.price = columnText(*row, "price");
  draft.number = static_cast<int>(count);
  draft.points = static_cast<int>(goods.point * count);
  draft.validityperiod = columnText(*row, "validityperiod");
  draft.exchange = columnText(*row, "exchange");
  draft.effectivearea = columnText(*row, "effectivearea");
  draft.addressId = addressId.value_or("");
  const std::string countText = std::to_string(count);
  std::string placedUuid;
  bool stockGone = false;
  // Runs inside the order's transaction: stock, the exchange's one order, the exchange closed.
  auto alsoInTransaction = [&] {
    if (store_.execute("UPDATE mall_goods SET number = number - CAST(? AS INTEGER)"
                       " WHERE uuid = ? AND number >= CAST(? AS INTEGER)",
                       {countText, goods.uuid, countText})
            .changes != 1) {
      stockGone = true;
      return false;
    }
    return store_.execute("UPDATE mall_exchange_list SET state = 'done', address_id = ?"
                          " WHERE account_id = ? AND exchange_key = ? AND state = 'open'",
                          {addressId.value_or(""), accountId, exchange.key})
                   .changes == 1 &&
           store_.execute("INSERT INTO mall_exchange_orders(exchange_key, order_uuid) VALUES(?, '')",
                          {exchange.key})
               .ok;
  };
  const auto placed = orders_.placeOrder(draft, alsoInTransaction);
  if (!placed.ok) {
    if (stockGone) return failure("库存不足");
    return failure(placed.refusal.empty() ? "积分不足" : placed.refusal);
  }
  store_.execute("UPDATE mall_exchange_orders SET order_uuid = ? WHERE exchange_key = ?", {placed.uuid, exchange.key});
  return std::nullopt;
}

}  // namespace filmframe::server
