#include "ContentService.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "MovieCatalogue.h"
#include "ServiceReply.h"

namespace filmframe::server {

namespace {

using Params = std::map<std::string, std::string>;
using nlohmann::json;

json ok(json allRecord) { return {{"code", "0"}, {"comment", ""}, {"allRecord", std::move(allRecord)}}; }

// A positive page number or page size, as the app sends them ("1", "20"); nothing otherwise.
std::optional<std::size_t> positive(const std::string& text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  if (value == 0) return std::nullopt;
  return value;
}

// One page of `all`; past the end an empty list. Missing or bad paging is refused.
json paged(const std::vector<json>& all, const Params& params) {
  const auto page = positive(param(params, "page"));
  const auto size = positive(param(params, "pagesize"));
  if (!page || !size) return failure("分页参数错误");
  json list = json::array();
  const std::size_t first = (*page - 1) * *size;
  for (std::size_t i = first; i < all.size() && i < first + *size; ++i) list.push_back(all[i]);
  return ok(std::move(list));
}

const std::string& movieName(std::size_t index) { return MovieCatalogue::movies()[index].name; }
const std::string& movieId(std::size_t index) { return MovieCatalogue::movies()[index].id; }

json shareFields(const std::string& base, const std::string& title, const std::string& picture) {
  return {{"sharetitle", title},
          {"sharepic", MovieCatalogue::pictureUrl(base, picture, 200, 200)},
          {"shareinfo", title + "，就在帧趣坊"}};
}

json homeBanners(const std::string& base) {
  json list = json::array();
  const std::array<std::pair<const char*, const char*>, 3> banners = {{
      {"影迷狂欢季", "0"}, {"积分换电影票", "1"}, {"纸飞机 重映", "0"}}};
  int n = 0;
  for (const auto& [title, type] : banners) {
    json banner = {{"uuid", "b" + std::to_string(++n)},
                   {"showpic", MovieCatalogue::pictureUrl(base, "home-banner-" + std::to_string(n), 750, 328)},
                   {"showtype", type},
                   {"activeid", ""},
                   // The mall catalogue's film ticket coupon.
                   {"goodsid", std::string(type) == "1" ? "g101" : ""},
                   {"url", std::string(type) == "0" ? base + "/web/activity.html" : ""}};
    banner.update(shareFields(base, title, "home-banner-share"));
    list.push_back(std::move(banner));
  }
  return list;
}

json movieTile(const std::string& base, std::size_t index, int width, int height) {
  return {{"showpic", MovieCatalogue::pictureUrl(base, "movie-" + movieId(index), width, height)},
          {"movieid", movieId(index)}};
}

json trailers(const std::string& base) {
  json list = json::array();
  // Fifty trailers, or one a movie in a smaller catalogue.
  const std::size_t count = std::min<std::size_t>(50, MovieCatalogue::movies().size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = movieName(i) + " 预告片";
    json trailer = {{"uuid", "t" + std::to_string(i + 1)},
                    {"name", name},
                    {"createtime", "2026-11-01"},
                    // The list's rows: the screen's width and 160 points high, 750 x 320 on the
                    // 375-point phone.
                    {"imageurl", MovieCatalogue::pictureUrl(base, "trailer-" + movieId(i), 750, 320)},
                    {"reurl", ""},
                    {"url", base + "/web/trailer.html?id=" + movieId(i)}};
    trailer.update(shareFields(base, name, "trailer-" + movieId(i)));
    list.push_back(std::move(trailer));
  }
  return list;
}

json modules(const std::string& base) {
  struct Module {
    const char* name;
    const char* type;
    const char* nativetype;
    const char* page;
  };
  static constexpr std::array<Module, 5> kModules = {{{"见面会", "0", "0", "/web/meet.html"},
                                                      {"预告电影", "1", "2", ""},
                                                      {"积分商城", "1", "3", ""},
                                                      {"影迷活动", "0", "0", "/web/activity.html"},
                                                      {"关于我们", "0", "0", "/web/about.html"}}};
  json list = json::array();
  int n = 0;
  for (const auto& m : kModules) {
    json module = {{"uuid", "m" + std::to_string(++n)},
                   {"name", m.name},
                   {"number", std::to_string(n)},
                   {"type", m.type},
                   {"nativetype", m.nativetype},
                   {"url", *m.page ? base + m.page : ""},
                   {"showpic", MovieCatalogue::pictureUrl(base, "module-" + std::to_string(n), 100, 100)}};
    module.update(shareFields(base, m.name, "module-" + std::to_string(n)));
    list.push_back(std::move(module));
  }
  return list;
}

json adverts(const std::string& base) {
  json list = json::array();
  for (std::size_t i = 0; i < 23; ++i) {
    const std::string title = "《" + movieName(i + 3) + "》影迷专场";
    json advert = {{"uuid", "a" + std::to_string(i + 1)},
                   {"title", title},
                   {"info", "第" + std::to_string(i + 1) + "期：用一帧画面记下你和" + movieName(i + 3) + "的相遇。"},
                   {"imageurl", MovieCatalogue::pictureUrl(base, "advert-" + std::to_string(i + 1), 120, 120)},
                   {"url", base + "/web/activity.html"}};
    advert.update(shareFields(base, title, "advert-" + std::to_string(i + 1)));
    list.push_back(std::move(advert));
  }
  return list;
}

std::vector<json> library(const std::string& base, const std::string& type) {
  std::vector<json> list;
  for (const auto& movie : MovieCatalogue::movies()) {
    if (type == "1" && !movie.hasFunTemplates) continue;
    list.push_back({{"id", movie.id},
                    {"uuid", "u" + movie.id},
                    {"name", movie.name},
                    // The film library's cells: 115 x 126 points on the 375-point phone.
                    {"smallpic", MovieCatalogue::pictureUrl(base, "movie-" + movie.id, 230, 252)},
                    {"isinterest", movie.hasFunTemplates ? "1" : "0"},
                    {"type", type}});
  }
  return list;
}

// ASCII letters fold to lower case; everything else (CJK included) stays as it is, so a
// code-point substring test on the folded texts is the match the search promises.
std::string foldAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string trim(const std::string& text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t first = 0, last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

json search(const Params& params) {
  const std::string key = foldAscii(trim(param(params, "searchkey")));
  json list = json::array();
  for (const auto& movie : MovieCatalogue::movies()) {
    // Whole UTF-8 sequences match whole sequences, so a byte search is a code-point search.
    if (foldAscii(movie.name).find(key) == std::string::npos) continue;
    list.push_back({{"id", movie.id}, {"uuid", "u" + movie.id}, {"name", movie.name}, {"updatetime", "2026-11-01"}});
  }
  return ok(std::move(list));
}

}  // namespace

bool ContentService::handles(const std::string& path) {
  static const std::set<std::string> kPaths = {
      "/main/layer",     "/main/mainpageBanner", "/main/bigPic",        "/main/twoPic",
      "/main/mainpage12pic", "/found/banner",    "/found/showModular",  "/found/foundAdvert",
      "/movie/getTLibrary", "/movie/yugaodianying", "/movie/searchMovie"};
  return kPaths.count(path) > 0;
}

json ContentService::reply(const std::string& path, const Params& params, const std::string& base) {
  if (path == "/main/layer") {
    return ok(json::array({{{"showpic", MovieCatalogue::pictureUrl(base, "home-advert", 560, 800)},
                            {"tip", "影迷狂欢季 签到送双倍积分"},
                            {"weburl", base + "/web/activity.html"},
                            {"isshow", "1"},
                            {"showtype", "2"}}}));
  }
  if (path == "/main/mainpageBanner") return ok(homeBanners(base));
  if (path == "/main/bigPic") {
    return ok(json::array({{{"uuid", "p1"},
                            {"showpic", MovieCatalogue::pictureUrl(base, "big-" + movieId(0), 718, 938)},
                            {"showtype", "2"},
                            {"movieid", movieId(0)},
                            {"goodsid", movieId(0)},
                            {"url", base + "/web/activity.html"},
                            {"activeid", ""},
                            {"isshow", "1"}}}));
  }
  if (path == "/main/twoPic") {
    json list = json::array();
    list.push_back(movieTile(base, 1, 472, 254));
    list.push_back(movieTile(base, 2, 228, 254));
    return ok(std::move(list));
  }
  if (path == "/main/mainpage12pic") {
    json list = json::array();
    for (std::size_t i = 0; i < 24; ++i) list.push_back(movieTile(base, 3 + i, 472, 524));
    return ok(std::move(list));
  }
  if (path == "/found/banner") {
    json list = homeBanners(base);
    for (auto& banner : list) banner["showpic"] = MovieCatalogue::pictureUrl(base, "found-" + banner["uuid"].get<std::string>(), 750, 360);
    return ok(std::move(list));
  }
  if (path == "/found/showModular") return ok(modules(base));
  if (path == "/found/foundAdvert") {
    const json all = adverts(base);
    return paged(std::vector<json>(all.begin(), all.end()), params);
  }
  if (path == "/movie/yugaodianying") {
    const json all = trailers(base);
    return paged(std::vector<json>(all.begin(), all.end()), params);
  }
  if (path == "/movie/getTLibrary") {
    const std::string type = param(params, "type");
    if (type != "0" && type != "1") return failure("类型错误");
    return paged(library(base, type), params);
  }
  if (path == "/movie/searchMovie") return search(params);
  return failure("接口不存在");
}

bool ContentService::isTrailerPage(const std::string& path) { return path == "/web/trailer.html"; }

std::optional<std::string> ContentService::trailerPage(std::string page, const Params& params) {
  const CatalogueMovie* movie = MovieCatalogue::find(param(params, "id"));
  if (!movie) return std::nullopt;
  auto fill = [&](const std::string& marker, const std::string& value) {
    for (std::size_t at = page.find(marker); at != std::string::npos; at = page.find(marker, at + value.size())) {
      page.replace(at, marker.size(), value);
    }
  };
  fill("{{movie.id}}", movie->id);
  // Names are the catalogue's own, but a page is HTML: a name must never become markup.
  std::string name;
  for (char c : movie->name) {
    if (c == '<') name += "&lt;";
    else if (c == '>') name += "&gt;";
    else if (c == '&') name += "&amp;";
    else if (c == '"') name += "&quot;";
    else name += c;
  }
  fill("{{movie.name}}", name);
  return page;
}

}  // namespace filmframe::server
