/*
 * Checks the user model's older calls, which go to paths ending in ".jsp" on the test server,
 * along with logging out. Each test sets a reply or a fault, makes the call, waits for its Outcome
 * and then compares the recorded request with what the caller was told. The login is held both in
 * the user defaults and in the shared model, so the logout tests fill both first and look at both
 * afterwards.
 */
#include <gtest/gtest.h>

#include "GatewayTestSupport.h"
#include "core/LSUserModel.h"
#include "core/VIRConfig.h"
#include "kit/foundation/UserDefaults.h"

using namespace gateway_testing;
using filmframe::server::Fault;
using kit::Value;

namespace {

class LegacyServicesTest : public GatewayTest {
 protected:
  // Writes the login to both places that hold it, since a logout has to clear the stored keys and
  // the model's own fields. The nickname belongs to the profile and is there to show what a logout
  // leaves alone.
  void storeLogin() {
    kit::UserDefaults::standard().setObjects(
        {{"userPSW", "pw"}, {"userid", "10001"}, {"isLogin", true}, {"nickname", "影迷"}});
    userModel()->setUserId("10001");
    userModel()->setUserPsw("pw");
  }
};

TEST_F(LegacyServicesTest, LogoutForgetsTheLoginOnAnyReplyButKeepsTheProfile) {
  storeLogin();
  // The body cannot be parsed, yet the logout succeeds: it depends on a reply arriving, not on
  // what the reply says.
  server().setFault("/GetTOrvelService.jsp", Fault{.action = Fault::Action::NotJson});
  Outcome outcome;
  userModel()->userLogoutCompleteHandler(outcome.userCompletion());
  ASSERT_TRUE(outcome.wait());
  const auto request = server().waitForRequest("/GetTOrvelService.jsp", 1s);
  ASSERT_TRUE(request);
  EXPECT_TRUE(request->query.empty());

  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(outcome.envelope, nullptr);
  EXPECT_EQ(outcome.user, userModel());
  auto& defaults = kit::UserDefaults::standard();
  EXPECT_FALSE(defaults.hasKey("userPSW"));
  EXPECT_FALSE(defaults.hasKey("userid"));
  EXPECT_FALSE(defaults.hasKey("isLogin"));
  EXPECT_EQ(defaults.stringForKey("nickname"), "影迷");
  EXPECT_EQ(userModel()->userId(), "");
  EXPECT_EQ(userModel()->userPsw(), "");
}

// Without a successful reply the user stays logged in, both in storage and in the model, and the
// completion receives no user model.
TEST_F(LegacyServicesTest, ALogoutThatFailsChangesNothing) {
  storeLogin();
  Outcome outcome;  // the sample server has no such service: 404
  userModel()->userLogoutCompleteHandler(outcome.userCompletion());
  ASSERT_TRUE(outcome.wait());
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, kit::HttpError::BadServerResponse);
  EXPECT_EQ(outcome.user, nullptr);
  EXPECT_EQ(kit::UserDefaults::standard().stringForKey("userid"), "10001");
  EXPECT_TRUE(kit::UserDefaults::standard().boolForKey("isLogin"));
  EXPECT_EQ(userModel()->userId(), "10001");
}

TEST_F(LegacyServicesTest, ServicesSendTheCallersParametersToTheirJspPathAndReadTheEnvelope) {
  using Call = std::shared_ptr<kit::HttpRequest> (LSUserModel::*)(const Value&, ApiCompletion);
  const struct {
    // One pointer type fits each service in the table because they share a signature, so a new
    // service needs only a line there.
    Call call;
    const char* path;
  } services[] = {
      {&LSUserModel::getORvelWithParams, "/GetTOrvelService.jsp"},
      {&LSUserModel::GetTTeachService, "/GetTTeachService.jsp"},
      {&LSUserModel::GetTStadiumService, "/GetTStadiumService.jsp"},
      {&LSUserModel::PutTFavoritesService, "/PutTFavoritesService.jsp"},
      {&LSUserModel::PutTPraiseService, "/PutTPraiseService.jsp"},
      {&LSUserModel::GetTCommentService, "/GetTCommentService.jsp"},
      {&LSUserModel::PutTCommentService, "/PutTCommentService.jsp"},
      {&LSUserModel::GetTTeachTypeDetailService, "/GetTTeachTypeDetailService.jsp"},
      {&LSUserModel::GetTStadiumDetailService, "/GetTStadiumDetailService.jsp"},
      {&LSUserModel::GetTStadiumTicketService, "/GetTStadiumTicketService.jsp"},
  };
  for (const auto& service : services) {
    server().clearRequests();
    // A refusal is used because it shows that the envelope is read: its comment has to come back
    // as the error's domain.
    server().setReply(service.path, {{"code", "1"}, {"comment", "已下线"}});
    Outcome outcome;
    (userModel().get()->*service.call)({{"id", "5"}}, outcome.completion());
    ASSERT_TRUE(outcome.wait()) << service.path;
    const auto request = server().waitForRequest(service.path, 1s);
    ASSERT_TRUE(request) << service.path;
    // The raw target is compared, so an added parameter or a different path would show.
    EXPECT_EQ(request->target, std::string(service.path) + "?id=5") << "no path parameter";
    ASSERT_TRUE(outcome.error) << service.path;
    EXPECT_EQ(outcome.error->domain, "已下线") << service.path;
    ASSERT_NE(outcome.envelope, nullptr) << service.path;
    EXPECT_EQ(outcome.reply["comment"], "已下线") << service.path;
  }
}

TEST_F(LegacyServicesTest, TheDetailServiceByNameSendsTheSameRequestAsTheNamedCall) {
  server().setReply("/GetTTeachService.jsp", {{"code", "0"}});
  Outcome named;
  userModel()->GetTTeachService({{"page", "1"}, {"type", "a b"}}, named.completion());
  ASSERT_TRUE(named.wait());
  Outcome byName;
  // The service name is passed without a leading slash, yet the request must reach the same path
  // as the named call.
  userModel()->GetTOrvelDetailServiceMethod("GetTTeachService.jsp", {{"page", "1"}, {"type", "a b"}},
                                            byName.completion());
  ASSERT_TRUE(byName.wait());
  const auto requests = server().requests("/GetTTeachService.jsp");
  ASSERT_EQ(requests.size(), 2u);
  // Comparing raw targets also covers the order of the parameters and the encoding of the space in
  // "a b".
  EXPECT_EQ(requests[0].target, requests[1].target);
  EXPECT_EQ(named.reply, byName.reply);
}

TEST_F(LegacyServicesTest, TheConfigsMemberIsTheSharedUsersId) {
  // The id is set directly on the shared user, without a login, and the config must return that
  // current value.
  userModel()->setUserId("42");
  EXPECT_EQ(VIRConfig::sharedConfig()->memberId(), "42");
  EXPECT_EQ(VIRConfig::sharedConfig(), VIRConfig::sharedConfig());
}

}  // namespace
