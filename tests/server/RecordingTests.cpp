// What the server records of each request, in-process and over HTTP.
#include <future>
#include <string>
#include <thread>

#include "ServerTestSupport.h"

namespace filmframe::server::testing {
namespace {

using namespace std::chrono_literals;
using RecordingTest = ServerTest;

// The time is taken before sending, so that the recorded one can be held between two readings of
// the same clock.
TEST_F(RecordingTest, QueryParametersAreRecordedDecodedAndInOrder) {
  const auto before = std::chrono::system_clock::now();
  // A plain socket: httplib's client would escape the "+" itself.
  rawGet(server().port(),
         "/movie/search?page=2&key=%E6%98%9F%E9%99%85+%E7%A9%BF%E8%B6%8A"
         "&path=http%3A%2F%2F127.0.0.1%3A1%2F&empty=&odd=100%25+%zz%4");
  const auto recorded = server().requests();
  ASSERT_EQ(recorded.size(), 1u);
  const auto& r = recorded[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.path, "/movie/search");
  EXPECT_EQ(r.query.at("key"), "星际 穿越");
  EXPECT_EQ(r.query.at("path"), "http://127.0.0.1:1/");
  EXPECT_EQ(r.query.at("page"), "2");
  // A parameter with no value is kept as an empty string; at() would throw if the key had been
  // dropped.
  EXPECT_EQ(r.query.at("empty"), "");
  // Traced through "100%25+%zz%4": %25 becomes a percent sign and the plus a space, while %zz has
  // no hex digits and %4 ends too soon, so both are copied unchanged.
  EXPECT_EQ(r.query.at("odd"), "100% %zz%4") << "broken escapes stay as they are";
  EXPECT_TRUE(r.form.empty());
  // The query is a map sorted by key, so only the raw target can show that page was sent before
  // key.
  EXPECT_EQ(r.target.find("/movie/search?page=2&key="), 0u) << "the target keeps the order sent";
  EXPECT_GE(r.time, before);
  EXPECT_LE(r.time, std::chrono::system_clock::now());
  EXPECT_EQ(r.header("host"), "127.0.0.1");
  // cpp-httplib adds REMOTE_ADDR to a request's headers itself, so the recorder has to leave it
  // out.
  EXPECT_FALSE(r.header("REMOTE_ADDR")) << "only headers the client sent";
}

TEST_F(RecordingTest, FormFieldsAreRecordedApartFromTheQuery) {
  ASSERT_TRUE(
      client().Post("/set/feedback?id=10001",
                    httplib::Params{{"feedback", "太好用了 & 更多模板"}, {"contack", "qq:1"}}));
  const auto r = server().requests("/set/feedback");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].method, "POST");
  // Comparing the whole map shows that no form field leaked into the query. The param() calls
  // below look in both places and give nothing for an unknown name.
  EXPECT_EQ(r[0].query, (std::map<std::string, std::string>{{"id", "10001"}}));
  EXPECT_EQ(r[0].form.at("feedback"), "太好用了 & 更多模板");
  EXPECT_EQ(r[0].form.at("contack"), "qq:1");
  EXPECT_EQ(r[0].param("id"), "10001");
  EXPECT_EQ(r[0].param("contack"), "qq:1");
  EXPECT_FALSE(r[0].param("nothing"));
}

