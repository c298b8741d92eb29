// The composition upload against the sample server: what goes out, and what the retry list
// `uploadError` holds afterwards, whatever the server answers.
#include "studio/CompositionUploader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filmframe/server/Fault.h"
#include "filmframe/server/Server.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Image.h"
#include "Harness.h"

#include "SampleServerTest.h"

namespace {

using filmframe::server::Fault;
using Outcome = CompositionUploader::Outcome;

constexpr const char* kPath = CompositionUploader::kPath;

// The red value alone sets one picture apart from another, so different values give different PNG
// bytes and the tests can tell by comparing bytes which pictures were sent or kept.
std::shared_ptr<const kit::Bytes> picture(double red) {
  return std::make_shared<const kit::Bytes>(kit::Image::blank({4, 3}, kit::Color(red, 0.5, 0.2, 1))->encodePNG());
}

// The uploader and the user defaults are shared by the whole process, so what one test leaves in
// them reaches the next. The tests that look at the retry list therefore begin with `store`, which
// sets it outright.
class CompositionUploaderTest : public testsupport::SampleServerTest {
 protected:
  void SetUp() override {
    SampleServerTest::SetUp();
    // This is the value the requests must carry in their form field `id`.
    defaults().setString("userid", "10001");
    defaults().setBool("isLogin", true);
  }
  void TearDown() override {
    // The uploader outlives the test, and an upload still running could write to the retry list
    // during the next one. The wait comes before the base class takes its part down, while the app
    // can still run the loop.
    EXPECT_TRUE(app.runUntil([] { return !CompositionUploader::shared().isBusy(); }, std::chrono::seconds(10)));
    SampleServerTest::TearDown();
  }

  static void store(const std::vector<std::shared_ptr<const kit::Bytes>>& items) {
    kit::Value list = kit::Value::array();
    for (const auto& item : items) list.push_back(kit::dataValue(*item));
    // An empty list removes the key instead of storing an empty array. That is the state the tests
    // expect after the last picture has gone, where they ask `hasKey` and not only for the
    // contents.
    if (items.empty())
      defaults().removeObjectForKey(CompositionUploader::kRetryListKey);
    else
      defaults().setObject(CompositionUploader::kRetryListKey, list);
  }
  // A missing key reads as an empty list, and the order is kept, so a comparison with the result
  // also checks which picture is oldest.
  static std::vector<kit::Bytes> stored() {
    std::vector<kit::Bytes> items;
    if (auto list = defaults().arrayForKey(CompositionUploader::kRetryListKey)) {
      for (const auto& item : *list) items.push_back(item.get_binary());
    }
    return items;
  }

  // Uploads and waits for the completion.
  std::optional<CompositionUploader::Result> upload(const std::shared_ptr<const kit::Bytes>& png,
                                                    const std::string& movieid = "1001") {
    // Empty means either that the uploader turned the call down at once or that no completion came
    // within 15 seconds; only the second records a failure here. Callers must check the result
    // before reading the outcome.
    std::optional<CompositionUploader::Result> result;
    if (!CompositionUploader::shared().upload(png, movieid, "7", "0",
                                              [&](const CompositionUploader::Result& r) { result = r; })) {
      return std::nullopt;
    }
    EXPECT_TRUE(app.runUntil([&] { return result.has_value(); }, std::chrono::seconds(15)));
    return result;
  }

