// Replies from the data folder: the launch activity, data-file routes, pictures and web pages.
#include <regex>
#include <string>

#include "ServerTestSupport.h"

namespace filmframe::server::testing {
namespace {

using DataTest = ServerTest;

// Gives what follows base, so base + "/web/a.html" becomes "/web/a.html". A link to another server
// gives an empty string, which the callers assert against before they fetch it.
std::string pathOf(const std::string& url, const std::string& base) {
  return url.rfind(base, 0) == 0 ? url.substr(base.size()) : std::string();
}

// Follows both links of the reply back to the server, so a link that is well formed but leads
// nowhere fails too. Here allRecord is a single object and not a list, and isshow is a real
// boolean.
TEST_F(DataTest, StartPageNamesAPageAndAJpegOfThisServer) {
  const auto reply = getJson("/main/startPage");
  EXPECT_EQ(reply["code"], "0");
  const auto& record = reply["allRecord"];
  ASSERT_TRUE(record.is_object()) << reply.dump();
  EXPECT_EQ(record["isshow"], true);

  const std::string page = pathOf(record.value("url", ""), server().baseUrl());
  ASSERT_FALSE(page.empty()) << record.dump();
  auto html = client().Get(page.c_str());
  ASSERT_TRUE(html);
  EXPECT_EQ(html->status, 200);
  EXPECT_NE(html->body.find("<title>"), std::string::npos);

  const std::string picture = pathOf(record.value("showpic", ""), server().baseUrl());
  ASSERT_FALSE(picture.empty()) << record.dump();
  auto jpeg = client().Get(picture.c_str());
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->status, 200);
  EXPECT_EQ(jpeg->get_header_value("Content-Type"), "image/jpeg");
  // The header alone does not prove the format, so the body is decoded and its pixel size checked.
  auto decoded = decodeJpeg(jpeg->body);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 750);
  EXPECT_EQ(decoded->height, 1334);
}

TEST_F(DataTest, UpdateVersionListsVersionTextAndLink) {
  const auto reply = getJson("/set/updateVersion");
  ASSERT_TRUE(reply["allRecord"].is_array());
  ASSERT_FALSE(reply["allRecord"].empty());
  const auto& latest = reply["allRecord"][0];
  // regex_match needs the whole text to fit: "1.2.0" passes, "1.2" and "v1.2.0" do not.
  EXPECT_TRUE(std::regex_match(latest.value("version", ""), std::regex(R"(\d+\.\d+\.\d+)")));
  EXPECT_FALSE(latest.value("content", "").empty());
  EXPECT_EQ(latest.value("url", "").rfind(server().baseUrl() + "/web/", 0), 0u);
}

// Covers both formats, and each pattern as well as none. Sizes such as 17 by 5 are no multiple of
// JPEG's 8-pixel blocks, so a picture padded out to whole blocks would show as a wrong width or
// height.
TEST_F(DataTest, PicturesHaveTheAskedSizeAndColour) {
  struct Case {
    std::string target;
    bool png;
    int width, height;
  };
  const Case cases[] = {
      {"/pic/a.jpg?w=40&h=30&color=ff0000", false, 40, 30},
      {"/pic/a.jpeg?w=17&h=5&color=ff0000&pattern=checks", false, 17, 5},
      {"/pic/b.png?w=33&h=21&color=ff0000", true, 33, 21},
      {"/pic/b.png?w=64&h=64&color=ff0000&pattern=stripes", true, 64, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto result = client().Get(c.target.c_str());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->get_header_value("Content-Type"), c.png ? "image/png" : "image/jpeg");
    auto picture = c.png ? decodePng(result->body) : decodeJpeg(result->body);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    // The top-left pixel is the colour itself in every pattern.
    EXPECT_NEAR(static_cast<unsigned char>(picture->pixels[0]), 255, 12);
    // The cast matters where plain char is signed: a byte of 255 would otherwise read as -1. The
    // tolerance of 12 leaves room for JPEG's loss, which can shift a pure colour slightly.
    EXPECT_NEAR(static_cast<unsigned char>(picture->pixels[1]), 0, 12);
    EXPECT_NEAR(static_cast<unsigned char>(picture->pixels[2]), 0, 12);
  }
}

