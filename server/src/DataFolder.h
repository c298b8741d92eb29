#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "JsonFileCache.h"

namespace filmframe::server {

// The server's data folder:
//   config.json         settings of the sample server ("smsCode")
//   accounts.json       the accounts the server starts with
//   routes/<path>.json  the reply of an API path, e.g. routes/main/startPage.json
//   routes/<path>.html  a page served as the answer of an API path (when there is no .json)
//   web/<file>          pages served under "/web/"
//   photos/<name>       the catalogue's pictures, served as "/pic/<name>" at the size asked (PictureService)
// A route file is either the reply itself, or picks one by the request's parameters:
//   {"$cases": [{"when": {"page": "2"}, "reply": {...}}, ...], "$default": {...}}
// The first case whose "when" entries all equal the request's parameters wins. Texts in replies
// and pages may hold "{{base}}", which becomes the server's base URL.
class DataFolder {
 public:
  explicit DataFolder(std::filesystem::path root);
  const std::filesystem::path& root() const { return root_; }

  // A JSON file of the folder; nothing when it is absent, and nothing with a line on stderr when
  // it does not parse. Read from disk only when it has changed since the last time.
  std::optional<nlohmann::json> loadJson(const std::filesystem::path& relative) const;

  enum class Outcome { Missing, Broken, Found };
  struct RouteReply {
    Outcome outcome = Outcome::Missing;
    nlohmann::json body;
  };
  RouteReply route(const std::string& urlPath,
                   const std::map<std::string, std::string>& params) const;

  struct WebFile {
    std::string bytes;
    std::string contentType;
  };
  // `relative` is the part of the URL path after "/web/".
  std::optional<WebFile> webFile(const std::string& relative, const std::string& baseUrl) const;
  // photos/<file>: a catalogue photograph (see photos/NOTICE); only plain file names, no folders.
  std::optional<std::string> photo(const std::string& file) const;
  // routes/<path>.html for an API path that answers with a page.
  std::optional<WebFile> routePage(const std::string& urlPath, const std::string& baseUrl) const;

  // The folder-relative path for a decoded URL path; nothing for a path that could step outside
  // the folder (".." or "." segments, empty segments, backslashes, NUL).
  static std::optional<std::filesystem::path> safeRelative(const std::string& urlPath);

  static void fillBase(nlohmann::json& value, const std::string& baseUrl);
  static std::string fillBase(std::string text, const std::string& baseUrl);

 private:
  std::filesystem::path root_;
  JsonFileCache jsonFiles_;
};

}  // namespace filmframe::server
