// Orders, delivery addresses and the points ledger over real HTTP, and the order booking that
// other services call in-process.
#include <string>

#include "OrderService.h"
#include "ServerTestSupport.h"
#include "StateStore.h"

namespace filmframe::server::testing {
namespace {

// 10001 starts with two addresses (the first the default), four orders (a coupon; goods
// received, shipped, waiting) and records summing to its 320 points. 10002 has nothing.
constexpr const char* kShippedOrder = "b2f3c4d5-0003-4e6f-9071-goods0000003";
// Shipping accepts this one, while it refuses both the coupon and the order already on its way. It
// is also the newest order, so it stands first in the lists and at orders[0].
constexpr const char* kWaitingOrder = "d4a5b6c7-0004-4f70-a182-goods0000004";
constexpr const char* kCoupon = "c7d1f0a2-0001-4b3e-9a51-coupon000001";

class OrderTest : public ServerTest {
 protected:
  // A form the server accepts as it stands, so a test can spoil one field at a time. Params is a
  // multimap: a field is replaced by erase and then emplace, as emplace alone would send the key
  // twice. The city repeats the province on purpose, for the check on how the area is stored.
  httplib::Params address(const std::string& uid) {
    return {{"uid", uid},        {"name", "张三"},          {"mobile", "13511112222"},
            {"tel", ""},         {"email", "zs@example.com"}, {"province", "广东省 广州市 天河区"},
            {"city", "广东省 广州市 天河区"}, {"address", "体育西路1号"}};
  }
  nlohmann::json addresses(const std::string& uid) {
    return getJson("/set/getCollectAddress", {{"uid", uid}})["allRecord"];
  }
  // Reads one tab of member 10001's orders. The state here is the wording shown to the member,
  // while orderDetail gives the same state as a digit.
  std::vector<std::string> states(const std::string& type) {
    std::vector<std::string> all;
    const auto reply = getJson("/set/getOrder", {{"id", "10001"}, {"type", type}});
    for (const auto& order : reply["allRecord"]) {
      all.push_back(order["state"]);
    }
    return all;
  }
  // Each comparison adds 0 or 1, so the result is the number of entries marked as default.
  int defaults(const nlohmann::json& list) {
    int count = 0;
    for (const auto& entry : list) count += entry["type"] == "1";
    return count;
  }
};

// The "qb" tab holds what "sp" and "kq" hold between them: three goods orders and one coupon. An
// unknown tab is refused with code "1", while a member without orders gets an empty list.
TEST_F(OrderTest, TheSeededMemberHasOrdersPerTabAndRecordsThatSumToTheBalance) {
  using List = std::vector<std::string>;
  EXPECT_EQ(states("qb"), (List{"待发货", "已发货", "已收货", "已兑换"}));
  EXPECT_EQ(states("sp"), (List{"待发货", "已发货", "已收货"}));
  EXPECT_EQ(states("kq"), (List{"已兑换"}));
  EXPECT_EQ(getJson("/set/getOrder", {{"id", "10001"}, {"type", "xx"}})["code"], "1");
  EXPECT_EQ(getJson("/set/getOrder", {{"id", "10002"}, {"type", "qb"}})["allRecord"].size(), 0u);

  const auto ledger = getJson("/set/getMyIntegral", {{"id", "10001"}});
  EXPECT_EQ(ledger["integral"], "320");
  // The amounts travel as signed text such as "-100", so they are parsed before adding. Spending
  // must be in the ledger as a negative record for the sum to meet the balance.
  long long sum = 0;
  for (const auto& record : ledger["allRecord"]) sum += std::stoll(record["integral"].get<std::string>());
  EXPECT_EQ(sum, 320);
  EXPECT_EQ(ledger["allRecord"][0]["content"], "兑换电影原声CD") << "newest first";
  EXPECT_EQ(ledger["allRecord"][0]["integral"], "-100");
  EXPECT_EQ(getJson("/set/getMyIntegral", {{"id", "nobody"}})["code"], "1");

  const auto list = addresses("10001");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["type"], "1");
  EXPECT_EQ(defaults(list), 1);
  EXPECT_EQ(addresses("10002").size(), 0u);
}

TEST_F(OrderTest, ShippingThenConfirmingAReceiptAndTheRefusalsOnTheWay) {
  // Receipt can be confirmed only after shipping: the waiting order is refused here and accepted
  // further down, once it has been shipped.
  EXPECT_EQ(getJson("/set/confirmReceipt", {{"uuid", kWaitingOrder}})["comment"], "订单未发货");
  EXPECT_EQ(getJson("/set/confirmReceipt", {{"uuid", kCoupon}})["code"], "1");
  EXPECT_EQ(getJson("/set/confirmReceipt", {{"uuid", "nope"}})["code"], "1");
  EXPECT_FALSE(server().shipOrder(kCoupon));
  EXPECT_FALSE(server().shipOrder(kShippedOrder)) << "already shipped";

  ASSERT_TRUE(server().shipOrder(kWaitingOrder));
  // Shipping moves the state to "1" and fills in yundanhao and updatetime, which are checked only
  // for not being empty.
  auto detail = getJson("/set/orderDetail", {{"uuid", kWaitingOrder}})["allRecord"];
  EXPECT_EQ(detail["state"], "1");
  EXPECT_FALSE(detail["yundanhao"].get<std::string>().empty());
  EXPECT_FALSE(detail["updatetime"].get<std::string>().empty());
  EXPECT_EQ(detail["personname"], "林大光");

  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);  // the second is a retry: it succeeds again
    EXPECT_EQ(getJson("/set/confirmReceipt", {{"uuid", kWaitingOrder}})["code"], "0");
    EXPECT_EQ(getJson("/set/orderDetail", {{"uuid", kWaitingOrder}})["allRecord"]["state"], "2");
  }
  // The same order opened this tab as 待发货 in the seeded data; its new state did not change its
  // place.
  EXPECT_EQ(states("sp").front(), "已收货");
  EXPECT_EQ(getJson("/set/orderDetail", {{"uuid", "nope"}})["code"], "1");
  EXPECT_FALSE(getJson("/set/orderDetail", {{"uuid", "nope"}}).contains("allRecord"));

  // Over the control path too.
  EXPECT_EQ(client().Get("/__control/ship?uuid=nope")->status, 404);
  // Read in-process, past HTTP. Shipping and confirming leave the number of orders and the 320
  // points as they were, since points are taken when an order is placed.
  const auto belongings = server().mall("10001");
  ASSERT_TRUE(belongings);
  EXPECT_EQ((*belongings)["orders"].size(), 4u);
  EXPECT_EQ((*belongings)["addresses"].size(), 2u);
  EXPECT_EQ((*belongings)["integral"], "320");
}