// No colour is asked for, so the name alone must settle the look. Whole bodies are compared, which
// means the encoder must also give the same bytes for the same picture.
TEST_F(DataTest, PicturesOfOneNameAreAlikeAndOfTwoNamesDiffer) {
  auto first = client().Get("/pic/poster-1.png?w=8&h=8");
  auto again = client().Get("/pic/poster-1.png?w=8&h=8");
  auto other = client().Get("/pic/poster-2.png?w=8&h=8");
  ASSERT_TRUE(first && again && other);
  EXPECT_EQ(first->body, again->body);
  EXPECT_NE(first->body, other->body);
}

// Each target breaks one rule: a size of zero, too large, negative or with trailing letters, a
// colour that is not hexadecimal, an unknown pattern or extension, an empty name, a name with a
// folder in it. All must answer 400 with code "1", not a picture at some default.
TEST_F(DataTest, BadPictureRequestsAreRefused) {
  const char* targets[] = {
      "/pic/a.jpg?w=0",          "/pic/a.jpg?w=5000",        "/pic/a.jpg?h=-3", "/pic/a.jpg?w=12px",
      "/pic/a.png?color=zz0000", "/pic/a.png?pattern=waves", "/pic/a.gif",      "/pic/.png",
      "/pic/dir/a.png",
  };
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    auto result = client().Get(target);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
    EXPECT_EQ(nlohmann::json::parse(result->body, nullptr, false).value("code", ""), "1");
  }
}