  static std::vector<std::string> partBytes(const filmframe::server::RecordedRequest& request) {
    std::vector<std::string> parts;
    for (const auto& file : request.files) parts.push_back(file.bytes);
    return parts;
  }
  static std::string text(const kit::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

};

// Each row seeds the list, sends one new picture and compares the list afterwards. Accepted clears
// everything, Failed keeps everything, and Refused drops the new picture but keeps the earlier
// ones.
TEST_F(CompositionUploaderTest, RetryListAfterEachKindOfAnswer) {
  struct Case {
    const char* name;
    std::size_t storedBefore;
    std::optional<Fault> fault;
    std::optional<nlohmann::json> reply;
    Outcome outcome;
    bool keepsNew;  // the new picture stays in the list
    bool keepsOld;  // the earlier pictures stay
  };
  // For example "code 1 (number)" starts with two stored pictures and sends three parts. The
  // refusal removes only the new one, so the list ends with the same two. A reply without any code
  // counts as accepted, while a code that is no number counts as failed.
  const std::vector<Case> cases = {
      {"accepted, nothing stored", 0, std::nullopt, std::nullopt, Outcome::Accepted, false, false},
      {"accepted, two stored", 2, std::nullopt, std::nullopt, Outcome::Accepted, false, false},
      {"connection closed", 2, Fault{.action = Fault::Action::Close}, std::nullopt, Outcome::Failed, true, true},
      {"status 500", 2, Fault{.status = 500}, std::nullopt, Outcome::Failed, true, true},
      {"not JSON", 2, Fault{.action = Fault::Action::NotJson}, std::nullopt, Outcome::Failed, true, true},
      {"cut off", 2, Fault{.action = Fault::Action::Truncated}, std::nullopt, Outcome::Failed, true, true},
      {"code abc", 2, std::nullopt, nlohmann::json{{"code", "abc"}}, Outcome::Failed, true, true},
      {"no code", 2, std::nullopt, nlohmann::json{{"comment", "好"}}, Outcome::Accepted, false, false},
      {"code 1 (number)", 2, std::nullopt, nlohmann::json{{"code", 1}, {"comment", "不行"}}, Outcome::Refused, false,
       true},
      {"code 1 (text)", 0, std::nullopt, nlohmann::json{{"code", "1"}}, Outcome::Refused, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests are cleared for each row so that exactly one can be expected; stored uploads are
    // not cleared and are counted from `uploadsBefore` instead.
    server().clearRequests();
    const auto uploadsBefore = server().uploads().size();
    std::vector<std::shared_ptr<const kit::Bytes>> old;
    for (std::size_t i = 0; i < c.storedBefore; ++i) old.push_back(picture(0.1 + 0.1 * static_cast<double>(i)));
    store(old);
    if (c.fault) server().setFault(kPath, *c.fault);
    if (c.reply) server().setReply(kPath, *c.reply);
    const auto fresh = picture(0.9);

    const auto result = upload(fresh);
    // Faults and replies are lifted before the first ASSERT, which would leave the test at once
    // and skip any clearing placed after it.
    server().clearFaults();
    server().clearReplies();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, c.outcome);

    const auto requests = server().requests(kPath);
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests.back();
    EXPECT_EQ(request.form.at("id"), "10001");
    EXPECT_EQ(request.form.at("movieid"), "1001");
    EXPECT_EQ(request.form.at("type"), "0");
    // The earlier pictures go out first, oldest to newest, and the new one last. The retry list
    // keeps the same order.
    std::vector<std::string> expectedParts;
    for (const auto& item : old) expectedParts.push_back(text(*item));
    expectedParts.push_back(text(*fresh));
    EXPECT_EQ(partBytes(request), expectedParts);
    for (std::size_t i = 0; i < request.files.size(); ++i) {
      EXPECT_EQ(request.files[i].name, "img");
      // File names number the parts of this one request from 0, so two stored pictures and a new
      // one go out as 0.jpg, 1.jpg and 2.jpg.
      EXPECT_EQ(request.files[i].filename, std::to_string(i) + ".jpg");
      EXPECT_EQ(request.files[i].contentType, "jpg");
    }

    std::vector<kit::Bytes> expectedList;
    if (c.keepsOld) {
      for (const auto& item : old) expectedList.push_back(*item);
    }
    if (c.keepsNew) expectedList.push_back(*fresh);
    EXPECT_EQ(stored(), expectedList);
    EXPECT_EQ(defaults().hasKey(CompositionUploader::kRetryListKey), !expectedList.empty());
    const auto uploads = server().uploads();
    // A reply set in place of the server's own means the server stored nothing.
    if (c.outcome == Outcome::Accepted && !c.reply) {
      // However many pictures go along, the server records one upload: with two stored before, the
      // count rises by one and that upload has three parts.
      ASSERT_EQ(uploads.size(), uploadsBefore + 1);
      EXPECT_EQ(uploads.back()["parts"].size(), c.storedBefore + 1);
    } else if (!c.reply) {
      // Faults that close or spoil the reply still let the server keep what it got.
      EXPECT_LE(uploads.size(), uploadsBefore + 1);
    }
  }
}

TEST_F(CompositionUploaderTest, EachSaveIsStoredOnceWhenTheServerDropsTheConnectionAfterStoringIt) {
  store({});
  // An accepted upload leaves its connection open, so the next one goes out on it.
  const auto warm = upload(picture(0.2));
  ASSERT_TRUE(warm);
  ASSERT_EQ(warm->outcome, Outcome::Accepted);
  const auto uploadsBefore = server().uploads().size();
  server().clearRequests();

  server().setFault(kPath, Fault{.action = Fault::Action::CloseAfter});
  const auto lost = picture(0.5);
  const auto dropped = upload(lost);
  server().clearFaults();
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->outcome, Outcome::Failed);
  // A single request shows that nothing sent the upload again by itself when the open connection
  // dropped. A silent second try would have stored the picture twice for one save.
  EXPECT_EQ(server().requests(kPath).size(), 1u);
  EXPECT_EQ(server().uploads().size(), uploadsBefore + 1);
  EXPECT_EQ(stored(), std::vector<kit::Bytes>{*lost}) << "the client cannot tell it went through";