TEST_F(OrderTest, ASavedAddressIsCheckedLikeTheFormAndStoredWithItsAreaOnce) {
  struct Case {
    const char* key;
    std::string value;
    const char* comment;
  };
  // Each row replaces one field of a good form, so the comment that comes back belongs to that
  // field. The mobile number has 10 digits, one fewer than the good one, and the long address has
  // 101 characters.
  const Case refusals[] = {
      {"name", "", "收货人不能为空！"},
      {"mobile", "1351111222", "手机号码号码格式错误！"},
      {"email", "", "电子邮件格式错误！"},
      {"email", "zs@example", "电子邮件格式错误！"},
      {"province", "", "省份不能为空！"},
      {"address", "", "详细地址不能为空！"},
      {"address", std::string(101, 'x'), "地址信息过长"},
      {"uid", "99999", "用户不存在"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.comment);
    // A new form for each row, so that one row's bad value cannot cause the next row's refusal.
    auto params = address("10002");
    params.erase(c.key);
    params.emplace(c.key, c.value);
    const auto reply = getJson("/set/saveOrUpdateCollectAddress", params);
    EXPECT_EQ(reply["code"], "1");
    EXPECT_EQ(reply["comment"], c.comment);
  }
  EXPECT_EQ(addresses("10002").size(), 0u);

  // The mobile field also takes a landline with its area code, so the check cannot be narrowed to
  // eleven digits.
  auto landline = address("10002");
  landline.erase("mobile");
  landline.emplace("mobile", "020-87654321");
  ASSERT_EQ(getJson("/set/saveOrUpdateCollectAddress", landline)["code"], "0");
  ASSERT_EQ(getJson("/set/saveOrUpdateCollectAddress", address("10002"))["code"], "0");
  auto list = addresses("10002");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["type"], "1") << "a first address is the default";
  EXPECT_EQ(list[1]["type"], "0");
  EXPECT_EQ(list[1]["province"], "广东省 广州市 天河区");
  // The form sent the same text as province and city; the area is kept under province and the city
  // is left empty.
  EXPECT_EQ(list[1]["city"], "") << "the same text as the area";

  // Editing: one's own address changes; another member's is refused and left alone.
  auto edit = address("10002");
  // An addid turns the save into an edit of that address. The list keeps its order, so the edited
  // entry is still at index 1.
  edit.emplace("addid", list[1]["id"].get<std::string>());
  edit.erase("address");
  edit.emplace("address", "体育东路2号");
  EXPECT_EQ(getJson("/set/saveOrUpdateCollectAddress", edit)["code"], "0");
  EXPECT_EQ(addresses("10002")[1]["address"], "体育东路2号");
  // Member 10001 names an address of 10002. The refusal must neither change that address nor add a
  // new one to 10001, whose count stays at two.
  auto foreign = address("10001");
  foreign.emplace("addid", list[1]["id"].get<std::string>());
  EXPECT_EQ(getJson("/set/saveOrUpdateCollectAddress", foreign)["code"], "1");
  EXPECT_EQ(addresses("10002")[1]["address"], "体育东路2号");
  EXPECT_EQ(addresses("10001").size(), 2u);
}