TEST_F(DataTest, WebPagesCarryTheirTitlesAndLinksToThisServer) {
  auto about = client().Get("/web/about.html");
  ASSERT_TRUE(about);
  EXPECT_EQ(about->status, 200);
  EXPECT_EQ(about->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(about->body.find("<title>关于帧趣坊</title>"), std::string::npos);
  EXPECT_NE(about->body.find(server().baseUrl() + "/web/activity.html"), std::string::npos);
  // The marker must be gone as well as the link present, since a page could hold one filled marker
  // and another left as it was.
  EXPECT_EQ(about->body.find("{{base}}"), std::string::npos);

  // A page without a title is sent as it stands, with none added. The search leaves off the
  // closing bracket so that a title tag with attributes would be found too.
  auto untitled = client().Get("/web/untitled.html");
  ASSERT_TRUE(untitled);
  EXPECT_EQ(untitled->status, 200);
  EXPECT_EQ(untitled->body.find("<title"), std::string::npos);

  auto missing = client().Get("/web/nothing.html");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

// A data folder of the test's own shows the route mechanism alone.
class RouteTest : public ServerTest {
 protected:
  // The folder is filled before the server starts on it. A route's file is its path under routes
  // with ".json" added.
  void SetUp() override {
    data_.write("routes/movie/list.json",
                R"({"code": "0", "comment": "", "allRecord": [{"pic": "{{base}}/pic/m1.jpg"}]})");
    // One case gives page as text and the other as a number; both must match the text that arrives
    // in a query.
    data_.write("routes/movie/page.json", R"({
      "$cases": [
        {"when": {"page": "1"}, "reply": {"code": "0", "allRecord": ["a", "b"]}},
        {"when": {"page": 2, "type": "hot"}, "reply": {"code": "0", "allRecord": ["c"]}}
      ],
      "$default": {"code": "0", "allRecord": []}
    })");
    // Without a $default, a request that fits no case has no reply to fall back on.
    data_.write("routes/movie/cases-only.json",
                R"({"$cases": [{"when": {"id": "7"}, "reply": {"code": "0"}}]})");
    data_.write("routes/broken.json", R"({"code": "0", )");
    data_.write("routes/GetTOrvelService.jsp.json", R"({"code": "0", "comment": "jsp"})");
    // Lies beside routes, not in it, so no route should reach it. Its content holds the word that
    // the escaping test looks for in replies.
    data_.write("secret.json", R"({"secret": true})");
    data_.write("web/secret.json", R"({"web": true})");
    startWith({.dataDir = data_.path()});
  }
  // Every test gets a new fixture object and with it its own TempDataDir, so files edited in one
  // test do not carry over to the next.
  TempDataDir data_;
};

TEST_F(RouteTest, AFileUnderRoutesAnswersItsPathForAnyMethod) {
  const auto reply = getJson("/movie/list", {{"page", "1"}});
  EXPECT_EQ(reply["code"], "0");
  EXPECT_EQ(reply["allRecord"][0]["pic"], server().baseUrl() + "/pic/m1.jpg");

  auto posted = client().Post("/movie/list", httplib::Params{{"page", "1"}});
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 200);
  EXPECT_EQ(posted->get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(nlohmann::json::parse(posted->body), reply);

  // The ".json" is added to the whole name and does not replace ".jsp": the file is
  // GetTOrvelService.jsp.json.
  EXPECT_EQ(getJson("/GetTOrvelService.jsp")["comment"], "jsp");
}

// A case applies only when all of its when parameters match. Page 2 with type hot gives "c", while
// page 2 alone, or no parameters at all, falls to $default and its empty list.
TEST_F(RouteTest, CasesPickTheReplyByParameters) {
  EXPECT_EQ(getJson("/movie/page", {{"page", "1"}})["allRecord"], nlohmann::json({"a", "b"}));
  EXPECT_EQ(getJson("/movie/page", {{"page", "2"}, {"type", "hot"}})["allRecord"],
            nlohmann::json({"c"}));
  EXPECT_EQ(getJson("/movie/page", {{"page", "2"}})["allRecord"], nlohmann::json::array());
  EXPECT_EQ(getJson("/movie/page")["allRecord"], nlohmann::json::array());
  // A form field picks as well as a query parameter.
  auto posted = client().Post("/movie/page", httplib::Params{{"page", "1"}});
  ASSERT_TRUE(posted);
  EXPECT_EQ(nlohmann::json::parse(posted->body)["allRecord"], nlohmann::json({"a", "b"}));

  auto unmatched = client().Get("/movie/cases-only?id=8");
  ASSERT_TRUE(unmatched);
  EXPECT_EQ(unmatched->status, 404);
}

// The encoded paths spell ".." with %2e and "/" with %2f. Once decoded,
// "/movie/%2e%2e/%2e%2e/secret" would lead from routes/movie up to secret.json in the data folder.
// A doubled or trailing slash is refused too, although /movie/list itself is a route.
TEST_F(RouteTest, MissingBrokenAndEscapingPathsGetAnErrorEnvelope) {
  struct Case {
    const char* target;
    int status;
  };
  const Case cases[] = {
      {"/movie/none", 404},
      {"/broken", 500},
      {"/%2e%2e/secret", 404},
      {"/movie/%2e%2e/%2e%2e/secret", 404},
      {"/movie/..%2f..%2fsecret", 404},
      {"/web/%2e%2e/secret.json", 404},
      {"/movie//list", 404},
      {"/movie/list/", 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const RawExchange raw = rawGet(server().port(), c.target);
    EXPECT_NE(raw.headers().find("HTTP/1.1 " + std::to_string(c.status)), std::string::npos)
        << raw.headers();
    // Applies to every case, so an error reply may not repeat the requested path either.
    EXPECT_EQ(raw.body().find("secret"), std::string::npos);
    if (std::string(c.target).rfind("/web/", 0) != 0) {
      EXPECT_EQ(nlohmann::json::parse(raw.body(), nullptr, false).value("code", ""), "1");
    }
  }
  // The file of the same name inside web is served, so the 404 for /web/%2e%2e/secret.json comes
  // from its path and not from its name.
  EXPECT_EQ(getJson("/web/secret.json")["web"], true);
}

// The files are kept in memory between requests, yet each edit shows on the next request: one
// that keeps the size, one that changes it, one that breaks the file, one that mends it, a file
// taken away and put back. Most edits are dated in the past, as a file long in place is, so a
// kept copy is trusted until the file's time or size moves. The last edit keeps the size and the
// time of the one before, as an edit within the same tick of the file system's clock does.
TEST_F(RouteTest, AnEditedFileIsServedAsEditedOnTheNextRequest) {
  enum class Dated { InThePast, Now, AsBefore };
  struct Step {
    const char* content;  // nullptr: the file is removed
    Dated dated;
    int status;
    const char* code;
  };
  // The first two contents are equally long, so only the file's time tells them apart. The broken
  // file answers 500 with the error envelope's code "1", not with the reply kept from the step
  // before.
  const Step steps[] = {
      {R"({"code": "0", "comment": "one"})", Dated::InThePast, 200, "0"},
      {R"({"code": "1", "comment": "two"})", Dated::InThePast, 200, "1"},
      {R"({"code": "2", "comment": "three, longer"})", Dated::InThePast, 200, "2"},
      {R"({"code": "3", )", Dated::InThePast, 500, "1"},
      {R"({"code": "4"})", Dated::InThePast, 200, "4"},
      {nullptr, Dated::Now, 404, "1"},
      {R"({"code": "5"})", Dated::InThePast, 200, "5"},
      {R"({"code": "6"})", Dated::Now, 200, "6"},
      {R"({"code": "7"})", Dated::AsBefore, 200, "7"},
  };
  const auto file = data_.path() / "routes/movie/edited.json";
  auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.content ? step.content : "(removed)");
    // Read before the write below, which would move the time. It is read for AsBefore only,
    // because on the first step and after the removal there is no file, and last_write_time would
    // throw.
    const auto before = step.dated == Dated::AsBefore ? std::filesystem::last_write_time(file)
                                                      : std::filesystem::file_time_type();
    if (step.content) data_.write("routes/movie/edited.json", step.content);
    else std::filesystem::remove(file);
    // Each past date is a second later than the one before: the first edit is dated 59 minutes 59
    // seconds ago, the second 59 minutes 58. With equal dates, the two edits of equal length could
    // not be told apart by time or size.
    if (step.dated == Dated::InThePast) std::filesystem::last_write_time(file, past += std::chrono::seconds(1));
    if (step.dated == Dated::AsBefore) std::filesystem::last_write_time(file, before);
    // Twice: the second request is the one a kept copy would answer.
    for (int i = 0; i < 2; ++i) {
      auto reply = client().Get("/movie/edited");
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->status, step.status);
      EXPECT_EQ(nlohmann::json::parse(reply->body, nullptr, false).value("code", ""), step.code);
    }
  }
}

