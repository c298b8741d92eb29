#include "filmframe/server/RecordedRequest.h"

#include <algorithm>
#include <cctype>

namespace filmframe::server {

namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

std::optional<std::string> RecordedRequest::param(const std::string& key) const {
  if (auto it = query.find(key); it != query.end()) return it->second;
  if (auto it = form.find(key); it != form.end()) return it->second;
  return std::nullopt;
}

const RecordedFile* RecordedRequest::file(const std::string& name) const {
  for (const auto& part : files) {
    if (part.name == name) return &part;
  }
  return nullptr;
}

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

nlohmann::json RecordedRequest::toJson() const {
  nlohmann::json files_json = nlohmann::json::array();
  for (const auto& part : files) {
    files_json.push_back({{"name", part.name},
                          {"filename", part.filename},
                          {"contentType", part.contentType},
                          {"size", part.size()}});
  }
  nlohmann::json headers_json = nlohmann::json::object();
  for (const auto& [key, value] : headers) headers_json[key] = value;
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return {{"method", method},
          {"path", path},
          {"target", target},
          {"query", query},
          {"form", form},
          {"files", files_json},
          {"headers", headers_json},
          {"bodySize", body.size()},
          {"time", millis}};
}

}  // namespace filmframe::server