TEST_F(RecordingTest, MultipartFilePartsKeepNameFileNameTypeAndBytes) {
  // The log keeps a few kilobytes of each part unless told to keep more.
  startWith({.dataDir = Server::fixtureDataDir(), .recordedBodyLimit = std::size_t{1} << 20});
  // Multiplying by 7, which is odd, runs through all 256 byte values, zero and line breaks
  // included. Bytes cut at a zero or altered as text would fail the comparison.
  std::string jpegBytes(70000, '\0');
  for (std::size_t i = 0; i < jpegBytes.size(); ++i) jpegBytes[i] = static_cast<char>(i * 7);
  // The first item has no file name and so counts as a form field; the other two are files. That
  // is why files has two entries and file("id") finds none.
  const httplib::MultipartFormDataItems items = {
      {"id", "10001", "", ""},
      {"file", jpegBytes, "avatar.jpg", "image/jpeg"},
      {"file2", "PNG!", "相片.png", "image/png"},
  };
  auto result = client().Post("/user/updateAvatar", items);
  ASSERT_TRUE(result);
  const auto recorded = server().waitForRequest("/user/updateAvatar", 1s);
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->form.at("id"), "10001");
  ASSERT_EQ(recorded->files.size(), 2u);
  // A pointer into the record, null when no file part has that name, so it is asserted before use.
  const RecordedFile* file = recorded->file("file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->filename, "avatar.jpg");
  EXPECT_EQ(file->contentType, "image/jpeg");
  EXPECT_EQ(file->size(), jpegBytes.size());
  EXPECT_EQ(file->bytes, jpegBytes);
  ASSERT_NE(recorded->file("file2"), nullptr);
  EXPECT_EQ(recorded->file("file2")->filename, "相片.png");
  EXPECT_EQ(recorded->file("id"), nullptr) << "a text field is no file";

  // Over HTTP a file part tells its size.
  auto listed = client().Get("/__control/requests?path=/user/updateAvatar");
  ASSERT_TRUE(listed);
  const auto json = nlohmann::json::parse(listed->body);
  ASSERT_EQ(json.size(), 1u);
  EXPECT_EQ(json[0]["form"]["id"], "10001");
  EXPECT_EQ(json[0]["files"][0]["name"], "file");
  EXPECT_EQ(json[0]["files"][0]["filename"], "avatar.jpg");
  EXPECT_EQ(json[0]["files"][0]["contentType"], "image/jpeg");
  EXPECT_EQ(json[0]["files"][0]["size"], 70000);
}

TEST_F(RecordingTest, WaitingReturnsTheRequestWhenItArrivesOrNothingAfterTheTimeout) {
  // The request is sent 100 ms later from another thread with its own client, so the wait below
  // normally begins before there is anything to find.
  auto sender = std::async(std::launch::async, [port = server().port()] {
    std::this_thread::sleep_for(100ms);
    httplib::Client other("127.0.0.1", port);
    return static_cast<bool>(other.Get("/main/startPage?from=thread"));
  });
  const auto started = std::chrono::steady_clock::now();
  const auto arrived = server().waitForRequest("/main/startPage", 3s);
  ASSERT_TRUE(arrived);
  EXPECT_EQ(arrived->query.at("from"), "thread");
  // Returning well before the 3 s limit shows that the arrival ended the wait, not the timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_TRUE(sender.get());

  const auto waitStarted = std::chrono::steady_clock::now();
  EXPECT_FALSE(server().waitForRequest("/never", 150ms));
  EXPECT_GE(std::chrono::steady_clock::now() - waitStarted, 150ms);

  // Once cleared, earlier requests no longer count.
  ASSERT_TRUE(client().Get("/main/startPage"));
  // The two are the sender thread's request and the one just made: the count covers everything
  // since the last clearing.
  EXPECT_TRUE(server().waitForRequestCount("/main/startPage", 2, 1s));
  server().clearRequests();
  EXPECT_TRUE(server().requests().empty());
  EXPECT_FALSE(server().waitForRequest("/main/startPage", 50ms));
}

TEST_F(RecordingTest, ControlPathsDriveTheRecordingOverHttpAndAreNotRecorded) {
  ASSERT_TRUE(client().Get("/user/login?mobile=1&password=2"));
  ASSERT_TRUE(client().Get("/main/startPage"));
  auto all = client().Get("/__control/requests");
  ASSERT_TRUE(all);
  const auto list = nlohmann::json::parse(all->body);
  // Two, although the listing is itself a request: control paths stay out of the record, or each
  // look at it would change it.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["path"], "/user/login");
  EXPECT_EQ(list[0]["query"]["mobile"], "1");
  EXPECT_EQ(list[0]["method"], "GET");
  EXPECT_TRUE(list[0]["time"].is_number_integer());
  EXPECT_EQ(list[1]["path"], "/main/startPage");

  // The request is already recorded, so the wait is answered at once. The second wait finds no
  // match and ends with 408 after its timeout, given in milliseconds.
  auto waited = client().Get("/__control/wait?path=/main/startPage&timeout=100");
  ASSERT_TRUE(waited);
  EXPECT_EQ(waited->status, 200);
  auto timedOut = client().Get("/__control/wait?path=/nothing&timeout=50");
  ASSERT_TRUE(timedOut);
  EXPECT_EQ(timedOut->status, 408);

  ASSERT_TRUE(client().Get("/__control/requests/clear"));
  EXPECT_TRUE(server().requests().empty());
  auto unknown = client().Get("/__control/nonsense");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  EXPECT_TRUE(server().requests().empty());
}