  // The next save carries it again, as it must; that is still one stored upload for one save.
  const auto next = upload(picture(0.7));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->outcome, Outcome::Accepted);
  // The requests were cleared after the warm-up, so these two are the dropped one and this one.
  // The second carries the lost picture and the new one, hence two parts.
  EXPECT_EQ(server().requests(kPath).size(), 2u);
  const auto uploads = server().uploads();
  ASSERT_EQ(uploads.size(), uploadsBefore + 2);
  EXPECT_EQ(uploads.back()["parts"].size(), 2u);
  EXPECT_TRUE(stored().empty());
}

TEST_F(CompositionUploaderTest, TheRetryListDropsItsOldestPastTwentyPictures) {
  kit::LogCapture log;
  std::vector<std::shared_ptr<const kit::Bytes>> old;
  // The list starts exactly full, so one more picture is enough to push something out. Steps of
  // 1/40 keep every picture's bytes different.
  for (std::size_t i = 0; i < CompositionUploader::kRetryListMaxCount; ++i)
    old.push_back(picture(static_cast<double>(i) / 40));
  store(old);
  // The upload has to fail for the list to remain; an accepted one would empty it and hide which
  // picture was dropped.
  server().setFault(kPath, Fault{.action = Fault::Action::Close});
  const auto fresh = picture(0.9);
  const auto result = upload(fresh);
  server().clearFaults();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outcome, Outcome::Failed);
  std::vector<kit::Bytes> expected;
  // Starting at 1 leaves out the oldest picture. The new one takes the free place at the end, so
  // the length stays at the maximum.
  for (std::size_t i = 1; i < old.size(); ++i) expected.push_back(*old[i]);
  expected.push_back(*fresh);
  EXPECT_EQ(stored(), expected);
  // The request carries the maximum and not one more, so the list is cut before sending, not after
  // the failure.
  EXPECT_EQ(server().requests(kPath).back().files.size(), CompositionUploader::kRetryListMaxCount);
  EXPECT_TRUE(log.contains("retry list full, the oldest 1 composition(s) dropped"));
}

TEST_F(CompositionUploaderTest, TheListIsOnDiskBeforeTheRequestLeaves) {
  store({});
  // The delay holds back the answer, which leaves time to look at the list after the request has
  // arrived and before its completion removes the picture.
  server().setFault(kPath, Fault{.delay = std::chrono::milliseconds(800)});
  const auto fresh = picture(0.4);
  bool done = false;
  ASSERT_TRUE(CompositionUploader::shared().upload(fresh, "1001", "", "1", [&](const auto&) { done = true; }));
  ASSERT_TRUE(server().waitForRequest(kPath, std::chrono::seconds(10)));
  // What a process killed now would find on its next start.
  kit::UserDefaults onDisk(kit::UserDefaults::standardPath());
  // A second defaults object opened on the same path has to read the file, whereas `defaults()`
  // could answer from memory and prove nothing about the disk.
  const auto list = onDisk.arrayForKey(CompositionUploader::kRetryListKey);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(kit::Bytes((*list)[0].get_binary()), *fresh);
  // The completion writes to the local `done`, so the test must not end before it has run.
  ASSERT_TRUE(app.runUntil([&] { return done; }, std::chrono::seconds(10)));
  EXPECT_FALSE(defaults().hasKey(CompositionUploader::kRetryListKey));
  EXPECT_EQ(server().requests(kPath)[0].form.at("type"), "1");
}

