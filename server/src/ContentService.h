#pragma once

#include <map>
#include <nlohmann/json.hpp>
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
};

}  // namespace filmframe::server
