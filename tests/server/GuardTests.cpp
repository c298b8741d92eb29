// What the server does against a client that is not the member it names, guesses, or sends too
// much or too slowly: requests as a hostile client would send them.
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestSupport.h"

namespace filmframe::server::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kMembersShippedOrder = "b2f3c4d5-0003-4e6f-9071-goods0000003";  // 10001's

class GuardTest : public ServerTest {
 protected:
  nlohmann::json login(const std::string& mobile, const std::string& password) {
    return getJson("/user/login", {{"mobile", mobile}, {"password", password}});
  }
  std::string comment(const std::string& path, const httplib::Params& params) {
    return getJson(path, params).value("comment", "");
  }
};

TEST_F(GuardTest, AnotherMembersRecordsReadAsMissingAndStayAsTheyWere) {
  const auto before = *server().mall("10001");
  const std::string address = before["addresses"][1]["id"];
  struct Case {
    const char* path;
    httplib::Params params;
    const char* comment;
  };
  const Case cases[] = {
      {"/set/deleteAddress", {{"addid", address}, {"uid", "10002"}}, "地址不存在"},
      {"/set/setGeneralAddress", {{"addid", address}, {"uid", "10002"}}, "地址不存在"},
      {"/set/saveOrUpdateCollectAddress",
       {{"addid", address}, {"uid", "10002"}, {"name", "冒名"}, {"mobile", "13511112222"},
        {"email", "a@b.cn"}, {"province", "北京市"}, {"address", "别处"}},
       "地址不存在"},
      {"/set/confirmReceipt", {{"uuid", kMembersShippedOrder}, {"id", "10002"}}, "订单不存在"},
      {"/set/orderDetail", {{"uuid", kMembersShippedOrder}, {"id", "10002"}}, "订单不存在"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto reply = getJson(c.path, c.params);
    EXPECT_EQ(reply["code"], "1");
    EXPECT_EQ(reply["comment"], c.comment);
  }
  EXPECT_EQ(*server().mall("10001"), before);
  // The owner, named, still may.
  EXPECT_EQ(getJson("/set/orderDetail", {{"uuid", kMembersShippedOrder}, {"id", "10001"}})["code"], "0");
  EXPECT_EQ(getJson("/set/confirmReceipt", {{"uuid", kMembersShippedOrder}, {"id", "10001"}})["code"], "0");
}

TEST_F(GuardTest, FiveWrongCodesVoidTheCode) {
  const std::string mobile = "13611110001";
  ASSERT_EQ(getJson("/user/sendYzm", {{"mobile", mobile}})["code"], "0");
  const httplib::Params wrong = {{"mobile", mobile}, {"password", "p"}, {"yzm", "000000"}};
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(comment("/user/regist", wrong), "验证码错误") << i;
  EXPECT_EQ(comment("/user/regist", wrong), "验证码错误次数过多，请重新获取");
  // The sixth try, with the right code, finds none.
  EXPECT_EQ(comment("/user/regist", {{"mobile", mobile}, {"password", "p"}, {"yzm", kSampleCode}}),
            "请先获取验证码");
  EXPECT_FALSE(server().account(mobile));
}

TEST_F(GuardTest, TenWrongPasswordsHoldTheNumbersLoginsForAMinute) {
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(login(kKnownMobile, "guess" + std::to_string(i))["comment"], "密码错误");
  EXPECT_EQ(login(kKnownMobile, "guess10")["comment"], "密码错误次数过多，请1分钟后再试");
  // The eleventh, even the right one, waits out the minute.
  EXPECT_EQ(login(kKnownMobile, kKnownPassword)["comment"], "密码错误次数过多，请1分钟后再试");
  EXPECT_EQ(login("13900139000", "film2015")["code"], "0") << "another number is not held";
  passTime(59s);
  EXPECT_EQ(login(kKnownMobile, kKnownPassword)["code"], "1");
  passTime(2s);
  EXPECT_EQ(login(kKnownMobile, kKnownPassword)["code"], "0");
  // A login that went through starts the count afresh.
  EXPECT_EQ(login(kKnownMobile, "guess")["comment"], "密码错误");
}

TEST_F(GuardTest, ANumberGetsOneCodeAMinuteAndACodeAgesOut) {
  const std::string mobile = "13611110002";
  ASSERT_EQ(getJson("/user/sendYzm", {{"mobile", mobile}})["code"], "0");
  passTime(59s);
  EXPECT_EQ(comment("/user/sendYzm", {{"mobile", mobile}}), "验证码已发送，请60秒后再试");
  EXPECT_EQ(getJson("/user/sendYzm", {{"mobile", "13611110003"}})["code"], "0") << "another number";
  passTime(1s);
  ASSERT_EQ(getJson("/user/sendYzm", {{"mobile", mobile}})["code"], "0");

  // Sent along after five minutes, the code has expired (and is gone).
  passTime(5min + 1s);
  EXPECT_EQ(comment("/user/regist", {{"mobile", mobile}, {"password", "p"}, {"yzm", kSampleCode}}),
            "验证码已过期，请重新获取");
  EXPECT_EQ(comment("/user/regist", {{"mobile", mobile}, {"password", "p"}}), "请先获取验证码");

  // Without the code (the phone checked it), a registration needs one sent in the last ten minutes.
  ASSERT_EQ(getJson("/user/sendYzm", {{"mobile", mobile}})["code"], "0");
  passTime(10min + 1s);
  EXPECT_EQ(comment("/user/regist", {{"mobile", mobile}, {"password", "p"}}), "请先获取验证码");
  ASSERT_EQ(getJson("/user/sendYzm", {{"mobile", mobile}})["code"], "0");
  passTime(9min);
  EXPECT_EQ(comment("/user/regist", {{"mobile", mobile}, {"password", "p"}}), "注册成功");
}

TEST_F(GuardTest, APasswordResetNeedsAResetCodeOrALoginInTheLastTenMinutes) {
  const httplib::Params reset = {{"mobile", kKnownMobile}, {"password", "taken"}};
  EXPECT_EQ(comment("/user/forgetPw", reset), "请先获取验证码或重新登录");
  EXPECT_TRUE(server().passwordIs(kKnownMobile, kKnownPassword));

  ASSERT_EQ(login(kKnownMobile, kKnownPassword)["code"], "0");
  passTime(10min + 1s);
  EXPECT_EQ(comment("/user/forgetPw", reset), "请先获取验证码或重新登录");
  ASSERT_EQ(login(kKnownMobile, kKnownPassword)["code"], "0");
  EXPECT_EQ(comment("/user/forgetPw", {{"mobile", kKnownMobile}, {"password", "changed"}}), "密码修改成功");
  EXPECT_TRUE(server().passwordIs(kKnownMobile, "changed"));

  // A registration code is no reset code.
  const std::string other = "13900139000";
  ASSERT_EQ(getJson("/user/wjmmSendYzm", {{"mobile", other}})["code"], "0");
  EXPECT_EQ(comment("/user/forgetPw", {{"mobile", other}, {"password", "reset"}}), "密码修改成功");
  EXPECT_EQ(comment("/user/forgetPw", {{"mobile", other}, {"password", "again"}}), "请先获取验证码或重新登录")
      << "the code served once";
  EXPECT_TRUE(server().passwordIs(other, "reset"));
}

TEST_F(GuardTest, APlatformAccountOrANumberBelongsToOneMember) {
  const httplib::Params qq = {{"type", "2"}, {"open_id", "qq-open-1"}, {"oauth_name", "q"}};
  auto bindTo = [&](const std::string& uid) {
    auto params = qq;
    params.emplace("uid", uid);
    return getJson("/user/thirdLogin", params);
  };
  // 10001 has no QQ; 10002 has one of its own, so a third member is made for the second try.
  ASSERT_EQ(bindTo("10001")["comment"], "绑定成功");
  const auto weibo = getJson("/user/thirdLogin", {{"type", "3"}, {"open_id", "wb-1"}, {"oauth_name", "w"}});
  ASSERT_EQ(weibo["code"], "0");
  const auto second = bindTo(weibo["id"]);
  EXPECT_EQ(second["code"], "2");
  EXPECT_EQ(second["comment"], "此账号已与其他账号绑定");
  EXPECT_EQ(getJson("/user/thirdLogin", qq)["id"], "10001") << "the platform account still logs in to 10001";

  // A number another member has is refused, with a comment, code or no code.
  ASSERT_EQ(getJson("/user/sendYzm", {{"mobile", "13611110004"}})["code"], "0");
  const auto bound = getJson("/user/updateBindMobilePwd",
                             {{"id", weibo["id"]}, {"bingmobile", "13900139000"}, {"password", "p"}});
  EXPECT_EQ(bound["code"], "1");
  EXPECT_EQ(bound["comment"], "该手机号已注册");
  EXPECT_EQ(server().account("13900139000")->value("id", ""), "10002");
}

TEST_F(GuardTest, LongTextsAreRefusedWithAComment) {
  auto repeat = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  const std::string address = (*server().mall("10001"))["addresses"][0]["id"];
  struct Case {
    const char* name;
    const char* path;
    httplib::Params params;
    const char* comment;  // nullptr: accepted
    bool inQuery = false;
  };
  const Case cases[] = {
      {"nickname of 30", "/user/updateNick", {{"id", "10002"}, {"nick", repeat("影", 30)}}, nullptr},
      {"nickname of 31", "/user/updateNick", {{"id", "10002"}, {"nick", repeat("影", 31)}}, "昵称不能超过30个字"},
      {"profile nickname of 31", "/user/putTMuser", {{"id", "10002"}, {"nick", repeat("a", 31)}}, "昵称不能超过30个字"},
      {"feedback of 2000", "/set/feedback", {{"feedback", repeat("a", 2000)}, {"contack", "qq"}}, nullptr},
      {"feedback of 2001", "/set/feedback", {{"feedback", repeat("a", 2001)}, {"contack", "qq"}}, "反馈内容不能超过2000字"},
      // Nine bytes a character once URL-encoded: a form of some 18 KB, answered by the rule.
      {"Chinese feedback of 2000", "/set/feedback", {{"feedback", repeat("影", 2000)}, {"contack", "qq"}}, nullptr},
      {"Chinese feedback of 2001", "/set/feedback", {{"feedback", repeat("影", 2001)}, {"contack", "qq"}},
       "反馈内容不能超过2000字"},
      // In the query, as the app sends every form: a request line of some 18 KB.
      {"Chinese feedback of 2000 in the query", "/set/feedback",
       {{"feedback", repeat("影", 2000)}, {"contack", "qq"}}, nullptr, true},
      {"Chinese feedback of 2001 in the query", "/set/feedback",
       {{"feedback", repeat("影", 2001)}, {"contack", "qq"}}, "反馈内容不能超过2000字", true},
      {"address of 101", "/set/saveOrUpdateCollectAddress",
       {{"addid", address}, {"uid", "10001"}, {"name", "林"}, {"mobile", "13511112222"}, {"email", "a@b.cn"},
        {"province", "北京市"}, {"address", repeat("路", 101)}},
       "地址信息过长"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = c.inQuery ? client().Get(c.path, c.params, {}) : client().Post(c.path, c.params);
    ASSERT_TRUE(result);
    const auto reply = nlohmann::json::parse(result->body, nullptr, false);
    EXPECT_EQ(reply["code"], c.comment ? "1" : "0") << reply.dump();
    if (c.comment) {
      EXPECT_EQ(reply["comment"], c.comment);
    }
  }
  EXPECT_EQ(server().accountWithId("10002")->value("nickName", ""), repeat("影", 30));
  EXPECT_EQ(server().feedback().size(), 3u);
  EXPECT_EQ(server().requests("/set/feedback").back().query.at("feedback"), repeat("影", 2001))
      << "the long query recorded whole";
}

TEST_F(GuardTest, ABodyOverItsLimitIsRefusedFromItsHeadersAndTheLogKeepsAFewKilobytes) {
  struct Case {
    const char* path;
    std::size_t length;
  };
  const Case cases[] = {{"/user/login", std::size_t{3} << 20}, {"/user/updateAvatar", std::size_t{17} << 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The head alone: the reply must come without the body ever being sent.
    const auto raw = rawSend(server().port(),
                             std::string("POST ") + c.path +
                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                 "Content-Length: " + std::to_string(c.length) + "\r\n\r\n");
    EXPECT_EQ(raw.headers().substr(0, 12), "HTTP/1.1 413") << raw.headers();
    EXPECT_TRUE(raw.closedByServer);
  }
  EXPECT_TRUE(server().requests().empty()) << "nothing of them was handled";

  // Under the limit, a form is answered, and only its first kilobytes are kept.
  const std::string big(6000, 'x');
  auto result = client().Post("/set/feedback", "feedback=" + big + "&contack=qq", "application/x-www-form-urlencoded");
  ASSERT_TRUE(result);
  EXPECT_EQ(nlohmann::json::parse(result->body)["comment"], "反馈内容不能超过2000字");
  const auto recorded = server().requests("/set/feedback");
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].body.size(), 4096u);
  EXPECT_EQ(recorded[0].form.at("feedback").size(), 4096u);
}

// A socket that sends a byte of a request head now and then and never finishes it.
class SlowClient {
 public:
  explicit SlowClient(int port) : fd_(connectLoopback(port)) {}
  ~SlowClient() {
    if (fd_ >= 0) close(fd_);
  }
  bool connected() const { return fd_ >= 0; }
  // One more byte of "GET /main/startPage ..."; false once the server has cut the connection.
  bool drip() {
    static const std::string head = "GET /main/startPage HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    const char byte = sent_ < head.size() ? head[sent_] : 'a';
    ++sent_;
    if (send(fd_, &byte, 1, MSG_NOSIGNAL) != 1) return false;
    char reply;
    const ssize_t got = recv(fd_, &reply, 1, MSG_DONTWAIT);
    return !(got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK));
  }

 private:
  int fd_;
  std::size_t sent_ = 0;
};