// Fixed replies come before both kinds of answer: the file behind /movie/list and the account code
// behind /user/login. Their {{base}} markers are filled as in files.
TEST_F(RouteTest, AFixedReplyOverridesFilesAndAccountsUntilCleared) {
  server().setReply("/movie/list", {{"code", "7"}, {"link", "{{base}}/x"}});
  server().setReply("/user/login", {{"code", "0"}, {"id", "42"}});
  EXPECT_EQ(getJson("/movie/list")["code"], "7");
  EXPECT_EQ(getJson("/movie/list")["link"], server().baseUrl() + "/x");
  EXPECT_EQ(getJson("/user/login", {{"mobile", "1"}})["id"], "42");

  server().clearReply("/movie/list");
  EXPECT_EQ(getJson("/movie/list")["code"], "0");
  // Drops the login reply, which clearing /movie/list had left in place. The account code answers
  // again and knows no member with the mobile "1".
  server().clearReplies();
  EXPECT_EQ(getJson("/user/login", {{"mobile", "1"}})["comment"], "用户不存在");

  // The same over HTTP.
  auto set =
      client().Post("/__control/reply?path=/movie/list", R"({"code": "9"})", "application/json");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->status, 200);
  EXPECT_EQ(getJson("/movie/list")["code"], "9");
  // A body that is not JSON is refused with 400, and the clear that follows brings the file's own
  // reply back.
  auto bad = client().Post("/__control/reply?path=/movie/list", "{nope", "application/json");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  ASSERT_TRUE(client().Get("/__control/reply/clear?path=/movie/list"));
  EXPECT_EQ(getJson("/movie/list")["code"], "0");
}

}  // namespace
}  // namespace filmframe::server::testing