TEST_F(CompositionUploaderTest, ASaveDuringAnUploadGoesNextWithWhatIsLeft) {
  struct Case {
    const char* name;
    bool firstFails;
    std::size_t secondParts;
  };
  // When the first upload is accepted its picture leaves the list and the second sends one part.
  // When it fails the picture stays, and the second sends both.
  const std::vector<Case> cases = {{"first accepted", false, 1}, {"first fails", true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store({});
    server().clearRequests();
    server().setFault(kPath, c.firstFails ? Fault{.delay = std::chrono::milliseconds(500), .action = Fault::Action::Close}
                                          : Fault{.delay = std::chrono::milliseconds(500)});
    const auto first = picture(0.3);
    const auto second = picture(0.6);
    std::vector<Outcome> outcomes;
    auto record = [&](const CompositionUploader::Result& r) { outcomes.push_back(r.outcome); };
    ASSERT_TRUE(CompositionUploader::shared().upload(first, "1001", "", "0", record));
    // The second save must come while the first request is already under way; otherwise the first
    // could not be expected to carry its own picture alone.
    ASSERT_TRUE(server().waitForRequest(kPath, std::chrono::seconds(10)));
    ASSERT_TRUE(CompositionUploader::shared().upload(second, "1002", "", "0", record));
    EXPECT_EQ(stored().size(), 2u) << "both are written ahead";
    ASSERT_TRUE(app.runUntil([&] { return outcomes.size() == 1; }, std::chrono::seconds(15)));
    // The fault goes once the first outcome is in, because in the failing case it would close the
    // second upload's connection as well.
    server().clearFaults();
    ASSERT_TRUE(app.runUntil([&] { return outcomes.size() == 2; }, std::chrono::seconds(15)));
    EXPECT_EQ(outcomes, (std::vector<Outcome>{c.firstFails ? Outcome::Failed : Outcome::Accepted, Outcome::Accepted}));
    const auto requests = server().requests(kPath);
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(partBytes(requests.front()), std::vector<std::string>{text(*first)});
    EXPECT_EQ(requests.back().files.size(), c.secondParts);
    EXPECT_EQ(partBytes(requests.back()).back(), text(*second));
    // The request names the movie of the save that started it, even when it also carries a picture
    // left over from the save for movie 1001.
    EXPECT_EQ(requests.back().form.at("movieid"), "1002");
    EXPECT_FALSE(defaults().hasKey(CompositionUploader::kRetryListKey));
  }
}

TEST_F(CompositionUploaderTest, WithoutAMovieNothingIsKeptOrSent) {
  kit::LogCapture log;
  store({});
  EXPECT_FALSE(CompositionUploader::shared().upload(picture(0.5), "", "", "0", nullptr));
  EXPECT_TRUE(log.contains(CompositionUploader::kMissingParameterLog));
  EXPECT_FALSE(defaults().hasKey(CompositionUploader::kRetryListKey));
  // The condition is never true, so the loop runs for the full 200 milliseconds and a request sent
  // by mistake has time to arrive. Running out of time is the expected end, so the result is not
  // checked.
  app.runUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_TRUE(server().requests(kPath).empty());
}

TEST_F(CompositionUploaderTest, UploadsNeedTheSwitchAndALogin) {
  struct Case {
    std::optional<std::string> connectOpen;
    bool login;
    bool allowed;
  };
  // An absent switch counts as on, but a present one must read exactly "YES": lower-case "yes"
  // blocks uploads just as "NO" does. Without a login nothing is allowed, even with the switch
  // absent.
  const std::vector<Case> cases = {{std::nullopt, true, true}, {"YES", true, true}, {"NO", true, false},
                                   {std::nullopt, false, false}, {"yes", true, false}};
  for (const auto& c : cases) {
    // A row without a value removes the key, since the value set by an earlier row would otherwise
    // still be there.
    if (c.connectOpen)
      defaults().setString("isConnectOpen", *c.connectOpen);
    else
      defaults().removeObjectForKey("isConnectOpen");
    defaults().setBool("isLogin", c.login);
    EXPECT_EQ(CompositionUploader::uploadsAllowed(), c.allowed) << c.connectOpen.value_or("absent") << " " << c.login;
  }
}

}  // namespace