TEST_F(GuardTest, SlowClientsAreCutAndANormalClientIsServedBesideThem) {
  startWith({.dataDir = Server::fixtureDataDir(), .requestTime = 2000ms});
  std::vector<std::unique_ptr<SlowClient>> slow;
  for (int i = 0; i < 24; ++i) {
    slow.push_back(std::make_unique<SlowClient>(server().port()));
    ASSERT_TRUE(slow.back()->connected());
  }
  std::atomic<bool> done{false};
  std::atomic<int> cut{0};
  // A byte every half second each: never long enough apart for a per-byte time-out.
  std::thread dripper([&] {
    std::vector<bool> alive(slow.size(), true);
    while (!done) {
      for (std::size_t i = 0; i < slow.size(); ++i) {
        if (alive[i] && !slow[i]->drip()) {
          alive[i] = false;
          ++cut;
        }
      }
      std::this_thread::sleep_for(500ms);
    }
  });
  // Beside them a normal client gets its answer within its own five seconds.
  httplib::Client normal("127.0.0.1", server().port());
  normal.set_read_timeout(5, 0);
  normal.set_connection_timeout(5, 0);
  auto reply = normal.Get("/main/startPage");
  ASSERT_TRUE(reply) << httplib::to_string(reply.error());
  EXPECT_EQ(reply->status, 200);
  // And every slow one is cut in the end, however steadily it trickles.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (cut < static_cast<int>(slow.size()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
  }
  done = true;
  dripper.join();
  EXPECT_EQ(cut, static_cast<int>(slow.size()));
}

