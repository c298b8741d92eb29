#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace filmframe::server {

// Pictures the server draws itself, so no binary sample files are kept: a plain colour or a
// simple pattern of it, encoded as JPEG or PNG.
class PictureMaker {
 public:
  enum class Pattern { Plain, Stripes, Checks, Gradient, Frame };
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
  // ("plain", "stripes", "checks", "gradient", "frame": a band of the colour round a fully
  // transparent middle, with a mark in its top-left corner so a mirrored picture shows; PNG only).
  // Without "color" the name picks one, so one name always gives the same picture. Nothing, with `error` set, for a bad name or parameter.
  static std::optional<Spec> parse(const std::string& file,
                                   const std::map<std::string, std::string>& params,
                                   std::string& error);

  // A side ("w", "h") as links give it: a whole number from 1 to kMaxSide; nothing otherwise.
  static std::optional<int> parseSide(const std::string& text);

  // The encoded picture; empty when the encoder failed.
  static std::string encode(const Spec& spec);
  static const char* contentType(Format format);

  // A picture with an alpha channel, drawn shape by shape and encoded as PNG.
  class Canvas {
   public:
    struct Point {
      double x = 0, y = 0;
    };
    Canvas(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    // Every pixel whose centre lies inside the shape takes the colour (alpha 0 cuts a hole).
    void fill(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    void fillRect(double x, double y, double w, double h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                  std::uint8_t a);
    void fillPolygon(const std::vector<Point>& points, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    void fillCircle(Point centre, double radius, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    // Red, green, blue, alpha of one pixel.
    std::array<std::uint8_t, 4> pixel(int x, int y) const;
    std::string encodePng() const;

   private:
    void set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    int width_;
    int height_;
    std::vector<std::uint8_t> rgba_;
  };
};

}  // namespace filmframe::server
