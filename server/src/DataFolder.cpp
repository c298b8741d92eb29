#include "DataFolder.h"

#include <fstream>
#include <sstream>


namespace filmframe::server {

namespace {

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string asText(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

bool matches(const nlohmann::json& when, const std::map<std::string, std::string>& params) {
  if (!when.is_object()) return false;
  for (const auto& [key, expected] : when.items()) {
    auto it = params.find(key);
    if (it == params.end() || it->second != asText(expected)) return false;
  }
  return true;
}

const char* contentTypeFor(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".js") return "application/javascript; charset=utf-8";
  if (ext == ".json") return "application/json; charset=utf-8";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".svg") return "image/svg+xml";
  return "application/octet-stream";
}

bool isText(const std::string& contentType) {
  return contentType.find("charset=utf-8") != std::string::npos || contentType == "image/svg+xml";
}

}  // namespace

DataFolder::DataFolder(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<nlohmann::json> DataFolder::loadJson(const std::filesystem::path& relative) const {
  const auto file = jsonFiles_.read(root_ / relative);
  if (!file.value) return std::nullopt;
  return *file.value;
}

DataFolder::RouteReply DataFolder::route(const std::string& urlPath,
                                         const std::map<std::string, std::string>& params) const {
  auto relative = safeRelative(urlPath);
  if (!relative) return {};
  const std::filesystem::path file =
      std::filesystem::path("routes") / (relative->string() + ".json");
  const auto loaded = jsonFiles_.read(root_ / file);
  if (!loaded.exists) return {};
  if (!loaded.value) return {Outcome::Broken, {}};
  const nlohmann::json& value = *loaded.value;
  if (!value.is_object() || !value.contains("$cases")) return {Outcome::Found, value};

  const auto& cases = value["$cases"];
  if (cases.is_array()) {
    for (const auto& entry : cases) {
      if (entry.is_object() && entry.contains("reply") &&
          matches(entry.value("when", nlohmann::json()), params)) {
        return {Outcome::Found, entry["reply"]};
      }
    }
  }
  if (value.contains("$default")) return {Outcome::Found, value["$default"]};
  return {};
}

std::optional<DataFolder::WebFile> DataFolder::webFile(const std::string& relative,
                                                       const std::string& baseUrl) const {
  auto safe = safeRelative("/" + relative);
  if (!safe) return std::nullopt;
  const std::filesystem::path path = root_ / "web" / *safe;
  auto bytes = readFile(path);
  if (!bytes) return std::nullopt;
  WebFile file{std::move(*bytes), contentTypeFor(path)};
  if (isText(file.contentType)) file.bytes = fillBase(std::move(file.bytes), baseUrl);
  return file;
}

std::optional<std::string> DataFolder::photo(const std::string& file) const {
  auto safe = safeRelative("/" + file);
  if (!safe || safe->has_parent_path()) return std::nullopt;
  return readFile(root_ / "photos" / *safe);
}

std::optional<DataFolder::WebFile> DataFolder::routePage(const std::string& urlPath,
                                                         const std::string& baseUrl) const {
  auto relative = safeRelative(urlPath);
  if (!relative) return std::nullopt;
  auto bytes = readFile(root_ / "routes" / (relative->string() + ".html"));
  if (!bytes) return std::nullopt;
  return WebFile{fillBase(std::move(*bytes), baseUrl), "text/html; charset=utf-8"};
}

std::optional<std::filesystem::path> DataFolder::safeRelative(const std::string& urlPath) {
  if (urlPath.size() < 2 || urlPath.front() != '/') return std::nullopt;
  if (urlPath.find('\\') != std::string::npos || urlPath.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  std::filesystem::path relative;
  std::size_t start = 1;
  while (start <= urlPath.size()) {
    std::size_t end = urlPath.find('/', start);
    if (end == std::string::npos) end = urlPath.size();
    const std::string segment = urlPath.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    relative /= segment;
    start = end + 1;
  }
  return relative;
}

void DataFolder::fillBase(nlohmann::json& value, const std::string& baseUrl) {
  if (value.is_string()) {
    value = fillBase(value.get<std::string>(), baseUrl);
  } else if (value.is_structured()) {
    for (auto& child : value) fillBase(child, baseUrl);
  }
}

std::string DataFolder::fillBase(std::string text, const std::string& baseUrl) {
  static const std::string kMarker = "{{base}}";
  for (std::size_t at = text.find(kMarker); at != std::string::npos;
       at = text.find(kMarker, at + baseUrl.size())) {
    text.replace(at, kMarker.size(), baseUrl);
  }
  return text;
}

}  // namespace filmframe::server