TEST_F(GuardTest, ParallelExchangesOfOneMemberChargeOnlyForTheOrdersTheyMake) {
  // Eight phones of 10002 (1280 points) open and commit the same goods at once, naming no
  // exchange. A later open supersedes an earlier one, so how many orders come out depends on the
  // interleaving; what never changes: each order is paid once, nothing is paid without an order,
  // and the balance never goes below zero.
  struct Case {
    const char* uuid;
    long long points;
  };
  for (const auto& c : {Case{"g104", 60}, Case{"g106", 500}}) {
    SCOPED_TRACE(c.uuid);
    const auto before = *server().mall("10002");
    const httplib::Params params = {{"id", "10002"}, {"uuid", c.uuid}, {"count", "1"}};
    std::vector<std::future<std::string>> exchanges;
    for (int i = 0; i < 8; ++i) {
      exchanges.push_back(std::async(std::launch::async, [&] {
        httplib::Client own("127.0.0.1", server().port());
        auto opened = own.Get("/found/clickExchange", params, {});
        if (!opened) return std::string("no reply");
        if (nlohmann::json::parse(opened->body)["code"] != "0") return nlohmann::json::parse(opened->body).value("comment", "");
        auto committed = own.Get("/found/sureOrder", params, {});
        return committed ? nlohmann::json::parse(committed->body).value("comment", "") : std::string("no reply");
      }));
    }
    std::multiset<std::string> comments;
    for (auto& exchange : exchanges) comments.insert(exchange.get());
    EXPECT_EQ(comments.count("兑换成功") + comments.count("积分不足") + comments.count("请重新兑换"), 8u);
    const auto after = *server().mall("10002");
    const auto made = static_cast<long long>(after["orders"].size() - before["orders"].size());
    EXPECT_GE(made, 1);
    EXPECT_LE(made, static_cast<long long>(comments.count("兑换成功")));
    const long long balance = std::stoll(after["integral"].get<std::string>());
    EXPECT_EQ(std::stoll(before["integral"].get<std::string>()) - balance, made * c.points) << "each order paid once";
    EXPECT_GE(balance, 0);
    // The last commit asked again (its reply lost) is that order's success, and makes none.
    EXPECT_EQ(getJson("/found/sureOrder", params)["comment"], "兑换成功");
    EXPECT_EQ((*server().mall("10002"))["orders"].size(), after["orders"].size());
  }
}

