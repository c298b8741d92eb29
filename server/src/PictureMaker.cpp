/*
 * Reads a picture request into a Spec and draws and encodes that Spec in memory. Parsing settles
 * the format, the sides, the colour and the pattern in turn, and stops at the first bad value with
 * a message. Encoding then takes one of two paths: a frame is drawn on an RGBA Canvas, while the
 * other patterns fill a packed RGB buffer that goes to libjpeg or libpng. Canvas shapes clip
 * themselves to the picture and overwrite pixels without blending, so the order of drawing
 * matters. Encoder failures come back as empty strings.
 */
#include "PictureMaker.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace filmframe::server {

namespace {

// Takes six hex digits in either case after an optional single '#', so "#1E90ff" and "1e90FF" give
// the same value, 0x1E90FF.
std::optional<std::uint32_t> parseColor(std::string text) {
  if (!text.empty() && text.front() == '#') text.erase(0, 1);
  if (text.size() != 6) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// A stable, fairly saturated colour for a name (FNV-1a picks a hue).
std::uint32_t colorForName(const std::string& name) {
  // The multiplication is meant to wrap at 32 bits, as FNV-1a defines it; another width would
  // change the colour of every name.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  // Hue runs from 0 up to but not including 6, one unit for each sector of the colour wheel. A
  // remainder of 90 gives hue 1.5 and x = 0.5, so case 1 sets r = 0.5, g = 1, b = 0.
  const double hue = (hash % 360) / 60.0;
  const double x = 1.0 - std::fabs(std::fmod(hue, 2.0) - 1.0);
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hue)) {
    case 0:
      r = 1;
      g = x;
      break;
    case 1:
      r = x;
      g = 1;
      break;
    case 2:
      g = 1;
      b = x;
      break;
    case 3:
      g = x;
      b = 1;
      break;
    case 4:
      r = x;
      b = 1;
      break;
    default:
      r = 1;
      b = x;
      break;
  }
  // Keeps channels between 60 and 230, away from black and full brightness: 0, 0.5 and 1 become
  // 60, 145 and 230.
  auto channel = [](double v) { return static_cast<std::uint32_t>(60 + v * 170); };
  return channel(r) << 16 | channel(g) << 8 | channel(b);
}

// Moves a channel halfway to white: 100 becomes 177, and 255 stays as it is, so the sum cannot
// overflow a byte.
std::uint8_t lighter(std::uint8_t v) { return static_cast<std::uint8_t>(v + (255 - v) / 2); }

// Fills rows from the top, three bytes a pixel with no padding between rows; both RGB encoders
// count on that layout.
std::vector<std::uint8_t> drawRgb(const PictureMaker::Spec& spec) {
  using Pattern = PictureMaker::Pattern;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(spec.width) * spec.height * 3);
  std::size_t i = 0;
  for (int y = 0; y < spec.height; ++y) {
    for (int x = 0; x < spec.width; ++x) {
      std::uint8_t r = spec.red, g = spec.green, b = spec.blue;
      bool light = false;
      switch (spec.pattern) {
        case Pattern::Plain:
          break;
        case Pattern::Stripes:
          // x + y is constant along a diagonal, so the stripes slant; each is 16 pixels wide along
          // a row. At x + y = 20 the quotient is 1, which is light.
          light = ((x + y) / 16) % 2 == 1;
          break;
        case Pattern::Checks:
          // Squares of 16 pixels: (20, 5) gives 1 + 0 and is light, (20, 20) gives 1 + 1 and keeps
          // the base colour.
          light = (x / 16 + y / 16) % 2 == 1;
          break;
        case Pattern::Frame:  // drawn with its alpha channel by drawFrame
          break;
        case Pattern::Gradient: {
          // From the colour at the top to a third of it at the bottom.
          const int keep = spec.height > 1 ? 255 - (170 * y) / (spec.height - 1) : 255;
          // With 256 rows, keep falls from 255 in the first to 85 in the last, where a channel of
          // 200 becomes 66. The product is computed as int, so it does not wrap at a byte. A
          // picture one row high keeps its full colour.
          r = static_cast<std::uint8_t>(r * keep / 255);
          g = static_cast<std::uint8_t>(g * keep / 255);
          b = static_cast<std::uint8_t>(b * keep / 255);
          break;
        }
      }
      if (light) {
        r = lighter(r);
        g = lighter(g);
        b = lighter(b);
      }
      pixels[i++] = r;
      pixels[i++] = g;
      pixels[i++] = b;
    }
  }
  return pixels;
}

// The manager must stay the first member: libjpeg hands back a pointer to it, and onJpegError
// casts that to the whole struct.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process. An error_exit handler must not
// return, so it jumps back to encodeJpeg.
void onJpegError(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(error->jump, 1);
}

