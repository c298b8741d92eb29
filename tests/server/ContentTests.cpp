// The content paths: home, discover, film library, trailers, search and the daily sign-in state.
#include <set>
#include <string>

#include "ServerTestSupport.h"

namespace filmframe::server::testing {
namespace {

using ContentTest = ServerTest;

// Walks both values of type fifteen at a time. Rows of type 0 go into a set, so a movie listed
// twice counts once; rows of type 1 are simply counted.
TEST_F(ContentTest, TheCatalogueHoldsTheSharedMoviesAndEnoughOthers) {
  std::set<std::string> ids;
  std::size_t fun = 0;
  for (const char* type : {"0", "1"}) {
    // No page limit here: only an empty page or a failed assertion ends the loop, so each list
    // must run out.
    for (int page = 1;; ++page) {
      const auto reply = getJson("/movie/getTLibrary", {{"page", std::to_string(page)}, {"pagesize", "15"}, {"type", type}});
      ASSERT_EQ(reply["code"], "0");
      if (reply["allRecord"].empty()) break;
      EXPECT_LE(reply["allRecord"].size(), 15u);
      for (const auto& movie : reply["allRecord"]) {
        EXPECT_TRUE(movie["id"].is_string() && movie["name"].is_string() && movie["smallpic"].is_string()) << movie.dump();
        if (std::string(type) == "0") ids.insert(movie["id"].get<std::string>());
        else ++fun;
      }
    }
  }
  // Enough for the film library to page more than three times at fifteen a page.
  EXPECT_GT(ids.size(), 45u);
  // The share is kept in whole numbers: more than 30 and less than 50 rows of type 1 per hundred
  // ids. With 52 ids, fun * 100 must lie between 1560 and 2600, so 16 to 25 rows pass.
  EXPECT_GT(fun * 100, ids.size() * 30);
  EXPECT_LT(fun * 100, ids.size() * 50);
  const auto first = getJson("/movie/getTLibrary", {{"page", "1"}, {"pagesize", "3"}, {"type", "0"}});
  ASSERT_EQ(first["allRecord"].size(), 3u);
  EXPECT_EQ(first["allRecord"][0]["id"], "1001");
  EXPECT_EQ(first["allRecord"][0]["name"], "长夜将尽");
  EXPECT_EQ(first["allRecord"][1]["name"], "北方的河");
  EXPECT_EQ(first["allRecord"][2]["name"], "纸飞机");
}

struct PagingCase {
  const char* path;
  const char* type;  // film library only
  const char* pagesize;
  std::vector<std::size_t> pageSizes;  // pages 1, 2, ... until the empty one
};

// Joins the running server to the table of cases, so every list is checked by the same test body.
class ContentPagingTest : public ServerTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(ContentPagingTest, PagesEndInAnEmptyList) {
  const PagingCase& c = GetParam();
  // Pages count from 1 and the vector from 0, hence page - 1 below. The closing 0 in each case is
  // the page past the end, which must still reply with code "0".
  for (std::size_t page = 1; page <= c.pageSizes.size(); ++page) {
    httplib::Params params{{"page", std::to_string(page)}, {"pagesize", c.pagesize}, {"id", ""}};
    // Tests the first character: an empty type means the parameter is not sent at all.
    if (*c.type) params.emplace("type", c.type);
    const auto reply = getJson(c.path, params);
    ASSERT_EQ(reply["code"], "0") << reply.dump();
    EXPECT_EQ(reply["allRecord"].size(), c.pageSizes[page - 1]) << c.path << " page " << page;
  }
  // A page that is not a number is an error, code "1", and not an empty list.
  const auto bad = getJson(c.path, {{"page", "x"}, {"pagesize", c.pagesize}, {"type", "0"}});
  EXPECT_EQ(bad["code"], "1");
}

// These are exact counts: 23 adverts, 50 trailers and 52 movies (15 + 15 + 15 + 7). Adding or
// removing a record in the data changes the last filled page here.
INSTANTIATE_TEST_SUITE_P(Lists, ContentPagingTest,
                         ::testing::Values(PagingCase{"/found/foundAdvert", "", "5", {5, 5, 5, 5, 3, 0}},
                                           PagingCase{"/movie/yugaodianying", "", "20", {20, 20, 10, 0}},
                                           PagingCase{"/movie/getTLibrary", "0", "15", {15, 15, 15, 7, 0}}));

TEST_F(ContentTest, HomeRepliesCarryTextsOnly) {
  for (const char* path : {"/main/layer", "/main/mainpageBanner", "/main/bigPic", "/main/twoPic", "/main/mainpage12pic",
                           "/found/banner", "/found/showModular"}) {
    const auto reply = getJson(path);
    ASSERT_EQ(reply["code"], "0") << path;
    ASSERT_TRUE(reply["allRecord"].is_array()) << path;
    for (const auto& record : reply["allRecord"]) {
      for (const auto& [key, value] : record.items()) EXPECT_TRUE(value.is_string()) << path << " " << key;
    }
  }
  EXPECT_EQ(getJson("/main/mainpage12pic")["allRecord"].size(), 24u);
  EXPECT_EQ(getJson("/main/twoPic")["allRecord"].size(), 2u);
  EXPECT_EQ(getJson("/main/bigPic")["allRecord"][0]["isshow"], "1");
}

TEST_F(ContentTest, SearchMatchesTrimmedKeysIgnoringAsciiCase) {
  struct Case {
    std::string key;
    std::size_t atLeast;
    std::size_t atMost;
  };
  // Equal bounds ask for an exact count. The key with "&", "=", "+" and "%" must find nothing
  // although "夜" alone finds ten or more, so a key is matched whole and not word by word. The
  // empty key must find at least the 52 movies of the library.
  const std::vector<Case> cases = {
      {"夜", 10, 1000}, {" 长夜将尽 ", 1, 1}, {"lost", 1, 100}, {"LOST", 1, 100}, {"a&b=c+% 夜", 0, 0}, {"", 52, 1000}};
  for (const auto& c : cases) {
    const auto reply = getJson("/movie/searchMovie", {{"searchkey", c.key}});
    ASSERT_EQ(reply["code"], "0") << c.key;
    EXPECT_GE(reply["allRecord"].size(), c.atLeast) << c.key;
    EXPECT_LE(reply["allRecord"].size(), c.atMost) << c.key;
  }
  EXPECT_EQ(getJson("/movie/searchMovie", {{"searchkey", "长夜将尽"}})["allRecord"][0]["id"], "1001");
}

}  // namespace
}  // namespace filmframe::server::testing