TEST_F(GuardTest, AMemberWhoOpensAnExchangeTwiceIsChargedOnce) {
  // Two phones (or a retried open), then two commits at the same moment that name no exchange,
  // as earlier builds send them: one order, one charge, both told of that order's success.
  const httplib::Params params = {{"id", "10002"}, {"uuid", "g104"}, {"count", "1"}};
  const auto before = *server().mall("10002");
  ASSERT_EQ(getJson("/found/clickExchange", params)["code"], "0");
  ASSERT_EQ(getJson("/found/clickExchange", params)["code"], "0");
  std::vector<std::future<std::string>> commits;
  for (int i = 0; i < 2; ++i) {
    commits.push_back(std::async(std::launch::async, [&] {
      httplib::Client own("127.0.0.1", server().port());
      auto committed = own.Get("/found/sureOrder", params, {});
      return committed ? nlohmann::json::parse(committed->body).value("comment", "") : std::string("no reply");
    }));
  }
  for (auto& commit : commits) EXPECT_EQ(commit.get(), "兑换成功");
  const auto after = *server().mall("10002");
  EXPECT_EQ(after["orders"].size(), before["orders"].size() + 1);
  EXPECT_EQ(std::stoll(before["integral"].get<std::string>()) - std::stoll(after["integral"].get<std::string>()), 60);
}

