// The catalogue a person browses (server/data), walked as the app's screens ask for it: every
// picture comes at the shape its link asks for and is a photograph or a designed drawing, never a
// test pattern or a flat colour; the web pages are pages for a phone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "JpegComment.h"
#include "MovieCatalogue.h"
#include "ServerTestSupport.h"
#include "kit/graphics/Image.h"

namespace filmframe::server::testing {
namespace {

// What the app's paging screens ask for a page.
constexpr int kLibraryPage = 15;
constexpr int kTrailerPage = 20;
constexpr int kAdvertPage = 5;
constexpr int kMallPage = 20;

// A stored picture's width and height from its header alone.
std::optional<std::pair<int, int>> storedSize(const std::string& bytes) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  auto big16 = [&](std::size_t i) { return byte(i) << 8 | byte(i + 1); };
  if (bytes.size() > 24 && bytes.compare(1, 3, "PNG") == 0) {
    return std::pair{big16(16) << 16 | big16(18), big16(20) << 16 | big16(22)};
  }
  // JPEG: the frame header (SOF0 to SOF2) after the segments before it.
  for (std::size_t i = 2; i + 9 < bytes.size() && byte(i) == 0xFF;) {
    const int marker = byte(i + 1);
    if (marker >= 0xC0 && marker <= 0xC2) return std::pair{big16(i + 7), big16(i + 5)};
    i += 2 + static_cast<std::size_t>(big16(i + 2));
  }
  return std::nullopt;
}

// Why a picture looks like a test fixture rather than a photograph or a drawing, judged on its
// opaque pixels; empty when it does not. A flat colour has next to no spread of light; a stripe or
// check pattern is two colours and nothing else (a designed drawing, however flat, has its lines
// and words in others); stripes, checks and gradients repeat themselves exactly a few pixels along
// (a gradient at any shift across it), where even a blurred photograph changes a little.
std::string fixtureLook(const DecodedPicture& picture) {
  std::vector<int> grey(static_cast<std::size_t>(picture.width) * picture.height, -1);
  std::map<int, int> coarse;
  double sum = 0, squares = 0;
  int opaque = 0;
  for (std::size_t i = 0; i < grey.size(); ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(picture.pixels.data()) + i * 4;
    if (p[3] < 128) continue;
    const int level = (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
    grey[i] = level;
    sum += level;
    squares += double(level) * level;
    ++opaque;
    ++coarse[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)];
  }
  if (opaque < 64) return "almost nothing opaque";
  const double mean = sum / opaque;
  if (std::sqrt(std::max(0.0, squares / opaque - mean * mean)) < 4) return "a flat colour";
  int colours = 0;  // each on a thousandth of the picture or more
  for (const auto& [colour, count] : coarse) colours += count * 1000 >= opaque ? 1 : 0;
  if (colours <= 2) return "two colours or fewer";
  for (bool across : {true, false}) {
    for (int shift : {2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64}) {
      double difference = 0;
      int pairs = 0;
      for (int y = 0; y < picture.height; y += 2) {
        for (int x = 0; x < picture.width; x += 2) {
          const int x2 = across ? x + shift : x, y2 = across ? y : y + shift;
          if (x2 >= picture.width || y2 >= picture.height) continue;
          const int a = grey[std::size_t(y) * picture.width + x], b = grey[std::size_t(y2) * picture.width + x2];
          if (a < 0 || b < 0) continue;
          difference += std::abs(a - b);
          ++pairs;
        }
      }
      if (pairs > 64 && difference / pairs < 0.25) {
        return std::string("repeats itself ") + std::to_string(shift) + " pixels " + (across ? "across" : "down");
      }
    }
  }
  return {};
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture link's path and asked size.
struct Asked {
  std::string target;  // path and query
  std::string name;    // the file under /pic/, empty for other pictures
  int width = 0, height = 0;
};

Asked asked(const std::string& target) {
  Asked a{target, "", 0, 0};
  const std::string path = target.substr(0, target.find('?'));
  if (path.rfind("/pic/", 0) == 0) a.name = path.substr(5);
  std::smatch m;
  if (std::regex_search(target, m, std::regex(R"([?&]w=(\d+))"))) a.width = std::stoi(m[1]);
  if (std::regex_search(target, m, std::regex(R"([?&]h=(\d+))"))) a.height = std::stoi(m[1]);
  return a;
}

// The file the server sends for a link: the picture drawn for exactly the asked size when the
// catalogue has one ("movie-1001@230x252.jpg"), the stored one otherwise.
std::string sentFile(const Asked& a) {
  if (a.width > 0 && a.height > 0) {
    const std::size_t dot = a.name.rfind('.');
    const std::string drawn = a.name.substr(0, dot) + "@" + std::to_string(a.width) + "x" + std::to_string(a.height) +
                              a.name.substr(dot);
    if (std::filesystem::exists(Server::defaultDataDir() / "photos" / drawn)) return drawn;
  }
  return a.name;
}

class CatalogueTest : public ServerTest {
 protected:
  void SetUp() override { startWith({}); }

  // The links of this server among the reply's texts: pictures and pages apart.
  void collect(const nlohmann::json& value, const std::string& key = "") {
    if (value.is_string()) {
      const std::string text = value.get<std::string>();
      const std::string base = server().baseUrl();
      if (text.rfind(base + "/", 0) != 0) return;
      const std::string target = text.substr(base.size());
      if (target.rfind("/pic/", 0) == 0 || target.rfind("/tpl/", 0) == 0 || target.rfind("/avatar/", 0) == 0) {
        pictures.insert(target);
        // A share's picture goes to the share sheet's thumbnail, never onto a screen.
        if (key != "sharepic") shown.insert(target);
      } else if (target.rfind("/web/", 0) == 0) {
        // With its query: a page may be one movie's.
        pages.insert(target);
      }
    }
    if (value.is_structured()) {
      for (auto it = value.begin(); it != value.end(); ++it) collect(*it, value.is_object() ? it.key() : key);
    }
  }

  // Every page of a paged list, as the screen pages it; how many pages had records.
  int pageThrough(const std::string& path, httplib::Params params, int pageSize, const char* listKey,
                  std::vector<nlohmann::json>* records = nullptr) {
    int full = 0;
    for (int page = 1; page < 100; ++page) {
      params.erase("page");
      params.erase("pagesize");
      params.emplace("page", std::to_string(page));
      params.emplace("pagesize", std::to_string(pageSize));
      const auto reply = getJson(path, params);
      collect(reply);
      const auto& list = reply[listKey];
      if (!list.is_array() || list.empty()) break;
      ++full;
      if (records) records->insert(records->end(), list.begin(), list.end());
    }
    return full;
  }

  // The whole catalogue as the app's screens ask for it.
  void walk() {
    for (const char* path : {"/main/startPage", "/main/layer", "/main/mainpageBanner", "/main/bigPic", "/main/twoPic",
                             "/main/mainpage12pic", "/found/banner", "/found/showModular", "/set/aboutUs",
                             "/set/templateGeneral"}) {
      collect(getJson(path));
    }
    // The seeded members' avatars and the one a new member starts with.
    for (const char* id : {"10001", "10002"}) collect(server().accountWithId(id).value_or(nlohmann::json()));
    const std::string newcomer = "13912345678";
    getJson("/user/sendYzm", {{"mobile", newcomer}});
    collect(getJson("/user/regist", {{"mobile", newcomer}, {"password", "secret1"}}));
    for (const char* type : {"qb", "sp", "kq"}) collect(getJson("/set/getOrder", {{"id", "10001"}, {"type", type}}));
    EXPECT_GE(pageThrough("/found/foundAdvert", {{"id", "10001"}}, kAdvertPage, "allRecord"), 2) << "adverts";
    EXPECT_GE(pageThrough("/movie/yugaodianying", {}, kTrailerPage, "allRecord"), 2) << "trailers";
    EXPECT_GE(pageThrough("/movie/getTLibrary", {{"type", "0"}}, kLibraryPage, "allRecord", &movies), 2) << "library";
    std::vector<nlohmann::json> fun;
    EXPECT_GE(pageThrough("/movie/getTLibrary", {{"type", "1"}}, kLibraryPage, "allRecord", &fun), 2) << "fun tab";
    std::vector<nlohmann::json> goods;
    EXPECT_GE(pageThrough("/found/toMall", {{"id", "10001"}}, kMallPage, "goods", &goods), 1) << "mall";
    const auto firstPage = getJson("/found/toMall", {{"id", "10001"}, {"page", "1"}, {"pagesize", "20"}});
    for (const auto& item : firstPage["specialGoods"]) goods.push_back(item);
    for (const auto& item : goods) collect(getJson("/found/goodDetail", {{"uuid", item.value("uuid", "")}}));
    for (const auto& movie : fun) {
      collect(getJson("/movie/getTLibraryTemplateInterest", {{"movieid", movie.value("id", "")}}));
    }
    for (const auto& movie : movies) {
      collect(getJson("/movie/getTLibraryTemplate", {{"movieid", movie.value("id", "")}}));
    }
    for (const char* page : {"/web/about.html", "/web/activity.html"}) pages.insert(page);
    const std::regex image(R"re(<img [^>]*src="([^"]+)")re");
    for (const auto& page : pages) {
      auto result = client().Get(page.c_str());
      if (!result) continue;
      const std::string& html = result->body;
      for (auto it = std::sregex_iterator(html.begin(), html.end(), image); it != std::sregex_iterator(); ++it) {
        pageImages[page].push_back(std::regex_replace(std::string((*it)[1]), std::regex("&amp;"), "&"));
        collect(nlohmann::json(pageImages[page].back()));
      }
    }
  }

  std::set<std::string> pictures;
  std::set<std::string> shown;  // the pictures a screen shows (shares' aside)
  std::set<std::string> pages;
  std::vector<nlohmann::json> movies;
  std::map<std::string, std::vector<std::string>> pageImages;  // as the pages name them
};

TEST_F(CatalogueTest, EveryPictureIsMadeForItsPlace) {
  walk();
  ASSERT_GT(pictures.size(), 100u);
  // Fetched side by side, as a screen of pictures would.
  std::vector<std::string> targets(pictures.begin(), pictures.end());
  std::mutex mutex;
  std::vector<std::string> problems;
  std::map<std::string, double> neededScale;  // photos/<name>: the largest share of it an asked size needs
  std::map<std::string, double> shownScale;   // the same for the sizes screens show it at
  std::map<std::string, std::pair<int, int>> storedSizes;
  std::size_t next = 0;
  auto work = [&] {
    httplib::Client client("127.0.0.1", server().port());
    client.set_read_timeout(30, 0);
    for (;;) {
      std::string target;
      {
        std::lock_guard lock(mutex);
        if (next == targets.size()) return;
        target = targets[next++];
      }
      const Asked a = asked(target);
      auto fail = [&](const std::string& why) {
        std::lock_guard lock(mutex);
        problems.push_back(target + ": " + why);
      };
      auto result = client.Get(target.c_str());
      if (!result || result->status != 200) {
        fail("status " + (result ? std::to_string(result->status) : std::string("none")));
        continue;
      }
      auto picture = decodeRgba(result->body);
      if (!picture) {
        fail("does not decode");
        continue;
      }
      if (a.width > 0 && a.height > 0) {
        const double shape = (double(picture->width) / picture->height) / (double(a.width) / a.height);
        if (std::abs(shape - 1) > 0.02) fail("stretched: came " + std::to_string(picture->width) + "x" + std::to_string(picture->height));
      }
      if (auto look = fixtureLook(*picture); !look.empty()) fail(look);
      if (a.name.empty() || a.width == 0 || a.height == 0) continue;
      const std::string file = sentFile(a);
      auto stored = client.Get(("/pic/" + file).c_str());
      auto original = stored && stored->status == 200 ? storedSize(stored->body) : std::nullopt;
      if (!original) continue;
      std::lock_guard lock(mutex);
      storedSizes[file] = *original;
      const double need = std::max(double(a.width) / original->first, double(a.height) / original->second);
      neededScale[file] = std::max(neededScale[file], need);
      if (shown.count(target)) shownScale[file] = std::max(shownScale[file], need);
    }
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) workers.emplace_back(work);
  for (auto& worker : workers) worker.join();

  // Every stored picture the size of the largest size asked for it (a twentieth to spare): no
  // larger, and no smaller than a screen shows it at, which the server would blow up.
  auto stored = [&](const std::string& name) {
    return std::to_string(storedSizes[name].first) + "x" + std::to_string(storedSizes[name].second);
  };
  for (const auto& [name, need] : neededScale) {
    if (need < 0.95) problems.push_back("photos/" + name + " is " + stored(name) + ", larger than any size asked for it");
  }
  for (const auto& [name, need] : shownScale) {
    if (need > 1.05) problems.push_back("photos/" + name + " is " + stored(name) + ", smaller than a screen shows it");
  }
  // Nothing stored that no screen asks for.
  std::set<std::string> askedNames;
  for (const auto& target : targets) askedNames.insert(sentFile(asked(target)));
  for (const auto& entry : std::filesystem::directory_iterator(Server::defaultDataDir() / "photos")) {
    const std::string file = entry.path().filename().string();
    const std::string extension = entry.path().extension().string();
    if ((extension == ".jpg" || extension == ".png") && !askedNames.count(file)) {
      problems.push_back("photos/" + file + " is asked for by no screen");
    }
  }
  std::sort(problems.begin(), problems.end());
  std::string list;
  for (const auto& problem : problems) list += "\n  " + problem;
  EXPECT_TRUE(problems.empty()) << problems.size() << " of " << targets.size() << " pictures:" << list;
}

// Words drawn on a picture (a poster's title, studio line and tagline, a banner's) are whole at
// every shape a screen asks for it: no box the picture records for its words reaches past its
// edge. A picture whose stored file records words is sent with them.
TEST_F(CatalogueTest, NoPictureCutsItsDrawnWordsAtAnyAskedShape) {
  walk();
  std::vector<std::string> problems;
  int withWords = 0, posters = 0;
  for (const auto& target : pictures) {
    const Asked a = asked(target);
    if (a.name.size() < 4 || a.name.compare(a.name.size() - 4, 4, ".jpg") != 0) continue;
    const auto stored = readFile(Server::defaultDataDir() / "photos" / sentFile(a));
    const bool storedWords = stored && JpegComment::read(*stored).value_or("").rfind("filmframe-text ", 0) == 0;
    const bool poster = a.name.rfind("movie-", 0) == 0;
    // A picture drawn without words has none to cut.
    if (!storedWords && !poster) continue;
    auto result = client().Get(target.c_str());
    if (!result || result->status != 200) {
      problems.push_back(target + ": not sent");
      continue;
    }
    const auto image = kit::Image::fromData(result->body);
    if (!image) {
      problems.push_back(target + ": does not decode");
      continue;
    }
    const auto boxes = image->drawnTextBoxes();
    if (storedWords && boxes.empty()) problems.push_back(target + ": its words' record was lost");
    if (poster) {
      ++posters;
      if (boxes.empty()) problems.push_back(target + ": a poster without a record of its words");
    }
    withWords += boxes.empty() ? 0 : 1;
    const kit::Size size = image->size();
    for (const auto& box : boxes) {
      if (box.minX() < 0 || box.minY() < 0 || box.maxX() > size.width || box.maxY() > size.height) {
        problems.push_back(target + ": words at " + std::to_string(std::lround(box.x())) + "," +
                           std::to_string(std::lround(box.y())) + " " + std::to_string(std::lround(box.width())) + "x" +
                           std::to_string(std::lround(box.height())) + " cut by the edge of " +
                           std::to_string(std::lround(size.width)) + "x" + std::to_string(std::lround(size.height)));
      }
    }
  }
  EXPECT_GE(posters, 100) << "every movie's poster at the film library's and the studio's shapes";
  EXPECT_GT(withWords, posters) << "the banners' words too";
  std::string list;
  for (const auto& problem : problems) list += "\n  " + problem;
  EXPECT_TRUE(problems.empty()) << problems.size() << " pictures:" << list;
}

// Each trailer row opens its own movie's page, and a link naming no movie finds no page rather
// than some other movie's.
TEST_F(CatalogueTest, EveryTrailerOpensItsOwnMoviesPage) {
  std::vector<nlohmann::json> trailers;
  ASSERT_GE(pageThrough("/movie/yugaodianying", {}, kTrailerPage, "allRecord", &trailers), 2);
  const std::string base = server().baseUrl();
  std::set<std::string> bodies;
  for (const auto& trailer : trailers) {
    const std::string url = trailer.value("url", "");
    SCOPED_TRACE(url);
    ASSERT_EQ(url.rfind(base + "/web/", 0), 0u);
    const std::string id = url.substr(url.find("id=") + 3);
    const CatalogueMovie* movie = MovieCatalogue::find(id);
    ASSERT_TRUE(movie);
    auto result = client().Get(url.substr(base.size()).c_str());
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200);
    EXPECT_NE(result->body.find("<h1>《" + movie->name + "》"), std::string::npos);
    EXPECT_NE(result->body.find("/pic/trailer-" + id + ".jpg"), std::string::npos);
    EXPECT_EQ(result->body.find("{{"), std::string::npos) << "a marker left unfilled";
    bodies.insert(result->body);
  }
  EXPECT_EQ(bodies.size(), trailers.size());
  for (const char* target : {"/web/trailer.html", "/web/trailer.html?id=", "/web/trailer.html?id=999999",
                             "/web/trailer.html?id=%3Cb%3E"}) {
    auto result = client().Get(target);
    ASSERT_TRUE(result) << target;
    EXPECT_EQ(result->status, 404) << target;
  }
}

// The pages a person opens from the app (the discover modules, banners, trailers, the launch
// activity): laid out for a phone's width, with words to read, pictures within the screen.
TEST_F(CatalogueTest, WebPagesArePagesForAPhone) {
  walk();
  for (const auto& page : pages) {
    SCOPED_TRACE(page);
    auto result = client().Get(page.c_str());
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200);
    const std::string& html = result->body;
    EXPECT_TRUE(std::regex_search(html, std::regex(R"(<meta name="viewport" content="width=device-width)")));
    const std::string text = std::regex_replace(
        std::regex_replace(html, std::regex(R"(<(script|style)[\s\S]*?</\1>)"), ""), std::regex("<[^>]*>|\\s+"), "");
    EXPECT_GE(text.size(), 200u) << "words to read";
    // Every picture fits the 375-point screen at twice its scale and shrinks on narrower ones.
    for (const auto& src : pageImages[page]) {
      const std::size_t at = src.find("/pic/");
      ASSERT_NE(at, std::string::npos) << src;
      const Asked a = asked(src.substr(at));
      EXPECT_GT(a.width, 0) << src;
      EXPECT_LE(a.width, 750) << src;
    }
  }
  auto style = client().Get("/web/style.css");
  ASSERT_TRUE(style);
  EXPECT_TRUE(std::regex_search(style->body, std::regex(R"(img[^{]*\{[^}]*max-width:\s*100%)")));
}

}  // namespace
}  // namespace filmframe::server::testing
