#pragma once

#include <string>
#include <vector>

namespace filmframe::server {

// The sample server's movies: a fixed, invented catalogue made in code so every server starts
// with the same films under the same ids ("1001" onwards). The studio's routes and the content
// routes both read it.
struct CatalogueMovie {
  std::string id;
  std::string name;
  bool hasFunTemplates = false;  // roughly two in five
  int stillCount = 3;            // 3 to 6
};

class MovieCatalogue {
 public:
  static constexpr std::size_t kSize = 52;

  static const std::vector<CatalogueMovie>& movies();
  // Nullptr for an unknown id.
  static const CatalogueMovie* find(const std::string& id);
  // A picture of the server's own for a name, `width` x `height` pixels; the pattern and colour
  // follow the name, so one movie always looks the same.
  static std::string pictureUrl(const std::string& base, const std::string& name, int width, int height);
};

}  // namespace filmframe::server
