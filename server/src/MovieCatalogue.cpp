#include "MovieCatalogue.h"

#include <array>
#include <cstdint>
#include <set>

namespace filmframe::server {

namespace {

// Titles are put together from two halves; the first movies have names other sample data uses.
constexpr std::array<const char*, 24> kFirstHalves = {
    "夜行",  "长夜", "夜雨", "午夜", "春天", "海边", "城南", "远山", "晚风", "白鸟", "旧街", "雪国",
    "Lost", "月下", "南方", "北岸", "星河", "少年", "Blue", "落日", "山城", "晨光", "归途", "秋水"};
constexpr std::array<const char*, 16> kSecondHalves = {
    "的故事", "来信", "往事", "列车", "之歌", "漫游", "手记", "人家",
    "重逢",   "Road", "之约", "迷踪", "十七岁", "旅馆", "灯火", "Club"};

std::vector<CatalogueMovie> makeCatalogue() {
  std::vector<CatalogueMovie> movies;
  std::set<std::string> names;
  auto add = [&](std::string name) {
    if (!names.insert(name).second) return;
    const std::size_t n = movies.size();
    CatalogueMovie movie;
    movie.id = std::to_string(1001 + n);
    movie.name = std::move(name);
    movie.hasFunTemplates = n % 5 < 2;
    movie.stillCount = 3 + static_cast<int>(n % 4);
    movies.push_back(std::move(movie));
  };
  add("长夜将尽");
  add("北方的河");
  add("纸飞机");
  // Walk the halves diagonally so neighbouring ids do not all share a first half.
  for (std::size_t step = 0; movies.size() < MovieCatalogue::kSize; ++step) {
    const std::size_t first = step % kFirstHalves.size();
    const std::size_t second = (step / kFirstHalves.size() + step) % kSecondHalves.size();
    std::string name = kFirstHalves[first];
    const std::string tail = kSecondHalves[second];
    const bool latin = (name[0] & 0x80) == 0 || (tail[0] & 0x80) == 0;
    name += latin ? " " + tail : tail;
    add(std::move(name));
  }
  return movies;
}

}  // namespace

const std::vector<CatalogueMovie>& MovieCatalogue::movies() {
  static const std::vector<CatalogueMovie> catalogue = makeCatalogue();
  return catalogue;
}

const CatalogueMovie* MovieCatalogue::find(const std::string& id) {
  for (const auto& movie : movies()) {
    if (movie.id == id) return &movie;
  }
  return nullptr;
}

std::string MovieCatalogue::pictureUrl(const std::string& base, const std::string& name, int width, int height) {
  // The photograph drawn for the name when the data folder has one; a pattern of the name's own
  // colour otherwise.
  return base + "/pic/" + name + ".jpg?w=" + std::to_string(width) + "&h=" + std::to_string(height);
}

}  // namespace filmframe::server