TEST_F(GuardTest, OfTwoPhonesOpeningAnExchangeTheLaterOneCommitsWhateverTheTiming) {
  for (const auto gap : {0s, 1s, 4s}) {
    SCOPED_TRACE(gap.count());
    const httplib::Params params = {{"id", "10002"}, {"uuid", "g104"}, {"count", "1"}};
    const auto ordersBefore = (*server().mall("10002"))["orders"].size();
    const std::string first = getJson("/found/clickExchange", params)["exchangeid"];
    passTime(gap);
    const std::string second = getJson("/found/clickExchange", params)["exchangeid"];
    auto named = [&](const std::string& id) {
      auto withId = params;
      withId.emplace("exchangeid", id);
      return getJson("/found/sureOrder", withId).value("comment", "");
    };
    EXPECT_EQ(named(first), "请重新兑换");
    EXPECT_EQ(named(second), "兑换成功");
    EXPECT_EQ((*server().mall("10002"))["orders"].size() - ordersBefore, 1u);
  }
}

TEST_F(GuardTest, AnExchangeGivenUpIsNotCommittedByTheRetryOfTheNext) {
  const httplib::Params params = {{"id", "10002"}, {"uuid", "g104"}, {"count", "1"}};
  const auto ordersBefore = (*server().mall("10002"))["orders"].size();
  ASSERT_EQ(getJson("/found/clickExchange", params)["code"], "0");  // then the member goes back
  passTime(3s);
  ASSERT_EQ(getJson("/found/clickExchange", params)["code"], "0");
  EXPECT_EQ(getJson("/found/sureOrder", params)["comment"], "兑换成功");
  // Its reply was lost; the retry is that order's success.
  EXPECT_EQ(getJson("/found/sureOrder", params)["comment"], "兑换成功");
  EXPECT_EQ((*server().mall("10002"))["orders"].size() - ordersBefore, 1u);
}

