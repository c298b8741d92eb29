#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace filmframe::server {

// A "multipart/form-data" body split into its parts.
class MultipartForm {
 public:
  struct Part {
    std::string name;         // the form field's name
    std::string filename;     // empty for a text field
    std::string contentType;  // as the part declared it, else empty
    std::string content;
  };

  // The boundary of a multipart form's Content-Type; nothing for any other type.
  static std::optional<std::string> boundaryOf(std::string_view contentType);
  // The parts of `body`; nothing when it is not a whole form with that boundary.
  static std::optional<std::vector<Part>> parse(std::string_view body, std::string_view boundary);
};

}  // namespace filmframe::server
