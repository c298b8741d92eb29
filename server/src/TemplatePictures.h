#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace filmframe::server {

// The pictures of the regular templates, drawn from each template's own record: the two overlays
// ("basemap1", "basemap2": 1242 x 1490, a frame with fully transparent windows cut where the still
// and the photo show through, and a light card where a horizontal review is written) and the
// thumbnail ("shortpic": 150 x 180, the same at that size).
// Served as /tpl/<uuid>/<name>.png.
class TemplatePictures {
 public:
  static constexpr const char* kPrefix = "/tpl/";
  static constexpr int kWidth = 1242;
  static constexpr int kHeight = 1490;
  static constexpr int kThumbnailWidth = 150;
  static constexpr int kThumbnailHeight = 180;

  static bool handles(const std::string& path);
  // The PNG for the path, looked up in `templates` (the "allRecord" list); nothing for an unknown
  // template or picture name.
  static std::optional<std::string> draw(const std::string& path, const nlohmann::json& templates);
  // The same for one record and picture name.
  static std::optional<std::string> drawRecord(const nlohmann::json& record, const std::string& name);

 private:
  static std::optional<std::string> drawFresh(const nlohmann::json& record, const std::string& name);
};

}  // namespace filmframe::server
