/*
 * Checks device token registration, notification delivery and the analytics log, for the local
 * services that store to files and for their scripted counterparts. Push answers arrive on the
 * main queue and are read after drain(), while analytics calls have written their line by the time
 * they return, so those tests read the log straight away. Stored data outlives the service object,
 * so a second object plays the part of a restarted app.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ServicesTestSupport.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Text.h"
#include "kit/services/AnalyticsService.h"
#include "kit/services/LocalPushService.h"
#include "kit/services/ScriptedPushService.h"

using namespace kit;

namespace {

class PushServiceTest : public servicestest::ServicesTest {
 protected:
  struct Registration {
    int calls = 0;
    std::optional<std::string> token;
    std::string error;
  };
  // Installs a handler, registers and waits for the answer. The handler refers to the local r, so
  // the answer must be drained before the return, and a later registration needs a new handler,
  // which another call to this helper installs. The call count shows whether the answer came
  // exactly once.
  Registration registerWith(LocalPushService& push, unsigned types) {
    Registration r;
    push.setRegistrationHandler([&r](const std::optional<std::string>& token, const std::string& error) {
      ++r.calls;
      r.token = token;
      r.error = error;
    });
    push.registerForRemoteNotificationTypes(types, {});
    drain();
    return r;
  }
};

class AnalyticsServiceTest : public servicestest::ServicesTest {
 protected:
  // Reads the log as one JSON value per line. Parsing does not throw: a damaged line becomes a
  // discarded value and still counts. A log that does not exist gives no lines.
  static std::vector<Value> logLines() {
    std::vector<Value> out;
    auto text = Paths::readText(LocalAnalyticsService::logFile());
    if (!text) return out;
    std::size_t start = 0;
    while (start < text->size()) {
      const auto end = text->find('\n', start);
      out.push_back(Value::parse(text->substr(start, end - start), nullptr, false));
      // A last line without a newline has been parsed by now. The loop must end here, since npos +
      // 1 wraps to 0 and reading would start over.
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return out;
  }
  static constexpr const char* kKey = "5a1b2c3d4e5f60718293a4b5";
};

}  // namespace

TEST_F(PushServiceTest, TheDeviceTokenIsStableForAnAppHome) {
  LocalPushService first;
  const auto r1 = registerWith(first, kPushTypeBadge | kPushTypeSound | kPushTypeAlert);
  ASSERT_EQ(r1.calls, 1);
  ASSERT_TRUE(r1.token);
  EXPECT_EQ(r1.token->size(), 64u);
  // The three flags are single bits that combine to 7, the number later calls pass as the types.
  EXPECT_EQ(first.registeredTypes(), 7u);

  // Another service, as after a restart: the same token.
  LocalPushService second;
  EXPECT_EQ(registerWith(second, 7).token, r1.token);

  // Another app home has a token of its own.
  const auto other = home / "other";
  env.set("FILMFRAME_HOME", other.string());
  LocalPushService third;
  const auto r3 = registerWith(third, 7);
  ASSERT_TRUE(r3.token);
  EXPECT_NE(r3.token, r1.token);
}

TEST_F(PushServiceTest, ABrokenTokenFileIsReplacedAndNoTypesGiveNoToken) {
  ASSERT_TRUE(Paths::writeAtomically(LocalPushService::tokenFile(), std::string_view("not a token")));
  LogCapture log;
  LocalPushService push;
  const auto r = registerWith(push, kPushTypeAlert);
  ASSERT_TRUE(r.token);
  EXPECT_EQ(r.token->size(), 64u);
  EXPECT_TRUE(log.contains("push: the stored device token is unreadable"));
  // The new token must also replace the bad text on disk, or the next start would find the token
  // unreadable again.
  EXPECT_EQ(text::trim(*Paths::readText(LocalPushService::tokenFile())), *r.token);

  // Registering for no types is still answered, once, with an error text in place of a token.
  const auto none = registerWith(push, 0);
  EXPECT_EQ(none.calls, 1);
  EXPECT_FALSE(none.token);
  EXPECT_FALSE(none.error.empty());
}

TEST_F(PushServiceTest, LocalNotificationsReachTheHandlerOnTheMainQueue) {
  LocalPushService push;
  std::vector<Value> received;
  push.setNotificationHandler([&](const Value& userInfo) { received.push_back(userInfo); });

  const Value note = {{"aps", {{"alert", "新片上映"}, {"badge", 3}}}, {"movieId", "42"}};
  push.deliverLocalNotification(note);
  EXPECT_TRUE(received.empty());
  drain();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], note);
  // The service itself takes the badge from aps.badge; the handler just stores the note.
  EXPECT_EQ(push.badge(), 3);
  push.resetBadge();
  EXPECT_EQ(push.badge(), 0);

  // A launch that came from a notification hands it over at set-up.
  push.setupWithOption({{"UIApplicationLaunchOptionsRemoteNotificationKey", {{"aps", {{"badge", 1}}}}}});
  EXPECT_TRUE(push.isSetUp());
  drain();
  EXPECT_EQ(received.size(), 2u);
  // The badge was reset to 0 above, so this 1 comes from the launch notification.
  EXPECT_EQ(push.badge(), 1);

  // Plain launch options, or odd ones, deliver nothing.
  push.setupWithOption(Value());
  push.setupWithOption({{"UIApplicationLaunchOptionsRemoteNotificationKey", "text"}});
  drain();
  EXPECT_EQ(received.size(), 2u);

  push.registerDeviceToken("abc");
  EXPECT_EQ(push.registeredToken(), "abc");
}

TEST_F(AnalyticsServiceTest, StartSettingsAndEventsAreAppendedToTheLog) {
  LocalAnalyticsService analytics;
  analytics.startWithAppkey(kKey, 1, "");
  analytics.setCrashReportEnabled(true);
  analytics.event("share", {{"platform", "qq"}});
  analytics.event("scan");

  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 4u);
  // The start record is compared as a whole, so an added field would fail here. The event records
  // are checked field by field and may hold more.
  EXPECT_EQ(lines[0], (Value{{"kind", "start"}, {"appKey", kKey}, {"reportPolicy", 1}, {"channel", ""}}));
  EXPECT_EQ(lines[1], (Value{{"kind", "crashReports"}, {"enabled", true}}));
  EXPECT_EQ(lines[2]["event"], "share");
  EXPECT_EQ(lines[2]["attributes"]["platform"], "qq");
  EXPECT_EQ(lines[3]["event"], "scan");

  // A later run appends to the same log.
  LocalAnalyticsService again;
  again.startWithAppkey(kKey, 0, "beta");
  EXPECT_EQ(logLines().size(), 5u);
}

TEST_F(AnalyticsServiceTest, AnUnusableKeyLeavesTheServiceStopped) {
  // One key for each way to fail: empty, capital letters, 23 digits, and 24 characters ending in
  // one that is no hexadecimal digit. The log is captured afresh for each key, so each must
  // produce its own messages.
  for (const char* key : {"", "5A1B2C3D4E5F60718293A4B5", "5a1b2c3d4e5f60718293a4b", "5a1b2c3d4e5f60718293a4bz"}) {
    SCOPED_TRACE(key);
    LogCapture log;
    LocalAnalyticsService analytics;
    analytics.startWithAppkey(key, 1, "");
    analytics.event("dropped");
    EXPECT_FALSE(analytics.isStarted());
    EXPECT_TRUE(log.contains("not started"));
    EXPECT_TRUE(log.contains("before start, dropped"));
  }
  EXPECT_TRUE(logLines().empty());

  ScriptedAnalyticsService scripted;
  scripted.event("early");
  scripted.startWithAppkey(kKey, 1, "");
  scripted.event("late");
  // The early event is dropped and not held back for the start: two lines remain, and "late" is
  // the second.
  ASSERT_EQ(scripted.lines().size(), 2u);
  EXPECT_EQ(scripted.lines()[1]["event"], "late");
}

TEST_F(AnalyticsServiceTest, EventsFromManyThreadsStayWholeLines) {
  LocalAnalyticsService analytics;
  analytics.startWithAppkey(kKey, 1, "");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&analytics, t] {
      // The 200-character padding makes long lines, so writes that mixed between threads would be
      // likely to break one and spoil its JSON.
      for (int i = 0; i < 50; ++i) analytics.event("tick", {{"thread", t}, {"i", i}, {"pad", std::string(200, 'x')}});
    });
  }
  for (auto& t : threads) t.join();
  const auto lines = logLines();
  // One start line and 4 x 50 events.
  ASSERT_EQ(lines.size(), 201u);
  for (const auto& line : lines) EXPECT_FALSE(line.is_discarded());
}

TEST_F(PushServiceTest, ScriptedPushAnswersWithItsTokenAndKeepsWhatItWasHanded) {
  ScriptedPushService refused(std::nullopt);
  // Holds a value at first, so a handler that never ran would fail the check for no token.
  std::optional<std::string> token = "unset";
  std::string error;
  refused.setRegistrationHandler([&](const std::optional<std::string>& t, const std::string& e) {
    token = t;
    error = e;
  });
  refused.registerForRemoteNotificationTypes(7, {});
  drain();
  EXPECT_FALSE(token);
  EXPECT_FALSE(error.empty());

  ScriptedPushService push("0011");
  std::vector<Value> received;
  push.setRegistrationHandler([&](const std::optional<std::string>& t, const std::string&) { token = t; });
  push.setNotificationHandler([&](const Value& v) { received.push_back(v); });
  push.registerForRemoteNotificationTypes(7, {});
  push.setupWithOption(Value::object());
  push.receive({{"id", 1}}, 2);
  drain();
  EXPECT_EQ(token, "0011");
  EXPECT_EQ(push.registeredTypes(), std::vector<unsigned>{7});
  // Empty options are kept as well, but deliver nothing: the one received note comes from
  // receive(), whose second argument sets the badge.
  EXPECT_EQ(push.launchOptions().size(), 1u);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(push.badge(), 2);
  push.handleRemoteNotification(received[0]);
  push.resetBadge();
  EXPECT_EQ(push.handled().size(), 1u);
  EXPECT_EQ(push.badge(), 0);
  EXPECT_EQ(push.badgeResets(), 1);
}

// Texts that came from outside (a notification, a film title cut mid-character) may be broken
// UTF-8; they are written with a replacement character instead of throwing out of the call.
TEST_F(AnalyticsServiceTest, BrokenTextInAnEventOrNotificationIsStillWritten) {
  // A whole character followed by the first two bytes of a three-byte one.
  const std::string broken = "片\xe5\x90";
  LocalAnalyticsService analytics;
  analytics.startWithAppkey(kKey, 1, "");
  EXPECT_NO_THROW(analytics.event("play", {{"title", broken}}));
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_FALSE(lines[1].is_discarded());
  // rfind from position 0 tests for a prefix: the whole character must survive, while the text
  // that replaces the broken bytes is left open.
  EXPECT_EQ(lines[1]["attributes"]["title"].get<std::string>().rfind("片", 0), 0u);

  LocalPushService push;
  LogCapture log;
  EXPECT_NO_THROW(push.handleRemoteNotification({{"aps", {{"alert", broken}}}}));
  EXPECT_TRUE(log.contains("push: notification"));
}
