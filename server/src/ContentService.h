#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace filmframe::server {

// The content paths: the home page ("/main/..."), the discover page ("/found/banner",
// "/found/showModular", "/found/foundAdvert"), the film library, trailers and search
// ("/movie/getTLibrary", "/movie/yugaodianying", "/movie/searchMovie"). Every value goes out as a
// JSON text, as the real server sends them. The daily sign-in is the member service's.
class ContentService {
 public:
  static bool handles(const std::string& path);
  nlohmann::json reply(const std::string& path, const std::map<std::string, std::string>& params,
                       const std::string& base);

  // The trailer page of the movie its link names ("/web/trailer.html?id=1003"): the page's
  // "{{movie.id}}" and "{{movie.name}}" become that movie's. Nothing for an id the catalogue lacks,
  // so a broken link shows a missing page rather than another movie's trailer.
  static bool isTrailerPage(const std::string& path);
  static std::optional<std::string> trailerPage(std::string page, const std::map<std::string, std::string>& params);
};

}  // namespace filmframe::server
