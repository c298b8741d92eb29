// The server's account state over real HTTP: social logins and binding, phone binding and change,
// the profile, the avatar, daily sign-in with points, feedback, and the state file.
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ServerTestSupport.h"

namespace filmframe::server::testing {
namespace {

constexpr const char* kOtherMobile = "13900139000";  // id 10002, QQ and Weibo bound

// Adds the requests that several tests share to a server which the fixture starts anew for each
// test, so no test sees another's accounts or points.
class StateTest : public ServerTest {
 protected:
  // Without uid the request is a plain social login; with one it asks to bind the platform account
  // to that user. An empty uid is still sent, which is a different case from leaving it out.
  nlohmann::json socialLogin(const std::string& type, const std::string& openId,
                             std::optional<std::string> uid = std::nullopt) {
    // Token and name are derived from the open id, so a test can predict the nickname: "qq-open-1"
    // gives "小qq-open-1".
    httplib::Params params{{"open_id", openId},       {"access_token", "token-" + openId},
                           {"oauth_name", "小" + openId}, {"oauth_iconurl", "http://x/i.png"},
                           {"type", type}};
    if (uid) params.emplace("uid", *uid);
    return getJson("/user/thirdLogin", params);
  }
  // Takes a real JPEG from the server's own picture route, so no image file is needed. It is empty
  // when there was no reply, which callers have to check.
  std::string jpeg() {
    auto picture = client().Get("/pic/face.jpg?w=32&h=32");
    return picture ? picture->body : std::string();
  }
  // Sends a multipart form. The file name ends in ".JPG", while the address expected later is
  // built from the account id and a counter and ends in ".jpg".
  httplib::Result uploadAvatar(const std::string& id, const std::string& bytes) {
    return client().Post("/user/updateAvatar",
                         httplib::MultipartFormDataItems{{"id", id, "", ""},
                                                         {"avatar", bytes, "0123456789abcdef0123456789abcdef.JPG", "image/jpeg"}});
  }
};

// The account is looked up by platform and open id together. isFirst is 1 on the login that
// creates it and 0 on the next, which must return the same id.
TEST_F(StateTest, ASocialLoginCreatesAnAccountWithoutANumberOnceAndFindsItAfterwards) {
  const auto first = socialLogin("2", "qq-open-1");
  ASSERT_EQ(first["code"], "0") << first.dump();
  EXPECT_EQ(first["isFirst"], 1);
  EXPECT_EQ(first["mobile"], "");
  EXPECT_EQ(first["isBindQQ"], "1");
  EXPECT_EQ(first["nickName"], "小qq-open-1");
  const auto again = socialLogin("2", "qq-open-1");
  EXPECT_EQ(again["isFirst"], 0);
  EXPECT_EQ(again["id"], first["id"]);
  // The same open id on another platform is another person.
  EXPECT_NE(socialLogin("3", "qq-open-1")["id"], first["id"]);

  // Types outside the supported platforms, an empty type among them, are refused rather than
  // creating an account.
  for (const char* type : {"0", "5", ""}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(socialLogin(type, "x")["code"], "1");
  }
  EXPECT_EQ(socialLogin("1", "")["code"], "1");
}

// Code "2" is kept for a platform account that belongs to somebody else; the other refusals here
// answer "1". The stranger has to log in first so that the open id is already owned when 10001
// asks for it.
TEST_F(StateTest, BindingAPlatformAccountOfAnotherUserIsRefusedWithCodeTwo) {
  const std::string stranger = socialLogin("2", "qq-stranger")["id"];
  const auto taken = socialLogin("2", "qq-stranger", std::string("10001"));
  EXPECT_EQ(taken["code"], "2");
  EXPECT_EQ(taken["comment"], "此账号已与其他账号绑定");
  // The refused binding must leave the account as it was, so this reads the server's state and not
  // only the reply.
  EXPECT_EQ((*server().accountWithId("10001"))["isBindQQ"], "0");

  const auto bound = socialLogin("2", "qq-mine", std::string("10001"));
  ASSERT_EQ(bound["code"], "0") << bound.dump();
  EXPECT_EQ(bound["id"], "10001");
  EXPECT_EQ((*server().accountWithId("10001"))["isBindQQ"], "1");
  // Logging in with it now reaches the account it was bound to.
  EXPECT_EQ(socialLogin("2", "qq-mine")["id"], "10001");
  // One account per platform: a second QQ account is refused.
  EXPECT_EQ(socialLogin("2", "qq-second", std::string("10001"))["code"], "1");
  EXPECT_EQ(socialLogin("2", "qq-x", std::string("99999"))["comment"], "用户不存在");
  // An empty uid must be refused as an unknown user, not treated as a login without uid, which
  // would create a new account.
  EXPECT_EQ(socialLogin("2", "qq-x", std::string(""))["comment"], "用户不存在");
  EXPECT_NE(stranger, "10001");
}

// An account may drop a platform only while another platform or a phone number remains. The test
// walks one account from a single platform to two and back to one, then tries an account with a
// number.
TEST_F(StateTest, UnbindingKeepsAWayToSignIn) {
  // A social account without a number, bound to QQ only, then to Douban as well.
  const std::string id = socialLogin("2", "qq-only")["id"];
  struct Case {
    const char* name;
    std::string uid;
    const char* type;
    const char* comment;
  };
  // All four rows are refused, so the account still has exactly its QQ binding when the loop ends,
  // and the steps below rely on that.
  const Case cases[] = {
      {"the only way", id, "2", "不能解绑唯一账号！"},
      {"not bound", id, "1", "未绑定该账号"},
      {"bad type", id, "7", "不支持的登录方式"},
      {"unknown user", "99999", "2", "用户不存在"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = getJson("/user/unbundlingThird", {{"uid", c.uid}, {"type", c.type}});
    EXPECT_EQ(reply["code"], "1");
    EXPECT_EQ(reply["comment"], c.comment);
  }
  // With type "4" added, type "2" may go; that makes "4" the only way left, so the next request is
  // refused.
  ASSERT_EQ(socialLogin("4", "db-1", id)["code"], "0");
  EXPECT_EQ(getJson("/user/unbundlingThird", {{"uid", id}, {"type", "2"}})["code"], "0");
  EXPECT_EQ(getJson("/user/unbundlingThird", {{"uid", id}, {"type", "4"}})["comment"],
            "不能解绑唯一账号！");
  // With a phone number every platform may go.
  EXPECT_EQ(getJson("/user/unbundlingThird", {{"uid", "10001"}, {"type", "1"}})["code"], "0");
  EXPECT_EQ((*server().accountWithId("10001"))["isBindWeiXin"], "0");
}

// Binding a first number and changing an existing one follow the same rules: the number must be
// free and must have been sent a code. The refusals come first, then one account goes through both
// routes.
TEST_F(StateTest, BindingAndChangingANumberNeedItsOwnCodeAndAFreeNumber) {
  const std::string id = socialLogin("1", "wx-bind")["id"];
  // The one code sent before the table. Rows using this number fail for another reason, while rows
  // with 13711119999 fail because no code went there.
  ASSERT_EQ(getJson("/user/sendYzm", {{"mobile", "13711110000"}})["code"], "0");
  struct Case {
    const char* name;
    const char* path;
    httplib::Params params;
    const char* comment;
  };
  // The order of checks shows in the messages: kOtherMobile never got a code, yet the answer is
  // that the number is registered, so that check comes before the code. Likewise a malformed
  // number is reported as such and not as lacking a code.
  const Case cases[] = {
      {"code went to another number", "/user/updateBindMobilePwd",
       {{"id", id}, {"bingmobile", "13711119999"}, {"password", "p"}}, "请先获取验证码"},
      {"number in use", "/user/updateBindMobilePwd",
       {{"id", id}, {"bingmobile", kOtherMobile}, {"password", "p"}}, "该手机号已注册"},
      {"no password", "/user/updateBindMobilePwd",
       {{"id", id}, {"bingmobile", "13711110000"}, {"password", ""}}, "请输入密码"},
      {"account has a number", "/user/updateBindMobilePwd",
       {{"id", "10001"}, {"bingmobile", "13711110000"}, {"password", "p"}}, "该账号已绑定手机号"},
      {"unknown account", "/user/updateBindMobilePwd",
       {{"id", ""}, {"bingmobile", "13711110000"}, {"password", "p"}}, "用户不存在"},
      {"change to a number in use", "/user/updateMobile",
       {{"id", "10001"}, {"mobile", kOtherMobile}}, "该手机号已注册"},
      {"change without a code", "/user/updateMobile",
       {{"id", "10001"}, {"mobile", "13711119999"}}, "请先获取验证码"},
      {"change to a bad number", "/user/updateMobile",
       {{"id", "10001"}, {"mobile", "1371111"}}, "请输入正确的手机号码"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = getJson(c.path, c.params);
    EXPECT_EQ(reply["code"], "1");
    EXPECT_EQ(reply["comment"], c.comment);
  }
  // None of the refused requests may have attached a number to the account.
  EXPECT_EQ((*server().accountWithId(id))["mobile"], "");

  // No new code is requested here, so this also shows that the refused attempts above did not use
  // up the first one.
  const auto bound = getJson("/user/updateBindMobilePwd",
                             {{"id", id}, {"bingmobile", "13711110000"}, {"password", "pw"}});
  ASSERT_EQ(bound["code"], "0") << bound.dump();
  // The new number and password must lead to the same account, not to a second one.
  EXPECT_EQ(getJson("/user/login", {{"mobile", "13711110000"}, {"password", "pw"}})["id"], id);

  // The first code belonged to the old number, so the change needs one sent to the new number.
  ASSERT_EQ(getJson("/user/sendYzm", {{"mobile", "13722220000"}})["code"], "0");
  ASSERT_EQ(getJson("/user/updateMobile", {{"id", id}, {"mobile", "13722220000"}})["code"], "0");
  EXPECT_FALSE(server().account("13711110000")) << "the old number is free again";
  EXPECT_EQ((*server().account("13722220000"))["id"], id);
  EXPECT_FALSE(server().smsCode("13722220000")) << "a code serves once";
}

// The rows run in order against one account, and each expects the state left by all rows before
// it. Moving, adding or removing a row therefore changes what later rows must expect.
TEST_F(StateTest, ProfileEditsAreCheckedAndKept) {
  struct Case {
    const char* name;
    const char* path;
    httplib::Params params;
    const char* code;
    const char* sex;
    const char* birthday;
    const char* nick;
  };
  // Starting from 10002: "胶片少女", sex "1", born 1994-11-02.
  const Case cases[] = {
      {"fill-in in words", "/user/putTMuser",
       {{"id", "10002"}, {"nick", "新名"}, {"sex", "男"}, {"birthday", "1980-01-31"}}, "0", "0",
       "1980-01-31", "新名"},
      {"empty birthday and nick keep the old", "/user/putTMuser",
       {{"id", "10002"}, {"nick", ""}, {"sex", "女"}, {"birthday", ""}}, "0", "1", "1980-01-31",
       "新名"},
      {"impossible date", "/user/putTMuser",
       {{"id", "10002"}, {"sex", "男"}, {"birthday", "1990-02-30"}}, "1", "1", "1980-01-31", "新名"},
      {"sex as a code", "/user/updateSex", {{"id", "10002"}, {"sex", "0"}}, "0", "0", "1980-01-31",
       "新名"},
      {"unknown sex", "/user/updateSex", {{"id", "10002"}, {"sex", "x"}}, "1", "0", "1980-01-31",
       "新名"},
      {"birthday", "/user/updateBirthday", {{"id", "10002"}, {"birthday", "1950-06-01"}}, "0", "0",
       "1950-06-01", "新名"},
      {"birthday in the future", "/user/updateBirthday",
       {{"id", "10002"}, {"birthday", "2999-01-01"}}, "1", "0", "1950-06-01", "新名"},
      {"empty birthday", "/user/updateBirthday", {{"id", "10002"}, {"birthday", ""}}, "1", "0",
       "1950-06-01", "新名"},
      {"nick", "/user/updateNick", {{"id", "10002"}, {"nick", "影子"}}, "0", "0", "1950-06-01",
       "影子"},
      {"empty nick", "/user/updateNick", {{"id", "10002"}, {"nick", ""}}, "1", "0", "1950-06-01",
       "影子"},
      {"unknown id", "/user/updateNick", {{"id", "77"}, {"nick", "z"}}, "1", "0", "1950-06-01",
       "影子"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(getJson(c.path, c.params)["code"], c.code);
    // Read from the server after every row, refused ones included, so a partial write shows up
    // even when the reply code is right.
    const auto account = *server().accountWithId("10002");
    EXPECT_EQ(account["sex"], c.sex);
    EXPECT_EQ(account["birthday"], c.birthday);
    EXPECT_EQ(account["nickName"], c.nick);
  }
  const auto record = getJson("/user/getTMuser", {{"id", "10002"}});
  // This route wraps the profile in a one-element list and uses other field names than the
  // account: nick for nickName and point for integral.
  ASSERT_EQ(record["allRecord"].size(), 1u) << record.dump();
  EXPECT_EQ(record["allRecord"][0]["nick"], "影子");
  EXPECT_EQ(record["allRecord"][0]["point"], "1280");
  EXPECT_EQ(record["allRecord"][0]["mobile"], kOtherMobile);
  EXPECT_EQ(getJson("/user/getTMuser", {{"id", ""}})["comment"], "用户不存在");
}

// Each accepted upload raises a per-account number in the address, so a client that cached the old
// picture sees a new one.
TEST_F(StateTest, AnUploadedAvatarGetsANewAddressEachTimeAndIsServed) {
  const std::string picture = jpeg();
  ASSERT_FALSE(picture.empty());
  std::string previous;
  for (int n = 1; n <= 2; ++n) {
    auto result = uploadAvatar("10001", picture);
    ASSERT_TRUE(result);
    const auto reply = nlohmann::json::parse(result->body);
    ASSERT_EQ(reply["code"], "0") << reply.dump();
    EXPECT_EQ(reply["comment"], "上传成功");
    const std::string url = (*server().accountWithId("10001"))["avatar"];
    // The first upload gives /avatar/10001-1.jpg and the second /avatar/10001-2.jpg.
    EXPECT_EQ(url, server().baseUrl() + "/avatar/10001-" + std::to_string(n) + ".jpg");
    EXPECT_NE(url, previous);
    previous = url;
    // The client wants a path, so the base URL is cut off the front of the stored address.
    auto served = client().Get(url.substr(server().baseUrl().size()).c_str());
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    // The picture is served byte for byte as uploaded, not encoded again.
    EXPECT_EQ(served->body, picture);
  }
  // The profile and login replies must both carry the latest address.
  EXPECT_EQ(getJson("/user/getTMuser", {{"id", "10001"}})["allRecord"][0]["headphoto"], previous);
  EXPECT_EQ(getJson("/user/login", {{"mobile", kKnownMobile}, {"password", "123456"}})["avatar"],
            previous);

  struct Case {
    const char* name;
    const char* id;
    std::string bytes;
    const char* comment;
  };
  // The first two rows send a valid picture, so only the id can be the reason for refusal; the
  // last has a valid id and bytes that are no picture.
  const Case cases[] = {
      {"unknown id", "424242", picture, "用户不存在"},
      {"empty id", "", picture, "用户不存在"},
      {"not a picture", "10001", "hello", "头像格式不正确"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = uploadAvatar(c.id, c.bytes);
    ASSERT_TRUE(result);
    const auto reply = nlohmann::json::parse(result->body);
    EXPECT_EQ(reply["code"], "1");
    EXPECT_EQ(reply["comment"], c.comment);
  }
  EXPECT_EQ((*server().accountWithId("10001"))["avatar"], previous);
  // 10001-3 is the number a third accepted upload would have taken, so it must not exist after the
  // refused ones. The others have no usable number or no account id.
  for (const char* missing : {"/avatar/10001-3.jpg", "/avatar/10001-x.jpg", "/avatar/-1.jpg"}) {
    auto result = client().Get(missing);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404) << missing;
  }
}

// isSign is 1 while the member can still sign in today and 0 once it is done. The fixture's clock
// stands still, so both attempts fall on the same day even if the test runs across midnight.
TEST_F(StateTest, SignInEarnsPointsOnceADay) {
  EXPECT_EQ(getJson("/set/isSign", {{"id", "10001"}})["isSign"], 1);
  const auto first = getJson("/set/sign", {{"id", "10001"}});
  EXPECT_EQ(first["code"], "0") << first.dump();
  // The seeded 320 points plus 10 for the sign-in; the refused second attempt must leave 330.
  EXPECT_EQ(first["integral"], "330");
  const auto second = getJson("/set/sign", {{"id", "10001"}});
  EXPECT_EQ(second["code"], "1");
  EXPECT_EQ(second["comment"], "今天已签到");
  EXPECT_EQ((*server().accountWithId("10001"))["integral"], "330");
  EXPECT_EQ(getJson("/set/isSign", {{"id", "10001"}})["isSign"], 0);
  // Another member's day is their own.
  EXPECT_EQ(getJson("/set/isSign", {{"id", "10002"}})["isSign"], 1);
  EXPECT_EQ(getJson("/set/sign", {{"id", ""}})["comment"], "用户不存在");
  // For an unknown member the field is left out altogether, so a client cannot mistake the reply
  // for either answer.
  EXPECT_FALSE(getJson("/set/isSign", {{"id", "555"}}).contains("isSign"));
}

// Both fields must be non-empty, but they are not trimmed and the sender need not be known: a
// single space with an empty id is accepted.
TEST_F(StateTest, FeedbackIsKeptWhenItHasTextAndAContact) {
  EXPECT_EQ(getJson("/set/feedback", {{"feedback", ""}, {"contack", "a@b"}, {"id", "10001"}})["comment"],
            "请输入返回内容");
  EXPECT_EQ(getJson("/set/feedback", {{"feedback", "好"}, {"contack", ""}, {"id", "10001"}})["comment"],
            "请输入邮箱/QQ/手机号");
  // Checked before the accepted request, so that the count of one afterwards can only come from
  // it.
  EXPECT_TRUE(server().feedback().empty());
  EXPECT_EQ(getJson("/set/feedback", {{"feedback", " "}, {"contack", "qq 1"}, {"id", ""}})["code"], "0");
  ASSERT_EQ(server().feedback().size(), 1u);
  EXPECT_EQ(server().feedback()[0]["feedback"], " ");
  // The request parameter is spelled "contack", while the stored entry uses "contact".
  EXPECT_EQ(server().feedback()[0]["contact"], "qq 1");
}

// One server serves a whole test process: a reset puts back what the data folder seeds, while it
// keeps serving on the same port.
TEST_F(StateTest, AResetBringsBackTheSeededStateOnTheSamePort) {
  // Remembered before the reset, to show that the server goes on listening where existing clients
  // expect it.
  const int port = server().port();
  // These steps change three kinds of state: a new account, a member's points and an order. The
  // code has to be requested before the registration that relies on it.
  ASSERT_TRUE(client().Get("/user/sendYzm?mobile=13744440001"));
  ASSERT_TRUE(client().Get("/user/regist?mobile=13744440001&password=new"));
  ASSERT_TRUE(client().Get("/set/sign?id=10001"));
  ASSERT_TRUE(server().shipOrder("d4a5b6c7-0004-4f70-a182-goods0000004"));
  // Makes sure the sign-in took effect; otherwise finding 320 after the reset would prove nothing.
  ASSERT_EQ((*server().account("13800138000"))["integral"], "330");

  ASSERT_TRUE(server().resetState());
  EXPECT_EQ(server().port(), port);
  EXPECT_FALSE(server().account("13744440001"));
  EXPECT_EQ((*server().account("13800138000"))["integral"], "320");
  // The same points are asked for over HTTP as well, so the check covers what clients are told and
  // not just the server's own accessor.
  EXPECT_EQ(getJson("/set/getMyIntegral", {{"id", "10001"}})["integral"], "320");
  EXPECT_TRUE(server().shipOrder("d4a5b6c7-0004-4f70-a182-goods0000004")) << "waiting again";
}

// A reset is for state that lives only as long as the server. With a state file it must return
// false and leave the data alone, so the 10 points earned just before are still there.
TEST(StateFile, AStateKeptInAFileIsNotReset) {
  TempDataDir folder;
  Server server(Server::Options{.state = (folder.path() / "state.sqlite").string()});
  ASSERT_TRUE(server.start());
  httplib::Client client("127.0.0.1", server.port());
  ASSERT_TRUE(client.Get("/set/sign?id=10001"));
  EXPECT_FALSE(server.resetState());
  EXPECT_EQ((*server.account("13800138000"))["integral"], "330");
}

// The first server makes changes and is destroyed, then a second opens the same file. Seeding
// again would bring back the sample password and 320 points, so both are checked along with the
// new account.
TEST(StateFile, AccountsAndPointsSurviveARestartAndTheSeedIsUsedOnce) {
  TempDataDir folder;
  const std::string file = (folder.path() / "state.sqlite").string();
  {
    // The inner scope ends the first server before the second opens the file.
    Server server(testOptions({.state = file}));
    ASSERT_TRUE(server.start());
    httplib::Client client("127.0.0.1", server.port());
    ASSERT_TRUE(client.Get("/user/sendYzm?mobile=13744440000"));
    ASSERT_TRUE(client.Get("/user/regist?mobile=13744440000&password=kept"));
    ASSERT_TRUE(client.Get("/set/sign?id=10001"));
    // This login is what permits the password change on the next line without a code.
    ASSERT_TRUE(client.Get("/user/login?mobile=13800138000&password=123456"));
    ASSERT_TRUE(client.Get("/user/forgetPw?mobile=13800138000&password=changed"));
  }
  Server again(testOptions({.state = file}));
  ASSERT_TRUE(again.start());
  ASSERT_TRUE(again.account("13744440000"));
  EXPECT_TRUE(again.passwordIs("13744440000", "kept"));
  EXPECT_TRUE(again.passwordIs("13800138000", "changed")) << "not seeded again";
  EXPECT_EQ((*again.account("13800138000"))["integral"], "330");

  // "a-file" is an ordinary file, so no database can be created beneath it; start must report that
  // by returning false.
  folder.write("a-file", "");
  Server broken(testOptions({.state = (folder.path() / "a-file/state.sqlite").string()}));
  EXPECT_FALSE(broken.start());
}

// Prepares valid state, takes the store away and then sends one request for each kind of write.
// Each must answer with the same failure, and the state that can be read afterwards must equal the
// snapshots.
TEST(StateFile, EveryWriteTheStoreRefusesIsAnsweredAsAFailure) {
  TempDataDir folder;
  const auto file = folder.path() / "state.sqlite";
  Server server(testOptions({.state = file.string()}));
  ASSERT_TRUE(server.start());
  httplib::Client client("127.0.0.1", server.port());
  // Gives null when there was no reply and a discarded value when the body is not JSON, without
  // throwing.
  auto get = [&](const std::string& path, const httplib::Params& params) {
    auto reply = client.Get(path, params, {});
    return reply ? nlohmann::json::parse(reply->body, nullptr, false) : nlohmann::json();
  };
  // A login a moment ago lets the password change go without a code.
  ASSERT_EQ(get("/user/login", {{"mobile", "13800138000"}, {"password", "123456"}})["code"], "0");
  // Exchanges opened, an order shipped and an address known, for the writes that follow them.
  ASSERT_EQ(get("/found/clickExchange", {{"id", "10001"}, {"uuid", "g101"}, {"count", "1"}})["code"], "0");
  // A second exchange stays open beside the first, so the sureOrder and payForOrder rows below
  // each have one of their own.
  ASSERT_EQ(get("/found/clickExchange", {{"id", "10001"}, {"uuid", "g102"}, {"count", "1"}})["code"], "0");
  const std::string shipped = "d4a5b6c7-0004-4f70-a182-goods0000004";
  ASSERT_TRUE(server.shipOrder(shipped));
  // Both snapshots are taken after the preparation and before the file goes, so any difference at
  // the end comes from the requests in the table.
  const auto before = *server.account("13800138000");
  const auto mallBefore = *server.mall("10001");
  const std::string address = mallBefore["addresses"][0]["id"];
  // Deleted under the running server (a full disk does the same): it reads, and refuses writes.
  std::filesystem::remove(file);

  struct Case {
    const char* path;
    httplib::Params params;
  };
  // The inputs are meant to pass each route's own checks, so that the save is what fails. A wrong
  // password belongs here too: that login must report the failed save. As no row may change
  // anything, later rows can reuse the same address and exchanges.
  const Case cases[] = {
      {"/user/updateNick", {{"id", "10001"}, {"nick", "新名"}}},
      {"/user/updateSex", {{"id", "10001"}, {"sex", "1"}}},
      {"/user/updateBirthday", {{"id", "10001"}, {"birthday", "1990-01-02"}}},
      {"/user/putTMuser", {{"id", "10001"}, {"nick", "新名"}, {"sex", "女"}}},
      {"/set/feedback", {{"id", "10001"}, {"feedback", "好"}, {"contack", "qq"}}},
      {"/user/unbundlingThird", {{"uid", "10001"}, {"type", "1"}}},
      {"/user/sendYzm", {{"mobile", "13744440001"}}},
      {"/set/sign", {{"id", "10001"}}},
      {"/user/forgetPw", {{"mobile", "13800138000"}, {"password", "changed"}}},
      {"/user/login", {{"mobile", "13800138000"}, {"password", "wrong"}}},
      {"/user/thirdLogin", {{"type", "2"}, {"open_id", "qq-new"}, {"uid", "10001"}}},
      {"/found/clickExchange", {{"id", "10001"}, {"uuid", "g101"}, {"count", "1"}}},
      {"/found/sureOrder", {{"id", "10001"}, {"uuid", "g101"}, {"count", "1"}}},
      {"/found/payForOrder", {{"id", "10001"}, {"uuid", "g102"}, {"count", "1"}, {"addressid", address}}},
      {"/set/saveOrUpdateCollectAddress",
       {{"uid", "10001"}, {"addid", address}, {"name", "张三"}, {"mobile", "13511112222"}, {"tel", ""},
        {"email", "zs@example.com"}, {"province", "广东省 广州市 天河区"}, {"city", "广东省 广州市 天河区"}, {"address", "体育西路1号"}}},
      {"/set/setGeneralAddress", {{"uid", "10001"}, {"addid", address}}},
      {"/set/deleteAddress", {{"addid", address}}},
      {"/set/confirmReceipt", {{"uuid", shipped}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto reply = get(c.path, c.params);
    EXPECT_EQ(reply["code"], "1") << reply.dump();
    EXPECT_EQ(reply["comment"], "保存失败，请稍后再试") << "the same words on every route";
  }
  // A correct failure message is not enough: a change held in memory but not saved would show
  // here.
  EXPECT_EQ(*server.account("13800138000"), before) << "nothing changed";
  EXPECT_EQ(*server.mall("10001"), mallBefore) << "no order, charge or address change";
  EXPECT_FALSE(server.smsCode("13744440001")) << "no code went out";
  EXPECT_TRUE(server.passwordIs("13800138000", "123456"));
}

// Reads in binary, since a database holds zero bytes and the string keeps them. A file that cannot
// be opened gives an empty string.
std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The mask drops the file type and keeps the nine permission bits. When stat fails, the zeroed
// struct gives 0, which matches none of the modes expected here.
mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

TEST(StateFile, IsPrivateAndHoldsNoPasswordAsTyped) {
  TempDataDir folder;
  // The folder does not exist yet: the server has to create it, and its mode is checked as well as
  // the file's.
  const auto file = folder.path() / "made-here" / "state.sqlite";
  {
    Server server(testOptions({.state = file.string()}));
    ASSERT_TRUE(server.start());
    httplib::Client client("127.0.0.1", server.port());
    ASSERT_TRUE(client.Get("/user/sendYzm?mobile=13744440001"));
    ASSERT_TRUE(client.Get("/user/regist?mobile=13744440001&password=Tr0ub4dor-set"));
    // Shows that the password was really set; otherwise its absence from the file would mean
    // nothing.
    ASSERT_TRUE(server.passwordIs("13744440001", "Tr0ub4dor-set"));
  }
  // Read and write for the owner only; the folder also needs the execute bit to be entered, hence
  // 0700.
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(file.parent_path()), 0700u);
  const std::string bytes = fileBytes(file);
  // An empty read would let each search below pass without looking at anything.
  ASSERT_FALSE(bytes.empty());
  for (const char* password : {"Tr0ub4dor-set", kKnownPassword, "film2015"}) {
    EXPECT_EQ(bytes.find(password), std::string::npos) << password;
  }
}

// Builds a database in the older layout by hand, starts the server on it, and checks that it is
// upgraded in place: permissions tightened, the typed password gone from the bytes, and the
// accounts still usable.
TEST(StateFile, AFileOfAnEarlierBuildHasItsPasswordsHashedAndKeepsWorking) {
  TempDataDir folder;
  const auto file = folder.path() / "old.sqlite";
  {
    // As earlier builds left it: passwords as typed, codes without their times, one exchange per
    // member, readable by all.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The two accounts cover both shapes to carry over: one with a number and a typed password,
    // and one with a NULL number and an empty password. The "seeded" entry marks the file as
    // already filled.
    const char* old = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
INSERT INTO meta VALUES('seeded', '1');
CREATE TABLE accounts(id TEXT PRIMARY KEY, mobile TEXT UNIQUE, password TEXT NOT NULL DEFAULT '',
  nickName TEXT NOT NULL DEFAULT '', avatar TEXT NOT NULL DEFAULT '', avatarCount INTEGER NOT NULL DEFAULT 0,
  sex TEXT NOT NULL DEFAULT '0', birthday TEXT NOT NULL DEFAULT '', createtime TEXT NOT NULL DEFAULT '',
  integral INTEGER NOT NULL DEFAULT 0);
INSERT INTO accounts(id, mobile, password, nickName) VALUES('20001', '13744440002', 'as-typed-once', 'old');
INSERT INTO accounts(id, mobile, password, nickName) VALUES('20002', NULL, '', 'social only');
CREATE TABLE sms_codes(mobile TEXT PRIMARY KEY, code TEXT NOT NULL, purpose TEXT NOT NULL);
CREATE TABLE mall_exchanges(account_id TEXT PRIMARY KEY, exchange_key TEXT NOT NULL UNIQUE, uuid TEXT NOT NULL,
  count TEXT NOT NULL, code TEXT NOT NULL, state TEXT NOT NULL, address_id TEXT NOT NULL DEFAULT '');
INSERT INTO mall_exchanges VALUES('20001', 'k1', 'u1', '1', '111111', 'done', '');
)sql";
    ASSERT_EQ(sqlite3_exec(db, old, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // The handle is closed before the server opens the file, so the server is its only user.
    sqlite3_close(db);
    // Set explicitly so that the starting mode does not depend on the umask, and 0600 afterwards
    // must be the server's doing.
    chmod(file.c_str(), 0644);
  }
  Server server(testOptions({.state = file.string()}));
  ASSERT_TRUE(server.start());
  EXPECT_EQ(modeOf(file), 0600u);
  // Searched right after start and before any login, so the hashing must happen on opening and not
  // when the member next signs in.
  EXPECT_EQ(fileBytes(file).find("as-typed-once"), std::string::npos);
  httplib::Client client("127.0.0.1", server.port());
  // The member signs in with the same password as before, which shows that the stored hash was
  // made from it.
  auto login = client.Get("/user/login?mobile=13744440002&password=as-typed-once");
  ASSERT_TRUE(login);
  EXPECT_EQ(nlohmann::json::parse(login->body)["id"], "20001") << login->body;
  // The account with neither number nor password must survive the upgrade too.
  ASSERT_TRUE(server.accountWithId("20002"));
}

}  // namespace
}  // namespace filmframe::server::testing
