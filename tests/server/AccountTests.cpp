// The account paths over real HTTP: login, SMS codes, registration and password reset.
#include <set>
#include <string>

#include "ServerTestSupport.h"

namespace filmframe::server::testing {
namespace {


// Sends requests for login, codes, registration and reset to a running server, and compares the
// code and comment in each JSON reply with the server object's own view of accounts and pending
// codes. The fixture tests go through two small helpers, while the plain tests build servers
// themselves because they need special options or two at once. A code request leaves a code
// pending under its number, and a later successful registration or reset uses it up. Requests
// inside a test therefore depend on the ones before them and cannot be reordered freely.
class AccountTest : public ServerTest {
 protected:
  nlohmann::json login(const std::string& mobile, const std::string& password) {
    return getJson("/user/login", {{"mobile", mobile}, {"password", password}});
  }
  nlohmann::json sendCode(const std::string& path, const std::string& mobile) {
    return getJson(path, {{"mobile", mobile}});
  }
};

// One row of the login table. The expected code is text, "0" for success and "1" for refusal,
// because the server sends it as a JSON string.
struct LoginCase {
  const char* name;
  const char* mobile;
  const char* password;
  const char* code;
  const char* comment;
};

TEST_F(AccountTest, LoginChecksMobileAndPassword) {
  // An empty password counts as a wrong one, while an empty mobile has a comment of its own
  // instead of the one for an unknown user.
  const LoginCase cases[] = {
      {"right password", kKnownMobile, kKnownPassword, "0", "登录成功"},
      {"wrong password", kKnownMobile, "654321", "1", "密码错误"},
      {"empty password", kKnownMobile, "", "1", "密码错误"},
      {"password of another account", kKnownMobile, "film2015", "1", "密码错误"},
      {"unknown mobile", "13700000000", kKnownPassword, "1", "用户不存在"},
      {"empty mobile", "", kKnownPassword, "1", "请输入手机号码"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = login(c.mobile, c.password);
    // A missing key becomes an empty string here, so it shows up as a failed comparison.
    EXPECT_EQ(reply.value("code", ""), c.code);
    EXPECT_EQ(reply.value("comment", ""), c.comment);
    // Holds for refusals and for the successful row alike: the reply has no password key at its
    // top level.
    EXPECT_FALSE(reply.contains("password"));
  }
}

TEST_F(AccountTest, LoginReplyCarriesTheUserFieldsBesideTheCode) {
  const auto reply = login(kKnownMobile, kKnownPassword);
  EXPECT_EQ(reply["id"], "10001");
  EXPECT_EQ(reply["nickName"], "光影旅人");
  EXPECT_EQ(reply["mobile"], kKnownMobile);
  EXPECT_EQ(reply["isBindWeiXin"], "1");
  EXPECT_EQ(reply["createtime"], "2015-03-12 09:30:00");
  // The avatar is a picture of this server, whatever port it got.
  const std::string avatar = reply.value("avatar", "");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. It
  // has to stop the test on failure, because the next request cuts the base address off by length.
  ASSERT_EQ(avatar.rfind(server().baseUrl() + "/pic/", 0), 0u) << avatar;
  auto picture = client().Get(avatar.substr(server().baseUrl().size()).c_str());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  // A 200 status could come with any body, so the bytes must also decode as a picture.
  EXPECT_TRUE(decodePng(picture->body));
}

TEST_F(AccountTest, LoginAcceptsAPostedForm) {
  // The parameters travel in the request body as a form instead of in the address, and the reply
  // must be the same as for a GET.
  auto result = client().Post(
      "/user/login", httplib::Params{{"mobile", kKnownMobile}, {"password", kKnownPassword}});
  ASSERT_TRUE(result);
  const auto reply = nlohmann::json::parse(result->body);
  EXPECT_EQ(reply["code"], "0");
  EXPECT_EQ(reply["id"], "10001");
}

TEST_F(AccountTest, RegistrationTakesACodeThenTheNewAccountLogsIn) {
  const std::string mobile = "13612345678";
  // Registration needs a code pending for this number, so this request has to come first.
  const auto code = sendCode("/user/sendYzm", mobile);
  ASSERT_EQ(code["code"], "0") << code.dump();
  EXPECT_EQ(code["allRecord"]["yzm"], kSampleCode);
  EXPECT_EQ(server().smsCode(mobile), kSampleCode);

  // No code is sent along: a pending one for the number is enough.
  const auto registered = getJson("/user/regist", {{"mobile", mobile}, {"password", "secret1"}});
  ASSERT_EQ(registered["code"], "0") << registered.dump();
  EXPECT_EQ(registered["comment"], "注册成功");
  EXPECT_FALSE(server().smsCode(mobile)) << "a code serves once";

  const auto reply = login(mobile, "secret1");
  EXPECT_EQ(reply["code"], "0") << reply.dump();
  EXPECT_EQ(reply["mobile"], mobile);
  // Login must find the record that registration created, not a second one, and the next check
  // keeps it apart from the sample account.
  EXPECT_EQ(reply["id"], registered["id"]);
  EXPECT_NE(reply["id"], "10001");
  EXPECT_EQ(login(mobile, "secret2")["comment"], "密码错误");

  // The number is taken now, for codes and for registration.
  EXPECT_EQ(sendCode("/user/sendYzm", mobile)["comment"], "该手机号已注册");
  // The code was used up above, yet the refusal speaks of a registered number, so that check comes
  // before the one for a pending code.
  EXPECT_EQ(getJson("/user/regist", {{"mobile", mobile}, {"password", "x"}})["comment"],
            "该手机号已注册");
}

TEST_F(AccountTest, RegistrationIsRefusedWithoutAValidCodeForThatNumber) {
  // Only this number has a code pending. The rows for 13611111111 therefore get past that check
  // and fail on the wrong code or the empty password, while 13622222222 fails on the check itself.
  ASSERT_EQ(sendCode("/user/sendYzm", "13611111111")["code"], "0");
  struct Case {
    const char* name;
    httplib::Params params;
    const char* comment;
  };
  const Case cases[] = {
      // The phone compares the typed code; the server sees only the number, so a code asked for
      // one number must not register another.
      {"code asked for another number",
       {{"mobile", "13622222222"}, {"password", "p"}},
       "请先获取验证码"},
      {"wrong code sent along",
       {{"mobile", "13611111111"}, {"password", "p"}, {"yzm", "000000"}},
       "验证码错误"},
      {"no password", {{"mobile", "13611111111"}, {"password", ""}}, "请输入密码"},
      {"not a mobile number", {{"mobile", "1361111"}, {"password", "p"}}, "请输入正确的手机号码"},
      {"registered number", {{"mobile", kKnownMobile}, {"password", "p"}}, "该手机号已注册"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = getJson("/user/regist", c.params);
    EXPECT_EQ(reply["code"], "1");
    EXPECT_EQ(reply["comment"], c.comment);
  }
  // A refused registration must not leave a half-made account behind.
  EXPECT_FALSE(server().account("13622222222"));
  // The refusals did not use the code up.
  const auto reply =
      getJson("/user/regist", {{"mobile", "13611111111"}, {"password", "p"}, {"yzm", kSampleCode}});
  EXPECT_EQ(reply["code"], "0") << reply.dump();
}

// The two paths mirror each other: registration codes need an unknown number, reset codes a known
// one.
TEST_F(AccountTest, CodePathsTellNewNumbersFromKnownOnes) {
  struct Case {
    const char* path;
    const char* mobile;
    const char* code;
    const char* comment;
  };
  // The last three rows fail on the form of the number: empty, a letter among eleven characters,
  // and eleven digits that start with 2. The reset path answers the last with the number comment,
  // not with the unknown user one, so form is checked before lookup.
  const Case cases[] = {
      {"/user/sendYzm", "13655555555", "0", "验证码已发送"},
      {"/user/sendYzm", kKnownMobile, "1", "该手机号已注册"},
      {"/user/wjmmSendYzm", kKnownMobile, "0", "验证码已发送"},
      {"/user/wjmmSendYzm", "13655555556", "1", "用户不存在"},
      {"/user/sendYzm", "", "1", "请输入正确的手机号码"},
      {"/user/sendYzm", "1365555555a", "1", "请输入正确的手机号码"},
      {"/user/wjmmSendYzm", "23800138000", "1", "请输入正确的手机号码"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.mobile);
    const auto reply = sendCode(c.path, c.mobile);
    EXPECT_EQ(reply["code"], c.code);
    EXPECT_EQ(reply["comment"], c.comment);
    // The record that carries the code must be present exactly when the request succeeded. A known
    // number sent to sendYzm gets "1" and no allRecord.
    EXPECT_EQ(reply.contains("allRecord"), std::string(c.code) == "0");
  }
}

// The steps share one account and build on each other: first no code is pending, then one is
// requested, then refusals leave the password alone until the reset goes through.
TEST_F(AccountTest, PasswordResetChecksACodeSentAlongAndReplacesThePassword) {
  // A code sent along must be a reset code of that number, and the right one.
  EXPECT_EQ(getJson("/user/forgetPw",
                    {{"mobile", kKnownMobile}, {"password", "new-pass"}, {"yzm", kSampleCode}})["comment"],
            "请先获取验证码");
  ASSERT_EQ(sendCode("/user/wjmmSendYzm", kKnownMobile)["code"], "0");
  EXPECT_EQ(
      getJson("/user/forgetPw",
              {{"mobile", kKnownMobile}, {"password", "new-pass"}, {"yzm", "111111"}})["comment"],
      "验证码错误");
  EXPECT_EQ(getJson("/user/forgetPw", {{"mobile", "13700000000"}, {"password", "x"}})["comment"],
            "用户不存在");
  EXPECT_EQ(getJson("/user/forgetPw", {{"mobile", kKnownMobile}, {"password", ""}})["comment"],
            "请输入密码");

  // A code is pending but not sent along, and the reset still succeeds, because yzm is compared
  // only when the request has it.
  const auto reset =
      getJson("/user/forgetPw", {{"mobile", kKnownMobile}, {"password", "new-pass"}});
  ASSERT_EQ(reset["code"], "0") << reset.dump();
  // The old password must stop working, otherwise the new one would have been added beside it.
  EXPECT_EQ(login(kKnownMobile, kKnownPassword)["comment"], "密码错误");
  EXPECT_EQ(login(kKnownMobile, "new-pass")["code"], "0");
  EXPECT_FALSE(server().smsCode(kKnownMobile)) << "the reset used the code up";
  // The logged-in password change goes out without a code.
  EXPECT_EQ(getJson("/user/forgetPw", {{"mobile", kKnownMobile}, {"password", "again"}})["code"],
            "0");
  EXPECT_EQ(login(kKnownMobile, "again")["code"], "0");
}

TEST(AccountCodes, WithoutAFixedCodeEachRequestGetsSixRandomDigits) {
  TempDataDir data;  // no config.json
  // Declared after the folder, so the server is destroyed before the folder it was given.
  Server server(testOptions({.dataDir = data.path()}));
  ASSERT_TRUE(server.start());
  httplib::Client client("127.0.0.1", server.port());
  std::set<std::string> codes;
  for (int i = 0; i < 4; ++i) {
    // The loop counter completes an eleven-digit number, 13600000000 to 13600000003, so each
    // request is for a different unregistered number.
    const std::string mobile = "1360000000" + std::to_string(i);
    auto result = client.Get(("/user/sendYzm?mobile=" + mobile).c_str());
    ASSERT_TRUE(result);
    const std::string code = nlohmann::json::parse(result->body)["allRecord"]["yzm"];
    // The code is text, so leading zeros count: "004217" still has six characters.
    EXPECT_EQ(code.size(), 6u);
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
    EXPECT_EQ(server.smsCode(mobile), code);
    codes.insert(code);
  }
  // Asks for two different codes among the four, not four different ones, since random codes may
  // repeat now and then.
  EXPECT_GT(codes.size(), 1u);
}

TEST(AccountCodes, AnOptionCodeOverridesTheDataFolders) {
  // The option alone fixes the code, so a single request is enough to show that it wins.
  Server server(testOptions({.smsCode = "135790"}));
  ASSERT_TRUE(server.start());
  httplib::Client client("127.0.0.1", server.port());
  auto result = client.Get("/user/sendYzm?mobile=13600000000");
  ASSERT_TRUE(result);
  EXPECT_EQ(nlohmann::json::parse(result->body)["allRecord"]["yzm"], "135790");
}

TEST(AccountState, EachServerKeepsItsOwnAccounts) {
  // Both servers run at the same time in one process, which would expose accounts kept in shared
  // static state.
  Server first;
  Server second(testOptions());
  ASSERT_TRUE(first.start());
  ASSERT_TRUE(second.start());
  EXPECT_NE(first.port(), second.port());
  httplib::Client client("127.0.0.1", first.port());
  // Leaves a code pending on the first server, without which the registration below would be
  // refused.
  ASSERT_TRUE(client.Get("/user/sendYzm?mobile=13688888888"));
  auto registered = client.Get("/user/regist?mobile=13688888888&password=p");
  ASSERT_TRUE(registered);
  EXPECT_EQ(nlohmann::json::parse(registered->body)["code"], "0");
  EXPECT_TRUE(first.account("13688888888"));
  EXPECT_FALSE(second.account("13688888888"));
  // The second server still has its sample account and password, so it is running with data of its
  // own and is not merely empty.
  ASSERT_TRUE(second.account(kKnownMobile));
  EXPECT_TRUE(second.passwordIs(kKnownMobile, kKnownPassword));
}

}  // namespace
}  // namespace filmframe::server::testing