TEST_F(OrderTest, ThereIsAlwaysExactlyOneDefaultAddress) {
  auto list = addresses("10001");
  // The ids are copied out because list is read again below, and both are needed after their
  // addresses change or go.
  const std::string first = list[0]["id"], second = list[1]["id"];
  EXPECT_EQ(getJson("/set/setGeneralAddress", {{"addid", second}, {"uid", "10002"}})["code"], "1");
  EXPECT_EQ(getJson("/set/setGeneralAddress", {{"addid", second}, {"uid", "10001"}})["comment"],
            "设置默认地址成功！");
  list = addresses("10001");
  // Choosing a new default moves only the mark: the entries keep their places, so the default may
  // stand anywhere in the list.
  EXPECT_EQ(list[0]["type"], "0");
  EXPECT_EQ(list[1]["type"], "1");
  EXPECT_EQ(defaults(list), 1);

  // Deleting the default hands it on; orders keep their copy of the receiver.
  EXPECT_EQ(getJson("/set/deleteAddress", {{"addid", second}})["comment"], "删除成功");
  list = addresses("10001");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["type"], "1");
  EXPECT_EQ(getJson("/set/orderDetail", {{"uuid", kWaitingOrder}})["allRecord"]["personname"],
            "林大光");
  // Unlike a repeated receipt, deleting an address a second time is refused. The last address may
  // be deleted too, which leaves an empty list and no default.
  EXPECT_EQ(getJson("/set/deleteAddress", {{"addid", second}})["code"], "1");
  EXPECT_EQ(getJson("/set/deleteAddress", {{"addid", first}})["code"], "0");
  EXPECT_EQ(addresses("10001").size(), 0u);
}

TEST_F(OrderTest, AConfirmationWhoseConnectionDropsAfterwardsStillCountsAndARetrySucceeds) {
  ASSERT_TRUE(server().shipOrder(kWaitingOrder));
  // The fault lets the handler finish and then drops the connection. With times = 1 it is used up
  // by the raw request, so the retry below gets its reply.
  server().setFault("/set/confirmReceipt", Fault{.action = Fault::Action::CloseAfter, .times = 1});
  const auto raw = rawGet(server().port(), std::string("/set/confirmReceipt?uuid=") + kWaitingOrder);
  EXPECT_TRUE(raw.closedByServer);
  EXPECT_EQ(raw.bytes, "") << "not a byte of a reply";
  EXPECT_EQ((*server().mall("10001"))["orders"][0]["state"], "2") << "the change went through";
  EXPECT_EQ(getJson("/set/confirmReceipt", {{"uuid", kWaitingOrder}})["code"], "0");

  ASSERT_EQ(client().Get("/__control/fault?path=/x&action=closeafter")->status, 200);
  EXPECT_NE(client().Get("/__control/faults")->body.find("closeafter"), std::string::npos);
}

TEST_F(OrderTest, ThePointsRulesAreAPage) {
  auto page = client().Get("/set/jifenshuoming");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // rfind with position 0 tests for a prefix, so a charset after the type does not matter.
  EXPECT_EQ(page->get_header_value("Content-Type").rfind("text/html", 0), 0u);
  EXPECT_NE(page->body.find("积分说明"), std::string::npos);
}

// Placing an order as an exchange does it: balance, ledger and order together or not at all.
class OrderBookingTest : public ::testing::Test {
 protected:
  // An in-memory database with one account of 100 points and one address, which the drafts name as
  // "1". The later sums start from that 100. A failed ASSERT here keeps the test body from running
  // on a null store.
  void SetUp() override {
    std::string error;
    const nlohmann::json accounts = {{{"id", "1"}, {"mobile", "13500000001"}, {"integral", "100"}}};
    const nlohmann::json members = {
        {"1",
         {{"addresses",
           {{{"name", "甲"}, {"mobile", "13500000001"}, {"email", "a@b.cn"},
             {"province", "广东省 广州市 天河区"}, {"address", "一路1号"}}}}}}};
    store_ = StateStore::open(":memory:", accounts, error, Server::kLowestPasswordCost);
    ASSERT_TRUE(store_) << error;
    service_ = std::make_unique<OrderService>(*store_, members);
  }
  // The type is left at the draft's default, which the service treats as goods: without an address
  // it is refused. Tests set type "0" for a coupon.
  OrderService::OrderDraft goods(int points) {
    OrderService::OrderDraft draft;
    draft.accountId = "1";
    draft.name = "海报";
    draft.points = points;
    draft.addressId = "1";
    return draft;
  }
  nlohmann::json mine() { return *service_->belongings("1"); }

