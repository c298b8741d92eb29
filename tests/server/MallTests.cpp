// The points mall over real HTTP: pages, details, and the exchange road to a committed order,
// with its refusals, repeats and races.
#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestSupport.h"

namespace filmframe::server::testing {
namespace {

// From the sample catalogue: a 100-point coupon, a 150-point goods item, a sold-out item, a
// 500-point coupon and a coupon with three pieces.
constexpr const char* kCouponGoods = "g101";
// The tests compute with exact sample figures, so a change to the catalogue breaks them: g101 has
// 40 in stock, g102 has 12, and g107 costs 220 points a piece. Member 10001 starts with 320 points
// and four orders, 10002 with 1280 points.
constexpr const char* kGoods = "g102";
constexpr const char* kSoldOut = "g105";
constexpr const char* kDear = "g106";
constexpr const char* kThreeLeft = "g107";

// Drives the mall over HTTP as a client does, then checks balances, orders and records in the
// server's own state through server().mall(), so a reply that claims success is not taken as
// proof.
class MallTest : public ServerTest {
 protected:
  // Sends no exchangeid, so the server has to match the request by member, item and count. An
  // empty id is still sent, which is how the login refusals are provoked, while an empty addressId
  // is left out altogether.
  nlohmann::json call(const std::string& path, const std::string& uuid, const std::string& count,
                      const std::string& id = "10001", const std::string& addressId = "") {
    httplib::Params params{{"id", id}, {"uuid", uuid}, {"count", count}};
    if (!addressId.empty()) params.emplace("addressid", addressId);
    return getJson(path, params);
  }
  long long balance(const std::string& id = "10001") {
    // The balance is text in the JSON, so it is converted here to let the tests do sums with it.
    return std::stoll(server().mall(id).value()["integral"].get<std::string>());
  }
  std::string stock(const std::string& uuid) {
    // Stock is text too and stays so: compare it with "40", not 40.
    return getJson("/found/goodDetail", {{"uuid", uuid}})["detail"]["number"];
  }
  std::size_t orderCount(const std::string& id = "10001") { return server().mall(id).value()["orders"].size(); }
  std::size_t recordCount(const std::string& id = "10001") { return server().mall(id).value()["records"].size(); }
  std::string defaultAddress(const std::string& id = "10001") {
    const auto mall = server().mall(id).value();
    for (const auto& address : mall["addresses"]) {
      // Type "1" marks the default address, and the first one found wins.
      if (address["type"] == "1") return address["id"];
    }
    return "";
  }
};

TEST_F(MallTest, PagesCarryBannersFeaturedAndBalanceEveryTime) {
  std::vector<std::size_t> sizes;
  std::set<std::string> featured, listed;
  for (const char* page : {"1", "2", "3"}) {
    const auto reply = getJson("/found/toMall", {{"id", "10001"}, {"page", page}, {"pagesize", "20"}});
    ASSERT_EQ(reply["code"], "0");
    sizes.push_back(reply["goods"].size());
    // The set spans all three pages, so the insert fails for an item repeated on a later page as
    // well as within one.
    for (const auto& item : reply["goods"]) EXPECT_TRUE(listed.insert(item["uuid"]).second) << item["uuid"];
    // Collected over all pages: if a later page featured other goods, the set would grow past the
    // 3 expected below.
    for (const auto& item : reply["specialGoods"]) featured.insert(item["uuid"].get<std::string>());
    EXPECT_EQ(reply["specialGoods"].size(), 3u);
    EXPECT_EQ(reply["mallBanner"].size(), 2u);
    EXPECT_EQ(reply["integral"], "320");
  }
  // The grid shows the Featured goods in a block of their own; the pages hold every other item.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{20, 3, 0}));
  EXPECT_EQ(featured.size(), 3u);
  for (const auto& uuid : featured) EXPECT_FALSE(listed.count(uuid)) << uuid << " is listed twice";
  const auto banners = getJson("/found/toMall", {{"page", "1"}})["mallBanner"];
  EXPECT_EQ(banners[0]["showtype"], "0");
  EXPECT_EQ(banners[1]["showtype"], "1");
  // Without an id the page is still served, with an empty balance instead of a number.
  EXPECT_EQ(getJson("/found/toMall", {{"page", "1"}})["integral"], "");
  // A negative page is refused, unlike page 3 above, which lies past the end and is answered with
  // an empty list.
  EXPECT_EQ(getJson("/found/toMall", {{"page", "-1"}})["code"], "1");

  const auto detail = getJson("/found/goodDetail", {{"uuid", kGoods}});
  EXPECT_EQ(detail["detail"]["name"], "电影原声黑胶唱片");
  EXPECT_EQ(detail["goodPics"].size(), 1u);
  EXPECT_EQ(getJson("/found/goodDetail", {{"uuid", kThreeLeft}})["goodPics"].size(), 0u);
  EXPECT_EQ(getJson("/found/goodDetail", {{"uuid", "nope"}})["code"], "1");
}

TEST_F(MallTest, RefusalsChangeNothing) {
  struct Case {
    const char* path;
    const char* uuid;
    const char* count;
    const char* id;
    const char* comment;
  };
  // The rows also fix the order of the checks. 41 pieces exceed both the stock of 40 and the
  // balance (4100 points against 320), and the answer names the stock. 4 pieces are in stock but
  // cost 400, so the points are named. The 20-digit count does not fit in 64 bits and must be
  // refused as a bad number. The last two rows need 10001 to have no exchange open, so no
  // successful exchange may come before them.
  const Case cases[] = {
      {"/found/clickExchange", kCouponGoods, "0", "10001", "兑换数量有误"},
      {"/found/clickExchange", kCouponGoods, "-2", "10001", "兑换数量有误"},
      {"/found/clickExchange", kCouponGoods, "1e3", "10001", "兑换数量有误"},
      {"/found/clickExchange", kCouponGoods, "99999999999999999999", "10001", "兑换数量有误"},
      {"/found/clickExchange", kCouponGoods, "41", "10001", "库存不足"},
      {"/found/clickExchange", kSoldOut, "1", "10001", "库存不足"},
      {"/found/clickExchange", kDear, "1", "10001", "积分不足"},
      {"/found/clickExchange", kCouponGoods, "4", "10001", "积分不足"},
      {"/found/clickExchange", kCouponGoods, "1", "", "请先登录"},
      {"/found/clickExchange", kCouponGoods, "1", "99999", "请先登录"},
      {"/found/sureOrder", kCouponGoods, "1", "10001", "请重新兑换"},
      {"/found/payForOrder", kGoods, "1", "10001", "请重新兑换"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.uuid + " x" + c.count);
    const auto reply = call(c.path, c.uuid, c.count, c.id);
    EXPECT_EQ(reply["code"], "1");
    EXPECT_EQ(reply["comment"], c.comment);
  }
  // An exchange of one piece does not allow committing two, nor another item.
  ASSERT_EQ(call("/found/clickExchange", kGoods, "1")["code"], "0");
  // The open exchange is for one piece of kGoods; the count and the item must each match it.
  EXPECT_EQ(call("/found/sureOrder", kGoods, "2")["comment"], "请重新兑换");
  EXPECT_EQ(call("/found/sureOrder", kCouponGoods, "1")["comment"], "请重新兑换");
  // Here the exchange matches, so the check gets as far as the address. In the table above,
  // payForOrder without an exchange or an address was refused for the exchange.
  EXPECT_EQ(call("/found/payForOrder", kGoods, "1", "10001", "424242")["comment"], "收货地址不存在");
  // 10002 has opened nothing, and 10001's open exchange does not serve another member.
  EXPECT_EQ(call("/found/payForOrder", kGoods, "1", "10002", defaultAddress())["comment"], "请重新兑换");
  // The exchange of kGoods is still open at this point, yet its 150 points and its piece have not
  // been taken.
  EXPECT_EQ(balance(), 320);
  EXPECT_EQ(stock(kCouponGoods), "40");
  EXPECT_EQ(stock(kGoods), "12");
  EXPECT_EQ(orderCount(), 4u);
}

TEST_F(MallTest, GoodsCommitOnceWhateverTheRepeats) {
  const auto exchange = call("/found/clickExchange", kGoods, "1");
  ASSERT_EQ(exchange["code"], "0");
  EXPECT_EQ(exchange["yzm"], "246810");
  EXPECT_EQ(balance(), 320);  // nothing is taken before the order

  // The delivery screen asks again on every appearance; the exchange stays open meanwhile.
  for (int i = 0; i < 2; ++i) {
    const auto proposed = call("/found/sureOrder", kGoods, "1");
    // Result "0" means the confirmation only proposed an address; a coupon's confirmation answers
    // "1" because it commits the order.
    EXPECT_EQ(proposed["result"], "0");
    EXPECT_EQ(proposed["address"]["id"], defaultAddress());
  }
  // Counted before the lost request, because that request is the one that adds the order; the
  // retries must add nothing.
  const std::size_t orders = orderCount(), records = recordCount();
  // The reply to the first order is lost after the server applied it; the retry finds it done.
  server().setFault("/found/payForOrder", Fault{.action = Fault::Action::CloseAfter, .times = 1});
  // The connection closes without a reply, so the client's result is empty. The fault is set for
  // one time, which lets the retries below through.
  EXPECT_FALSE(client().Get("/found/payForOrder",
                            httplib::Params{{"id", "10001"}, {"uuid", kGoods}, {"count", "1"}, {"addressid", defaultAddress()}},
                            httplib::Headers{}));
  for (int i = 0; i < 2; ++i) {
    const auto paid = call("/found/payForOrder", kGoods, "1", "10001", defaultAddress());
    EXPECT_EQ(paid["code"], "0") << paid.dump();
  }
  EXPECT_EQ(orderCount(), orders + 1);
  EXPECT_EQ(recordCount(), records + 1);
  // Three order requests, one charge: 320 - 150 = 170 points, and stock goes from 12 to 11.
  EXPECT_EQ(balance(), 170);
  EXPECT_EQ(stock(kGoods), "11");
  // The newest order comes first; the sample's four older ones follow it.
  const auto order = server().mall("10001").value()["orders"][0];
  EXPECT_EQ(order["name"], "电影原声黑胶唱片");
  EXPECT_EQ(order["personname"], "林小影");
  // Done is done: confirming again needs a new exchange.
  EXPECT_EQ(call("/found/sureOrder", kGoods, "1")["comment"], "请重新兑换");
}

TEST_F(MallTest, CouponCommitsAtConfirmationAndRepeatsQuietly) {
  ASSERT_EQ(call("/found/clickExchange", kCouponGoods, "2")["code"], "0");
  // The first pass commits, the second repeats it and must get the same answer without a second
  // charge.
  for (int i = 0; i < 2; ++i) {
    const auto reply = call("/found/sureOrder", kCouponGoods, "2");
    EXPECT_EQ(reply["code"], "0");
    EXPECT_EQ(reply["result"], "1");
  }
  // Two pieces at 100 points, taken once: 320 - 200 = 120, stock 40 - 2 = 38, and one order on top
  // of the sample's four.
  EXPECT_EQ(balance(), 120);
  EXPECT_EQ(stock(kCouponGoods), "38");
  EXPECT_EQ(orderCount(), 5u);
  EXPECT_EQ(server().mall("10001").value()["records"][0]["integral"], "-200");
}

// Two phones of one member: A opens an exchange, B opens the same one over two seconds later
// (which gives A's up), and each confirms naming its own exchange. Only B's makes an order and
// hears of success, again and again if it asks again; A is refused every time.
TEST_F(MallTest, AnExchangeNamedAtCommitIsTheOnlyOneThatSucceeds) {
  struct Case {
    const char* name;
    const char* uuid;
    long long cost;
  };
  // Both cases run on the same server and member, so the second starts from what the first left:
  // 320 - 100 = 220, then 220 - 150 = 70. That is why the balance and order count are read afresh
  // in each pass.
  const Case cases[] = {{"coupon", kCouponGoods, 100}, {"goods", kGoods, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const long long before = balance();
    const std::size_t orders = orderCount();
    // Gives an empty string when the reply carries no exchangeid; the assertion on a below stops
    // the test then.
    const auto open = [&](const char* uuid) {
      const auto reply = call("/found/clickExchange", uuid, "1");
      EXPECT_EQ(reply["code"], "0") << reply.dump();
      return reply.value("exchangeid", "");
    };
    // Names the exchange explicitly, unlike call(). The address is 10001's even when who is
    // another member.
    const auto confirm = [&](const std::string& exchangeId, const std::string& path, const std::string& who = "10001") {
      httplib::Params params{{"id", who}, {"uuid", c.uuid}, {"count", "1"}, {"exchangeid", exchangeId}};
      if (path == "/found/payForOrder") params.emplace("addressid", defaultAddress());
      return getJson(path, params);
    };
    const std::string a = open(c.uuid);
    // Longer than the two seconds after which a new opening replaces the earlier exchange, so b
    // must get an id of its own.
    passTime(std::chrono::seconds(3));
    const std::string b = open(c.uuid);
    ASSERT_FALSE(a.empty());
    ASSERT_NE(a, b);
    // The path that commits: the confirmation for a coupon, the order for goods.
    const std::string commit = c.uuid == std::string(kCouponGoods) ? "/found/sureOrder" : "/found/payForOrder";
    EXPECT_EQ(confirm(a, "/found/sureOrder")["comment"], "请重新兑换");
    for (int i = 0; i < 2; ++i) {
      const auto reply = confirm(b, commit);
      EXPECT_EQ(reply["code"], "0") << reply.dump();
    }
    // B's order is for the same member, item and count, so only the exchange id can tell A that
    // this success is not its own.
    EXPECT_EQ(confirm(a, commit)["comment"], "请重新兑换");
    EXPECT_EQ(orderCount(), orders + 1);
    EXPECT_EQ(balance(), before - c.cost);

    // Done stays done for that exchange, whatever came after it; an exchange of other goods, of
    // another member, or an id nobody was given, names nothing.
    passTime(std::chrono::seconds(3));
    // In the goods pass this opens with 70 points left, and opening checks the balance, so g104
    // has to stay within that.
    const std::string later = open("g104");
    EXPECT_EQ(confirm(b, commit)["code"], "0");
    // A real, open exchange, but for g104, while confirm() sends the item of the current case.
    EXPECT_EQ(confirm(later, commit)["comment"], "请重新兑换");
    EXPECT_EQ(confirm(b, commit, "10002")["comment"], "请重新兑换");
    EXPECT_EQ(confirm("10001-nobody", commit)["comment"], "请重新兑换");
    EXPECT_EQ(orderCount(), orders + 1);
    EXPECT_EQ(balance(), before - c.cost);
    // Keeps the next case's first opening clear of the g104 one just made.
    passTime(std::chrono::seconds(3));
  }
}

TEST_F(MallTest, StockTakenMeanwhileIsRefusedAtCommit) {
  // 10001 opens an exchange of the last pieces' coupon; 10002 takes all three before 10001
  // confirms its code.
  ASSERT_EQ(call("/found/clickExchange", kThreeLeft, "1")["code"], "0");
  // Opening reserves no stock: 10002 can still ask for all three pieces while 10001 has one of
  // them in an open exchange.
  ASSERT_EQ(call("/found/clickExchange", kThreeLeft, "3", "10002")["code"], "0");
  ASSERT_EQ(call("/found/sureOrder", kThreeLeft, "3", "10002")["result"], "1");
  EXPECT_EQ(stock(kThreeLeft), "0");
  // Stock is checked again at commit, so the exchange that was fine when opened is refused now,
  // with no points taken and no order made.
  EXPECT_EQ(call("/found/sureOrder", kThreeLeft, "1")["comment"], "库存不足");
  EXPECT_EQ(balance(), 320);
  EXPECT_EQ(orderCount(), 4u);
  EXPECT_EQ(balance("10002"), 1280 - 3 * 220);
}

// The goods' picture lists live in the state file as JSON; a damaged one costs the goods their
// pictures and a log line, never the answer or the server.
TEST(MallStateFile, DamagedPictureListsAreLoggedAndLeftOut) {
  TempDataDir folder;
  // The state is kept in a named file so that the test can open the same database beside the
  // running server.
  const auto file = folder.path() / "state.sqlite";
  Server server(testOptions({.dataDir = Server::fixtureDataDir(), .state = file.string()}));
  ASSERT_TRUE(server.start());
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(5, 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // Declared after the server, so this connection closes before the server is destroyed.
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(db, sqlite3_close);
  // Changes the row behind the server's back. A failed ASSERT leaves only this lambda, not the
  // test.
  auto storePics = [&](const std::string& pics) {
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE mall_goods SET pics = ? WHERE uuid = ?", -1, &statement, nullptr), SQLITE_OK);
    // SQLITE_TRANSIENT has SQLite copy the text; the uuid below is a constant that outlives the
    // statement, so it needs no copy.
    sqlite3_bind_text(statement, 1, pics.c_str(), static_cast<int>(pics.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, kGoods, -1, SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(statement);
  };
  // The brackets balance, so this is well-formed JSON whose only trouble is its depth of 100,000.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The number of pictures the reply must show. A list damaged in one place loses them all, even
  // an intact first entry, and a valid text that is not a list counts as damaged.
  const struct {
    const char* name;
    std::string pics;
    std::size_t shown;
  } cases[] = {
      {"good", R"(["http://x/1.jpg", "http://x/2.jpg"])", 2},
      {"nested far too deep", deep, 0},
      {"a picture nested far too deep", "[\"http://x/1.jpg\", " + deep + "]", 0},
      {"cut short", R"(["http://x/1.jpg", "http:)", 0},
      {"a text", R"("http://x/1.jpg")", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    storePics(c.pics);
    ::testing::internal::CaptureStderr();
    auto reply = client.Get("/found/goodDetail?uuid=" + std::string(kGoods));
    // Taken before the assertion below, which could otherwise leave the test with the capture
    // still running. The server runs in this process, so its log lines land here.
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(reply) << "the server answers";
    const auto detail = nlohmann::json::parse(reply->body, nullptr, false);
    EXPECT_EQ(detail["code"], "0") << reply->body.substr(0, 200);
    EXPECT_EQ(detail["detail"]["uuid"], kGoods);
    EXPECT_EQ(detail["goodPics"].size(), c.shown);
    // Holds both ways: a damaged list must be logged with the item's uuid, and a good one must not
    // mention it.
    EXPECT_EQ(log.find(kGoods) != std::string::npos, c.shown == 0) << log;
  }
}

TEST(MallRaceTest, EightMembersOnThreePiecesGetThreeOrders) {
  TempDataDir data;
  // Works on a copy, because accounts.json is replaced below and the shared fixture must stay as
  // it is.
  std::filesystem::copy(Server::fixtureDataDir(), data.path(), std::filesystem::copy_options::recursive);
  nlohmann::json accounts = nlohmann::json::array();
  for (int i = 0; i < 8; ++i) {
    // 300 points pay for one piece at 220 but not for two, so stock is what limits the race. The
    // LL is needed because the number does not fit in 32 bits.
    accounts.push_back({{"id", std::to_string(20001 + i)}, {"mobile", std::to_string(13600000000LL + i)},
                        {"password", "pw"}, {"integral", "300"}});
  }
  // Written before the server is created, so that it starts with these eight members.
  data.write("accounts.json", accounts.dump());
  Server server(testOptions({.dataDir = data.path()}));
  ASSERT_TRUE(server.start());
  std::atomic<int> committed{0};
  std::vector<std::thread> members;
  for (int i = 0; i < 8; ++i) {
    // i is captured by value because the loop goes on changing it while the threads run.
    members.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", server.port());
      client.set_read_timeout(10, 0);
      const httplib::Params params{{"id", std::to_string(20001 + i)}, {"uuid", kThreeLeft}, {"count", "1"}};
      auto opened = client.Get("/found/clickExchange", params, httplib::Headers{});
      // A member who comes late may find the stock gone already here, or only at the commit below.
      // Both are fair outcomes, so neither fails the test.
      if (!opened || nlohmann::json::parse(opened->body, nullptr, false)["code"] != "0") return;
      auto done = client.Get("/found/sureOrder", params, httplib::Headers{});
      if (done && nlohmann::json::parse(done->body, nullptr, false)["result"] == "1") ++committed;
    });
  }
  // All threads must end before the count is read and before the server they talk to goes away.
  for (auto& member : members) member.join();
  EXPECT_EQ(committed, 3);
  int orders = 0;
  for (int i = 0; i < 8; ++i) {
    const auto mall = server.mall(std::to_string(20001 + i)).value();
    orders += static_cast<int>(mall["orders"].size());
    const long long left = std::stoll(mall["integral"].get<std::string>());
    // Either untouched or charged once: 300 - 220 = 80. Any other balance means points were taken
    // twice or in part.
    EXPECT_TRUE(left == 300 || left == 80) << left;
  }
  // The server's own orders must agree with the successes the clients were told of.
  EXPECT_EQ(orders, 3);
}

}  // namespace
}  // namespace filmframe::server::testing
