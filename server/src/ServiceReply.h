#pragma once

// What every service's handlers share: reading a request's parameters and the two reply shapes
// the app checks ("code" "0" or not, with a "comment" it may show).

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace filmframe::server {

// A parameter the request did not send reads as empty, as the app's own forms send it.
inline std::string param(const std::map<std::string, std::string>& params, const char* key) {
  auto it = params.find(key);
  return it == params.end() ? std::string() : it->second;
}

inline nlohmann::json failure(const std::string& comment, const char* code = "1") {
  return {{"code", code}, {"comment", comment}};
}

// The answer to any request whose write the store refused (see StateStore), whatever the route.
inline nlohmann::json writeRefused() { return failure("保存失败，请稍后再试"); }

inline nlohmann::json success(const std::string& comment) { return {{"code", "0"}, {"comment", comment}}; }

}  // namespace filmframe::server