  // The store is declared before the service because the service is built on *store_; members are
  // destroyed in reverse order, so the service goes first.
  std::unique_ptr<StateStore> store_;
  std::unique_ptr<OrderService> service_;
};

TEST_F(OrderBookingTest, AnOrderTakesItsPointsWithALedgerRecordOrNothingHappens) {
  const auto placed = service_->placeOrder(goods(60));
  ASSERT_TRUE(placed.ok) << placed.refusal;
  // A snapshot after the first order, 100 - 60 = 40 points. The refusals below are compared with
  // the whole of it: balance, orders, records and addresses.
  auto state = mine();
  EXPECT_EQ(state["integral"], "40");
  ASSERT_EQ(state["orders"].size(), 1u);
  EXPECT_EQ(state["orders"][0]["uuid"], placed.uuid);
  EXPECT_EQ(state["orders"][0]["address"], "广东省 广州市 天河区 一路1号");
  EXPECT_EQ(state["records"][0]["integral"], "-60");
  EXPECT_EQ(state["records"][0]["content"], "兑换海报");

  struct Case {
    const char* name;
    OrderService::OrderDraft draft;
    bool extraStep;
    const char* refusal;
  };
  // One point is well within the 40 left, so only the missing address can cause this refusal.
  auto noAddress = goods(1);
  noAddress.addressId = "";
  auto coupon = goods(1);
  coupon.type = "0";
  coupon.addressId = "";
  // 41 is one point over the balance of 40. The first two rows let the extra step succeed, so the
  // refusal is the service's own; the coupon is valid, so only the failing step can stop it.
  const Case refused[] = {
      {"more than the balance", goods(41), true, "积分不足"},
      {"goods without an address", noAddress, true, "请选择收货地址"},
      {"the caller's own step fails", coupon, false, "下单失败"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    // The callback is the caller's own part of the exchange. When it returns false the order is
    // undone as a whole, points and ledger record included.
    const auto result = service_->placeOrder(c.draft, [&] { return c.extraStep; });
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.refusal, c.refusal);
    EXPECT_EQ(mine(), state) << "nothing changed";
  }
  // The same draft goes through once no step fails, and 40 - 1 = 39 shows that its earlier failure
  // cost nothing.
  EXPECT_TRUE(service_->placeOrder(coupon).ok) << "a coupon needs no address";
  EXPECT_EQ(mine()["integral"], "39");
}

// A state file kept from before orders held a coupon's cities: its orders stay, its coupons learn
// their cities from the goods they name, and new orders keep theirs.
TEST_F(OrderBookingTest, AStateFileWithoutCouponCitiesIsBroughtUpToDate) {
  // Turns the fresh store into an old one: the column goes, and an order is inserted that knows
  // its cities only through goods g1.
  ASSERT_TRUE(store_->execute("ALTER TABLE orders DROP COLUMN effectivearea").ok);
  ASSERT_TRUE(store_->execute("CREATE TABLE mall_goods(uuid TEXT PRIMARY KEY, effectivearea TEXT NOT NULL)").ok);
  ASSERT_TRUE(store_->execute("INSERT INTO mall_goods VALUES('g1', '北京#上海')").ok);
  ASSERT_TRUE(store_->execute("INSERT INTO orders(uuid, orderno, account_id, goods_uuid, type, point) "
                              "VALUES('old', '1', '1', 'g1', '0', 10)")
                  .ok);

  // Building a service over the store is what brings it up to date, so a second one is made on the
  // same store. The empty object brings no members.
  service_ = std::make_unique<OrderService>(*store_, nlohmann::json::object());
  ASSERT_EQ(mine()["orders"].size(), 1u);
  EXPECT_EQ(mine()["orders"][0]["effectivearea"], "北京#上海");
  auto coupon = goods(1);
  coupon.type = "0";
  coupon.addressId = "";
  coupon.effectivearea = "杭州";
  const auto placed = service_->placeOrder(coupon);
  ASSERT_TRUE(placed.ok) << placed.refusal;
  // The new order is first in the list and has the cities of its draft, not those of any goods.
  EXPECT_EQ(mine()["orders"][0]["effectivearea"], "杭州");
}

}  // namespace
}  // namespace filmframe::server::testing
