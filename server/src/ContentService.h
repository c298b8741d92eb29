#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>

namespace filmframe::server {

// The content paths: the home page ("/main/..."), the discover page ("/found/banner",
// "/found/showModular", "/found/foundAdvert"), the film library, trailers and search
// ("/movie/getTLibrary", "/movie/yugaodianying", "/movie/searchMovie"), and the daily sign-in
// state ("/set/isSign", "/set/sign"), per user and calendar day. Every value goes out as a JSON
// text, as the real server sends them.
class ContentService {
 public:
  static bool handles(const std::string& path);
  nlohmann::json reply(const std::string& path, const std::map<std::string, std::string>& params,
                       const std::string& base);

  // Today's date ("yyyy-MM-dd", local time), the sign-in day.
  static std::string today();

 private:
  nlohmann::json isSign(const std::map<std::string, std::string>& params);
  nlohmann::json sign(const std::map<std::string, std::string>& params);

  std::mutex mutex_;
  std::set<std::pair<std::string, std::string>> signedIn_;  // (user id, day)
};

}  // namespace filmframe::server