TEST_F(GuardTest, OneAddressGetsAFewCodesAndAccountsInTenMinutes) {
  startWith({.codesPerAddress = 3, .accountsPerAddress = 2});
  const std::string busy = "操作过于频繁，请稍后再试";
  // Refusals for other reasons use none of the allowance.
  EXPECT_EQ(comment("/user/sendYzm", {{"mobile", "123"}}), "请输入正确的手机号码");
  EXPECT_EQ(comment("/user/regist", {{"mobile", "13611113001"}, {"password", "p"}}), "请先获取验证码");
  for (const char* mobile : {"13611113001", "13611113002", "13611113003"}) {
    EXPECT_EQ(comment("/user/sendYzm", {{"mobile", mobile}}), "验证码已发送") << mobile;
  }
  EXPECT_EQ(comment("/user/sendYzm", {{"mobile", "13611113004"}}), busy);
  EXPECT_EQ(comment("/user/wjmmSendYzm", {{"mobile", kKnownMobile}}), busy);
  EXPECT_FALSE(server().smsCode("13611113004"));

  EXPECT_EQ(comment("/user/regist", {{"mobile", "13611113001"}, {"password", "p"}}), "注册成功");
  EXPECT_EQ(getJson("/user/thirdLogin", {{"type", "2"}, {"open_id", "new-qq"}})["isFirst"], 1);
  EXPECT_EQ(comment("/user/regist", {{"mobile", "13611113002"}, {"password", "p"}}), busy);
  EXPECT_EQ(comment("/user/thirdLogin", {{"type", "3"}, {"open_id", "new-weibo"}}), busy);
  EXPECT_EQ(getJson("/user/thirdLogin", {{"type", "2"}, {"open_id", "new-qq"}})["isFirst"], 0)
      << "an account made earlier still logs in";
  EXPECT_FALSE(server().account("13611113002"));

  passTime(10min + 1s);
  EXPECT_EQ(comment("/user/sendYzm", {{"mobile", "13611113004"}}), "验证码已发送");
  EXPECT_EQ(comment("/user/regist", {{"mobile", "13611113004"}, {"password", "p"}}), "注册成功");
}