// No C++ object is created between setjmp and the last libjpeg call, so the jump skips no
// destructor.
std::string encodeJpeg(const std::vector<std::uint8_t>& rgb, int width, int height) {
  jpeg_compress_struct info{};
  JpegError error{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = onJpegError;
  // Zero on the direct call, 1 when onJpegError jumps back. It has to come before the first
  // libjpeg call that can fail, or the jump would have no valid target.
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return {};
  }
  jpeg_create_compress(&info);
  // libjpeg allocates this buffer with malloc and grows it as needed, so it is released with
  // std::free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, which must be set first, and they reset the quality,
  // which must be set after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 88, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // libjpeg advances next_scanline itself as it takes rows, which ends the loop. It only reads
    // the row, though its type is not const.
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + std::size_t{info.next_scanline} * width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Copied after jpeg_finish_compress, which flushes the last bytes and settles the final buffer
  // and size.
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

std::string encodePng(const std::vector<std::uint8_t>& rgb, int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // Without a target buffer this call only reports the size needed; the second call writes. A row
  // stride of 0 tells libpng the rows are packed.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  // The second call sets size to the bytes really written, so any spare room is dropped.
  bytes.resize(size);
  return bytes;
}

}  // namespace

std::optional<PictureMaker::Spec> PictureMaker::parse(
    const std::string& file, const std::map<std::string, std::string>& params, std::string& error) {
  Spec spec;
  // The last dot splits the name, so "a.b.png" is named "a.b". The extension is compared as
  // written, and ".PNG" is refused.
  const std::size_t dot = file.rfind('.');
  const std::string name = dot == std::string::npos ? file : file.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : file.substr(dot + 1);
  if (extension == "jpg" || extension == "jpeg") {
    spec.format = Format::Jpeg;
  } else if (extension == "png") {
    spec.format = Format::Png;
  } else {
    error = "picture names end in .jpg, .jpeg or .png";
    return std::nullopt;
  }
  if (name.empty()) {
    error = "picture without a name";
    return std::nullopt;
  }
  // A missing parameter leaves the default side in place and counts as success; only a present but
  // bad value fails.
  auto side = [&](const char* key, int& out) {
    auto it = params.find(key);
    if (it == params.end()) return true;
    auto value = parseSide(it->second);
    if (!value) {
      error = std::string(key) + " must be a whole number from 1 to " + std::to_string(kMaxSide);
      return false;
    }
    out = *value;
    return true;
  };
  if (!side("w", spec.width) || !side("h", spec.height)) return std::nullopt;

  // Uses the name without its extension, so "cat.jpg" and "cat.png" get the same colour.
  std::uint32_t color = colorForName(name);
  if (auto it = params.find("color"); it != params.end()) {
    auto parsed = parseColor(it->second);
    if (!parsed) {
      error = "color must be RRGGBB";
      return std::nullopt;
    }
    color = *parsed;
  }
  // Each cast keeps the low byte: 0x1E90FF shifted by 8 is 0x1E90, which leaves 0x90 for green.
  spec.red = static_cast<std::uint8_t>(color >> 16);
  spec.green = static_cast<std::uint8_t>(color >> 8);
  spec.blue = static_cast<std::uint8_t>(color);

  if (auto it = params.find("pattern"); it != params.end()) {
    const std::string& p = it->second;
    if (p == "plain")
      spec.pattern = Pattern::Plain;
    else if (p == "stripes")
      spec.pattern = Pattern::Stripes;
    else if (p == "checks")
      spec.pattern = Pattern::Checks;
    else if (p == "gradient")
      spec.pattern = Pattern::Gradient;
    else if (p == "frame")
      spec.pattern = Pattern::Frame;
    else {
      error = "pattern must be plain, stripes, checks, gradient or frame";
      return std::nullopt;
    }
  }
  // Checked last because it needs both the format and the pattern. JPEG has no alpha channel, and
  // encode() draws a frame as PNG whatever the format says.
  if (spec.pattern == Pattern::Frame && spec.format != Format::Png) {
    error = "a frame needs its alpha channel: ask for .png";
    return std::nullopt;
  }
  return spec;
}

std::optional<int> PictureMaker::parseSide(const std::string& text) {
  // Five characters reach 99999 at most, so the sum below cannot overflow. Leading zeros pass
  // within that length: "04096" is 4096.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxSide) return std::nullopt;
  return value;
}

