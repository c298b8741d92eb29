// Every movie a person can reach in the sample catalogue opens the studio with its own title and
// stills, and every movie the fun tab lists has overlays: the studio's replies are data files
// written beside the catalogue made in code, and must not fall out of step with it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PictureService.h"
#include "ServerTestSupport.h"

namespace {

using filmframe::server::testing::ServerTest;

// A still's light at 32 x 18, less its mean and scaled to unit length: two stills of one
// photograph match closely whatever colour grade either movie gives it.
using Thumbnail = std::vector<double>;
constexpr int kThumbWidth = 32, kThumbHeight = 18;

Thumbnail thumbnail(const filmframe::server::testing::DecodedPicture& picture) {
  Thumbnail light;
  for (int y = 0; y < kThumbHeight; ++y) {
    for (int x = 0; x < kThumbWidth; ++x) {
      const auto p = picture.at(x * picture.width / kThumbWidth, y * picture.height / kThumbHeight);
      light.push_back(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
    }
  }
  double mean = 0;
  for (double v : light) mean += v / static_cast<double>(light.size());
  double length = 0;
  for (double& v : light) {
    v -= mean;
    length += v * v;
  }
  length = std::sqrt(length);
  for (double& v : light) v = length > 0 ? v / length : 0;
  return light;
}

double likeness(const Thumbnail& a, const Thumbnail& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) sum += a[i] * b[i];
  return sum;
}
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

// No two movies show one photograph: a movie's stills, whatever their grade, are like no other
// movie's.
TEST_F(CatalogueMoviesTest, NoTwoMoviesShareAPhotograph) {
  constexpr double kSamePhotograph = 0.9;
  int pages = 0;
  const auto movies = libraryMovies("0", pages);
  ASSERT_GE(movies.size(), 40u);
  struct Still {
    std::string movie, link;
    Thumbnail light;
  };
  std::vector<Still> stills;
  const std::string base = server().baseUrl();
  for (const auto& [id, name] : movies) {
    const auto movie = askedMovie("/movie/getTLibraryTemplate", id, name);
    if (!movie["jz"].is_array()) continue;
    for (const auto& still : movie["jz"]) {
      const std::string link = idText(still["pic"]);
      const std::string small = filmframe::server::PictureService::sized(link, kThumbWidth * 2, kThumbHeight * 2);
      auto result = client().Get(small.substr(base.size()).c_str());
      ASSERT_TRUE(result && result->status == 200) << small;
      auto picture = filmframe::server::testing::decodeRgba(result->body);
      ASSERT_TRUE(picture) << small;
      stills.push_back({name, link, thumbnail(*picture)});
    }
  }
  std::string alike;
  int pairs = 0;
  for (std::size_t i = 0; i < stills.size(); ++i) {
    for (std::size_t j = i + 1; j < stills.size(); ++j) {
      if (stills[i].movie == stills[j].movie) continue;
      const double r = likeness(stills[i].light, stills[j].light);
      if (r < kSamePhotograph) continue;
      ++pairs;
      alike += "\n  " + stills[i].movie + " (" + stills[i].link.substr(base.size()) + ") and " + stills[j].movie + " (" +
               stills[j].link.substr(base.size()) + "): " + std::to_string(r);
    }
  }
  EXPECT_EQ(pairs, 0) << "stills of two movies alike:" << alike;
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
