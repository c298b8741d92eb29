// Every movie a person can reach in the sample catalogue opens the studio with its own title and
// stills, and every movie the fun tab lists has overlays: the studio's replies are data files
// written beside the catalogue made in code, and must not fall out of step with it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "ServerTestSupport.h"

namespace {

using filmframe::server::testing::ServerTest;
std::string idText(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// On the catalogue a person browses, not the tests' own.
class CatalogueMoviesTest : public ServerTest {
 protected:
  void SetUp() override { startWith({}); }

  // The film library's list of that type, page by page as the app asks for it, until a page
  // comes back short.
  std::map<std::string, std::string> libraryMovies(const char* type, int& pages);
  // The movie a studio reply puts first when asked for `id`: that movie, by id and name, or null.
  nlohmann::json askedMovie(const char* path, const std::string& id, const std::string& name);
};

std::map<std::string, std::string> CatalogueMoviesTest::libraryMovies(const char* type, int& pages) {
  std::map<std::string, std::string> movies;
  pages = 0;
  for (int page = 1; page < 100; ++page) {
    const auto reply = getJson("/movie/getTLibrary", {{"page", std::to_string(page)}, {"pagesize", "15"}, {"type", type}});
    EXPECT_EQ(reply["code"], "0");
    if (!reply["allRecord"].is_array()) break;
    for (const auto& movie : reply["allRecord"]) movies[idText(movie["id"])] = idText(movie["name"]);
    if (!reply["allRecord"].empty()) ++pages;
    if (reply["allRecord"].size() < 15) break;
  }
  return movies;
}

nlohmann::json CatalogueMoviesTest::askedMovie(const char* path, const std::string& id, const std::string& name) {
  const auto reply = getJson(path, {{"movieid", id}});
  if (!reply["data"].is_array() || reply["data"].empty()) {
    ADD_FAILURE() << path << " has no movies: " << reply.dump();
    return nullptr;
  }
  const auto& movie = reply["data"][0];
  EXPECT_EQ(idText(movie["id"]), id);
  EXPECT_EQ(idText(movie["name"]), name);
  return movie;
}

TEST_F(CatalogueMoviesTest, EveryLibraryMovieHasItsTitleAndFourStillsOrMore) {
  int pages = 0;
  const auto movies = libraryMovies("0", pages);
  EXPECT_GE(pages, 2) << "the film library has pages to page";
  ASSERT_FALSE(movies.empty());
  std::set<std::string> stills;
  for (const auto& [id, name] : movies) {
    SCOPED_TRACE(id);
    const auto movie = askedMovie("/movie/getTLibraryTemplate", id, name);
    ASSERT_TRUE(movie["jz"].is_array());
    EXPECT_GE(movie["jz"].size(), 4u);
    for (const auto& still : movie["jz"]) {
      EXPECT_FALSE(idText(still["linesword"]).empty());
      EXPECT_TRUE(stills.insert(idText(still["pic"])).second) << "a still of two movies: " << still["pic"];
    }
  }
}

TEST_F(CatalogueMoviesTest, EveryFunTabMovieHasOverlays) {
  int pages = 0;
  const auto movies = libraryMovies("1", pages);
  EXPECT_GE(pages, 2) << "the fun tab has pages to page";
  for (const auto& [id, name] : movies) {
    SCOPED_TRACE(id);
    const auto movie = askedMovie("/movie/getTLibraryTemplateInterest", id, name);
    ASSERT_TRUE(movie["qwmb"].is_array());
    EXPECT_GE(movie["qwmb"].size(), 1u);
  }
}

}  // namespace