std::string PictureMaker::encode(const Spec& spec) {
  if (spec.pattern == Pattern::Frame) {
    Canvas canvas(spec.width, spec.height);
    // A tenth of the shorter side in whole pixels: 256 x 128 gives 12. Below 10 the division gives
    // 0, and the band is raised to 1.
    const double band = std::max(1, std::min(spec.width, spec.height) / 10);
    canvas.fillRect(0, 0, spec.width, band, spec.red, spec.green, spec.blue, 255);
    canvas.fillRect(0, spec.height - band, spec.width, band, spec.red, spec.green, spec.blue, 255);
    canvas.fillRect(0, 0, band, spec.height, spec.red, spec.green, spec.blue, 255);
    canvas.fillRect(spec.width - band, 0, band, spec.height, spec.red, spec.green, spec.blue, 255);
    // The white mark touches the inner corner of the bands: with a band of 12 it covers pixels 12
    // to 23 both ways. It lies off the centre, so mirroring moves it.
    canvas.fillRect(band, band, band, band, 255, 255, 255, 255);
    return canvas.encodePng();
  }
  const auto rgb = drawRgb(spec);
  return spec.format == Format::Jpeg ? encodeJpeg(rgb, spec.width, spec.height)
                                     : encodePng(rgb, spec.width, spec.height);
}

const char* PictureMaker::contentType(Format format) {
  return format == Format::Jpeg ? "image/jpeg" : "image/png";
}

// All bytes start at zero, so a new canvas is fully transparent.
PictureMaker::Canvas::Canvas(int width, int height)
    : width_(width), height_(height), rgba_(static_cast<std::size_t>(width) * height * 4, 0) {}

// Checks no bounds: callers must clip x and y to the canvas first, as the fill methods do. It
// replaces all four bytes, which is how alpha 0 can erase earlier drawing.
void PictureMaker::Canvas::set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  std::uint8_t* p = rgba_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = a;
}

void PictureMaker::Canvas::fill(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) set(x, y, r, g, b, a);
}

void PictureMaker::Canvas::fillRect(double x, double y, double w, double h, std::uint8_t r, std::uint8_t g,
                                    std::uint8_t b, std::uint8_t a) {
  fillPolygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, r, g, b, a);
}

void PictureMaker::Canvas::fillPolygon(const std::vector<Point>& points, std::uint8_t r, std::uint8_t g,
                                       std::uint8_t b, std::uint8_t a) {
  // Fewer than three points enclose no area.
  if (points.size() < 3) return;
  double minY = points[0].y, maxY = points[0].y;
  for (const auto& p : points) {
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // Clipping the rows here keeps set() inside the buffer for shapes that reach past the canvas.
  const int top = std::max(0, static_cast<int>(std::floor(minY)));
  const int bottom = std::min(height_ - 1, static_cast<int>(std::ceil(maxY)));
  std::vector<double> crossings;
  for (int y = top; y <= bottom; ++y) {
    // Even-odd spans of the row through the pixel centres.
    const double cy = y + 0.5;
    crossings.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Point& p = points[i];
      const Point& q = points[(i + 1) % points.size()];
      // Counting one end as inside and the other as outside makes an edge through a shared corner
      // cross once, so crossings come in pairs. Horizontal edges fail the test, which also keeps
      // the divisor from being zero.
      if ((p.y <= cy) != (q.y <= cy)) crossings.push_back(p.x + (cy - p.y) * (q.x - p.x) / (q.y - p.y));
    }
    // Edges come in outline order; sorting by x makes each pair of neighbours one span to fill.
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // Turns crossings into the pixels whose centres lie between them: 2.3 and 6.8 give from = 2
      // and to = 6, centres 2.5 to 6.5. Both ends are clipped to the canvas.
      const int from = std::max(0, static_cast<int>(std::ceil(crossings[i] - 0.5)));
      const int to = std::min(width_ - 1, static_cast<int>(std::floor(crossings[i + 1] - 0.5)));
      for (int x = from; x <= to; ++x) set(x, y, r, g, b, a);
    }
  }
}

void PictureMaker::Canvas::fillCircle(Point centre, double radius, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                      std::uint8_t a) {
  if (radius <= 0) return;
  // Only the circle's bounding box, clipped to the canvas, is searched.
  const int top = std::max(0, static_cast<int>(std::floor(centre.y - radius)));
  const int bottom = std::min(height_ - 1, static_cast<int>(std::ceil(centre.y + radius)));
  const int left = std::max(0, static_cast<int>(std::floor(centre.x - radius)));
  const int right = std::min(width_ - 1, static_cast<int>(std::ceil(centre.x + radius)));
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const double dx = x + 0.5 - centre.x, dy = y + 0.5 - centre.y;
      // Comparing squares avoids a square root, and a centre exactly on the rim counts as inside.
      // Radius 1 round (1, 1) fills four pixels, each centre at a squared distance of 0.5.
      if (dx * dx + dy * dy <= radius * radius) set(x, y, r, g, b, a);
    }
  }
}

// Like set(), this checks no bounds, so x and y must lie inside the canvas.
std::array<std::uint8_t, 4> PictureMaker::Canvas::pixel(int x, int y) const {
  const std::uint8_t* p = rgba_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

std::string PictureMaker::Canvas::encodePng() const {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width_);
  image.height = static_cast<png_uint_32>(height_);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // Measures first and writes second, as the RGB encoder does, but with four bytes a pixel so that
  // alpha is kept.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba_.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba_.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace filmframe::server