// The secrets arrive by query and by form, under password, yzm, open_id, access_token and code.
// Both ways of reading the record over HTTP must mask them.
TEST_F(RecordingTest, TheRecordOverHttpMasksPasswordsCodesTokensAndPlatformIds) {
  ASSERT_TRUE(client().Get("/user/login?mobile=13800138000&password=secret-one"));
  ASSERT_TRUE(client().Post("/user/regist", "mobile=13611112222&password=secret-two&yzm=135791",
                            "application/x-www-form-urlencoded"));
  ASSERT_TRUE(client().Get("/user/thirdLogin?type=2&open_id=secret-four&access_token=secret-three"));
  ASSERT_TRUE(client().Get("/found/sureOrder?id=10001&uuid=g104&count=1&code=864213"));
  for (const char* listing : {"/__control/requests", "/__control/wait?path=/user/regist"}) {
    SCOPED_TRACE(listing);
    auto listed = client().Get(listing);
    ASSERT_TRUE(listed);
    // The search covers the raw reply, so a secret is found wherever it was left, be it target,
    // query or form.
    for (const char* secret : {"secret-one", "secret-two", "135791", "secret-three", "secret-four", "864213"}) {
      EXPECT_EQ(listed->body.find(secret), std::string::npos) << secret << " in " << listed->body;
    }
  }
  const auto list = nlohmann::json::parse(client().Get("/__control/requests")->body);
  ASSERT_EQ(list.size(), 4u);
  // Only the value is replaced: the key, the order and the other parameters of the target stay
  // readable.
  EXPECT_EQ(list[0]["target"], "/user/login?mobile=13800138000&password=***");
  EXPECT_EQ(list[0]["query"]["mobile"], "13800138000") << "the rest as sent";
  EXPECT_EQ(list[1]["form"]["yzm"], "***");
  EXPECT_EQ(list[1]["form"]["mobile"], "13611112222");
  // In the process, tests still see what the app sent.
  EXPECT_EQ(server().requests("/user/regist").at(0).form.at("password"), "secret-two");
}

TEST_F(RecordingTest, JsonNestedTooDeepIsRefusedWhereverItIsRead) {
  // A depth of 2 gives "[[]]": valid JSON whose only difficulty is its nesting.
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // Gives 0 when no reply came at all, so a server that went down fails the status check instead
  // of the test reading a null result.
  auto store = [&](int depth) {
    auto reply = client().Post("/__control/reply?path=/deep", nested(depth), "application/json");
    return reply ? reply->status : 0;
  };
  EXPECT_EQ(store(100000), 400);
  EXPECT_EQ(client().Get("/deep")->status, 404) << "nothing was stored";
  EXPECT_EQ(store(100), 200) << "a sane depth is taken";
  EXPECT_EQ(client().Get("/deep")->body, nested(100));

  // A data file as deep reads as broken, not as a crash.
  TempDataDir data;
  data.write("routes/deep.json", nested(100000));
  // A second server over the temporary folder, where routes/deep.json answers /deep. client()
  // still talks to the fixture's own server, so this one is asked through its port.
  Server fromFiles(testOptions({.dataDir = data.path()}));
  ASSERT_TRUE(fromFiles.start());
  const auto raw = rawGet(fromFiles.port(), "/deep");
  EXPECT_EQ(raw.headers().substr(0, 12), "HTTP/1.1 500") << raw.headers();
  EXPECT_EQ(nlohmann::json::parse(raw.body(), nullptr, false).value("comment", ""), "数据文件损坏");
}

}  // namespace
}  // namespace filmframe::server::testing