TEST_F(GuardTest, ANumberSpendsItsOwnShareOfCodesBeforeTheAddresss) {
  startWith({.codesPerNumber = 2, .codesPerAddress = 3});
  struct Step {
    const char* mobile;
    const char* comment;
  };
  // A minute apart: a number gets one code a minute whatever its share.
  const Step steps[] = {
      {"13611115001", "验证码已发送"},
      {"13611115001", "验证码已发送"},
      {"13611115001", "操作过于频繁，请稍后再试"},  // the number's two are spent
      {"13611115002", "验证码已发送"},              // the refusal above took none of the address's
      {"13611115003", "操作过于频繁，请稍后再试"},  // the address's three are spent
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.mobile);
    EXPECT_EQ(comment("/user/sendYzm", {{"mobile", step.mobile}}), step.comment);
    passTime(61s);
  }
}

TEST_F(GuardTest, CodesPastAllUseAreDropped) {
  TempDataDir folder;
  const auto file = folder.path() / "state.sqlite";
  startWith({.state = file.string()});
  for (const char* mobile : {"13611114001", "13611114002", "13611114003"}) {
    ASSERT_EQ(comment("/user/sendYzm", {{"mobile", mobile}}), "验证码已发送");
  }
  passTime(10min + 1s);
  ASSERT_EQ(comment("/user/sendYzm", {{"mobile", "13611114004"}}), "验证码已发送");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT group_concat(mobile) FROM sms_codes", -1, &statement, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))), "13611114004");
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

TEST(PasswordHashing, HoldsUpNoOtherRequest) {
  // A hash of the cost people's data gets, slow enough to be seen.
  auto options = testOptions();
  options.passwordCost = 15;
  Server server(options);
  ASSERT_TRUE(server.start());
  std::atomic<bool> loggedIn{false};
  std::thread login([&] {
    httplib::Client own("127.0.0.1", server.port());
    auto reply = own.Get("/user/login?mobile=13800138000&password=123456");
    EXPECT_TRUE(reply && nlohmann::json::parse(reply->body)["code"] == "0");
    loggedIn = true;
  });
  ASSERT_TRUE(server.waitForRequest("/user/login", 10s));
  // Reads while the login hashes: each waiting for the store would end with the login, so at
  // most one (that came before it) would be answered before.
  httplib::Client reader("127.0.0.1", server.port());
  int answeredDuring = 0;
  for (int i = 0; i < 200 && !loggedIn; ++i) {
    auto read = reader.Get("/set/isSign?id=10001");
    ASSERT_TRUE(read);
    if (!loggedIn) ++answeredDuring;
  }
  login.join();
  EXPECT_GE(answeredDuring, 5) << "reads answered while the login hashed";
}

TEST(ServerControl, ControlPathsAnswerOnlyWhenAskedForAndNeverWithAPassword) {
  for (bool control : {false, true}) {
    SCOPED_TRACE(control);
    auto options = testOptions();
    options.control = control;
    Server server(options);
    ASSERT_TRUE(server.start());
    const auto raw = rawGet(server.port(), "/__control/account?mobile=" + std::string(kKnownMobile));
    EXPECT_EQ(raw.headers().substr(0, 12), control ? "HTTP/1.1 200" : "HTTP/1.1 404");
    EXPECT_EQ(raw.body().find(kKnownPassword), std::string::npos);
    EXPECT_EQ(raw.body().find("scrypt"), std::string::npos);
    EXPECT_EQ(raw.body().find("password"), std::string::npos);
    if (control) {
      EXPECT_EQ(nlohmann::json::parse(raw.body())["id"], "10001");
    }
    EXPECT_EQ(rawGet(server.port(), "/__control/requests").headers().substr(0, 12),
              control ? "HTTP/1.1 200" : "HTTP/1.1 404");
  }
}

}  // namespace
}  // namespace filmframe::server::testing
