#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace filmframe::server {

// Pictures the server draws itself, so no binary sample files are kept: a plain colour or a
// simple pattern of it, encoded as JPEG or PNG.
class PictureMaker {
 public:
  enum class Pattern { Plain, Stripes, Checks, Gradient };
  enum class Format { Jpeg, Png };

  struct Spec {
    Format format = Format::Jpeg;
    int width = 256;
    int height = 256;
    std::uint8_t red = 0, green = 0, blue = 0;
    Pattern pattern = Pattern::Plain;
  };

  static constexpr int kMaxSide = 4096;

  // "/pic/<name>.<jpg|jpeg|png>" with the parameters "w", "h", "color" (RRGGBB) and "pattern"
  // ("plain", "stripes", "checks", "gradient"). Without "color" the name picks one, so one name
  // always gives the same picture. Nothing, with `error` set, for a bad name or parameter.
  static std::optional<Spec> parse(const std::string& file,
                                   const std::map<std::string, std::string>& params,
                                   std::string& error);

  // The encoded picture; empty when the encoder failed.
  static std::string encode(const Spec& spec);
  static const char* contentType(Format format);
};

}  // namespace filmframe::server
