/*
 * Looks up the parts of a received request and turns the request into JSON for inspection. The
 * lookups answer with an empty optional or a null pointer when a name is absent. On the way to
 * JSON, secret values are masked in the query map, the form map and the raw target, while the
 * record itself keeps them as received. The body goes out only as its size.
 */
#include "filmframe/server/RecordedRequest.h"

#include <algorithm>
#include <cctype>

#include "UrlCodec.h"

namespace filmframe::server {

namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  // Sizes are compared first because std::equal reads as many characters of `b` as `a` has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Parameters that prove who someone is: passwords, SMS and exchange codes, platform tokens, and a
// platform's user id, which a platform login takes as its credential.
bool isSecret(const std::string& key) {
  // The four parts match anywhere in the name, so "oldPassword" is secret; the short names must
  // match whole, so "zipcode" is not.
  std::string lower = key;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* part : {"password", "psw", "pwd", "token"}) {
    if (lower.find(part) != std::string::npos) return true;
  }
  return lower == "yzm" || lower == "code" || lower == "open_id" || lower == "openid";
}

constexpr const char* kMasked = "***";

// Takes the map by value: the masking changes this copy, never the request's own fields.
std::map<std::string, std::string> masked(std::map<std::string, std::string> fields) {
  for (auto& [key, value] : fields) {
    if (isSecret(key)) value = kMasked;
  }
  return fields;
}

// The target with the value of each secret query parameter masked, the rest as sent.
std::string maskedTarget(const std::string& target) {
  const std::size_t mark = target.find('?');
  if (mark == std::string::npos) return target;
  std::string result = target.substr(0, mark + 1);
  std::size_t start = mark + 1;
  // For "/a?x=1&token=9" the pairs start at 3 and 7, giving "/a?x=1&token=***"; the last end is
  // 14, the size, so start becomes 15 and the loop ends.
  while (start <= target.size()) {
    std::size_t end = target.find('&', start);
    if (end == std::string::npos) end = target.size();
    const std::string pair = target.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    // The name is decoded only for the test, so "%74oken" counts as "token" yet is written back as
    // it was sent.
    if (equals != std::string::npos && isSecret(urlDecode(pair.substr(0, equals)))) {
      result += pair.substr(0, equals + 1) + kMasked;
    } else {
      result += pair;
    }
    if (end < target.size()) result += '&';
    start = end + 1;
  }
  return result;
}

}  // namespace

// The query wins over the form here, whereas Server's handle() lets the form win when it merges
// the two.
std::optional<std::string> RecordedRequest::param(const std::string& key) const {
  if (auto it = query.find(key); it != query.end()) return it->second;
  if (auto it = form.find(key); it != form.end()) return it->second;
  return std::nullopt;
}

// The pointer leads into `files`, so it holds only while this request lives and that list is
// unchanged.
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
  // "bodySize" is the size of the body held now, which RequestLog may have cut.
  return {{"method", method},
          {"path", path},
          {"target", maskedTarget(target)},
          {"query", masked(query)},
          {"form", masked(form)},
          {"files", files_json},
          {"headers", headers_json},
          {"bodySize", body.size()},
          {"time", millis}};
}

}  // namespace filmframe::server
