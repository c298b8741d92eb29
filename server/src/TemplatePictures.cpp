#include "TemplatePictures.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "PictureMaker.h"

namespace filmframe::server {

namespace {

using Point = PictureMaker::Canvas::Point;

std::string textOf(const nlohmann::json& record, const char* key) {
  if (!record.is_object() || !record.contains(key)) return {};
  const auto& value = record[key];
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return value.dump();
  return {};
}

// The leading decimal number of a text, 0 without one (as the app reads template texts).
double leadingNumber(const std::string& text) {
  std::size_t i = text.find_first_not_of(" \t\n");
  if (i == std::string::npos) return 0;
  const char c = text[i];
  if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) return 0;
  return std::strtod(text.c_str() + i, nullptr);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A part passes when, with digits and then blanks taken off both ends, nothing or "." is left.
bool isPureFloat(std::string part) {
  auto trim = [&](auto pred) {
    while (!part.empty() && pred(part.front())) part.erase(part.begin());
    while (!part.empty() && pred(part.back())) part.pop_back();
  };
  trim(isDigit);
  trim([](char c) { return c == ' ' || c == '\t' || c == '\n'; });
  return part.empty() || part == ".";
}

std::optional<Point> pointOf(const std::string& text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) return std::nullopt;
  const std::string x = text.substr(0, comma), y = text.substr(comma + 1);
  if (!isPureFloat(x) || !isPureFloat(y)) return std::nullopt;
  return Point{leadingNumber(x), leadingNumber(y)};
}

// Cuts one cell's window, in template units scaled by (sx, sy).
void cutCell(PictureMaker::Canvas& canvas, const nlohmann::json& t, bool still, double sx, double sy) {
  const std::string s = still ? "1" : "2";
  if (static_cast<long>(leadingNumber(textOf(t, still ? "isstills" : "isphotograph"))) != 1) return;
  double x = leadingNumber(textOf(t, still ? "stillsx" : "photographx"));
  double y = leadingNumber(textOf(t, still ? "stillsy" : "photography"));
  double w = leadingNumber(textOf(t, still ? "stillswidth" : "photographwidth"));
  double h = leadingNumber(textOf(t, still ? "stillsheight" : "photographheight"));
  if (w == 0) w = TemplatePictures::kWidth;
  if (h == 0) h = TemplatePictures::kHeight;
  auto hole = [&](const std::vector<Point>& points) {
    std::vector<Point> scaled;
    for (const auto& p : points) scaled.push_back({(x + p.x) * sx, (y + p.y) * sy});
    canvas.fillPolygon(scaled, 0, 0, 0, 0);
  };
  const std::vector<Point> rectangle{{0, 0}, {w, 0}, {w, h}, {0, h}};
  const auto kind = static_cast<long>(leadingNumber(textOf(t, still ? "juzhaoleixing" : "paizhaoleixing")));
  if (kind == 0) {
    hole(rectangle);
  } else if (kind == 1) {
    std::vector<Point> corners;
    for (const char* key : {"sjdiyi", "sjdier", "sjdisan"}) {
      if (auto p = pointOf(textOf(t, (std::string(key) + s).c_str()))) corners.push_back(*p);
    }
    hole(corners.size() == 3 ? corners : rectangle);
  } else if (kind == 2) {
    const std::string centreText = textOf(t, ("yxzhongxin" + s).c_str());
    const auto centre = pointOf(centreText);
    if (!centre || leadingNumber(centreText) == 0) {
      hole(rectangle);
      return;
    }
    const double radius = leadingNumber(textOf(t, ("yxbanjing" + s).c_str()));
    const double r = radius > 0 ? radius : centre->x;
    // An ellipse in picture pixels when the scales differ; a circle on the template's own canvas.
    const double cx = (x + centre->x) * sx, cy = (y + centre->y) * sy;
    if (sx == sy) {
      canvas.fillCircle({cx, cy}, r * sx, 0, 0, 0, 0);
    } else {
      std::vector<Point> ring;
      for (int i = 0; i < 90; ++i) {
        const double a = i * 6.283185307179586 / 90;
        ring.push_back({cx + std::cos(a) * r * sx, cy + std::sin(a) * r * sy});
      }
      canvas.fillPolygon(ring, 0, 0, 0, 0);
    }
  }
}

// Each template's frame carries one design along its edges, so templates read as a film strip,
// a ticket or a print rather than a plain border. Only the outer margin is drawn on: the frame's
// colour stays as it is everywhere the windows leave it showing further in.
void decorate(PictureMaker::Canvas& canvas, const std::string& uuid, double sx, double sy) {
  constexpr std::uint8_t kLight[] = {236, 232, 222};
  const double w = canvas.width(), h = canvas.height();
  const std::size_t design = std::hash<std::string>{}(uuid) % 3;
  if (design == 0) {
    // A film strip: sprocket holes down both edges.
    const double holeW = 22 * sx, holeH = 30 * sy, step = 56 * sy, margin = 10 * sx;
    for (double y = 14 * sy; y + holeH < h; y += step) {
      canvas.fillRect(margin, y, holeW, holeH, kLight[0], kLight[1], kLight[2], 255);
      canvas.fillRect(w - margin - holeW, y, holeW, holeH, kLight[0], kLight[1], kLight[2], 255);
    }
  } else if (design == 1) {
    // A ticket: punched notches halfway down the sides and a perforation along top and bottom.
    canvas.fillCircle({0, h / 2}, 34 * sx, kLight[0], kLight[1], kLight[2], 255);
    canvas.fillCircle({w, h / 2}, 34 * sx, kLight[0], kLight[1], kLight[2], 255);
    for (double x = 18 * sx; x + 8 * sx < w; x += 28 * sx) {
      canvas.fillCircle({x, 18 * sy}, 5 * sx, kLight[0], kLight[1], kLight[2], 255);
      canvas.fillCircle({x, h - 18 * sy}, 5 * sx, kLight[0], kLight[1], kLight[2], 255);
    }
  } else {
    // A mounted print: a fine double rule inside the edge, with corner marks.
    const double in = 16 * sx, line = std::max(1.0, 3 * sx);
    for (double inset : {in, in + 3 * line}) {
      canvas.fillRect(inset, inset, w - 2 * inset, line, kLight[0], kLight[1], kLight[2], 255);
      canvas.fillRect(inset, h - inset - line, w - 2 * inset, line, kLight[0], kLight[1], kLight[2], 255);
      canvas.fillRect(inset, inset, line, h - 2 * inset, kLight[0], kLight[1], kLight[2], 255);
      canvas.fillRect(w - inset - line, inset, line, h - 2 * inset, kLight[0], kLight[1], kLight[2], 255);
    }
  }
}

// The app writes a horizontal review in black, so the frame gives it a light card to be read on.
// The card covers the largest box the review takes on any screen the app supports (100 x 50
// points at 320 points wide, where a template unit is smallest), and the windows cut later still
// show through wherever a template lays the review over them.
void reviewCard(PictureMaker::Canvas& canvas, const nlohmann::json& t, double sx, double sy) {
  if (static_cast<long>(leadingNumber(textOf(t, "isreview"))) != 1) return;
  if (static_cast<long>(leadingNumber(textOf(t, "reviewdirection"))) == 1) return;
  constexpr double kCardWidth = 388, kCardHeight = 194, kCorner = 14;
  const double x = leadingNumber(textOf(t, "reviewx")) * sx, y = leadingNumber(textOf(t, "reviewy")) * sy;
  const double w = kCardWidth * sx, h = kCardHeight * sy, c = kCorner * sx;
  constexpr std::uint8_t kPaper[] = {246, 241, 230}, kRule[] = {214, 204, 186};
  canvas.fillRect(x + c, y, w - 2 * c, h, kPaper[0], kPaper[1], kPaper[2], 255);
  canvas.fillRect(x, y + c, w, h - 2 * c, kPaper[0], kPaper[1], kPaper[2], 255);
  for (const auto& corner : {PictureMaker::Canvas::Point{x + c, y + c}, {x + w - c, y + c}, {x + c, y + h - c},
                             {x + w - c, y + h - c}}) {
    canvas.fillCircle(corner, c, kPaper[0], kPaper[1], kPaper[2], 255);
  }
  // Writing lines, faint enough that black words on them stay the darkest thing on the card.
  const double line = std::max(1.0, 2 * sy);
  for (double ly = y + h * 0.42; ly < y + h - c; ly += h * 0.28) {
    canvas.fillRect(x + 2 * c, ly, w - 4 * c, line, kRule[0], kRule[1], kRule[2], 255);
  }
}

}  // namespace

bool TemplatePictures::handles(const std::string& path) { return path.compare(0, 5, kPrefix) == 0; }

std::optional<std::string> TemplatePictures::draw(const std::string& path, const nlohmann::json& templates) {
  const std::string rest = path.substr(5);
  const std::size_t slash = rest.find('/');
  if (slash == std::string::npos || !templates.is_array()) return std::nullopt;
  const std::string uuid = rest.substr(0, slash);
  const std::string file = rest.substr(slash + 1);
  if (file.size() < 5 || file.compare(file.size() - 4, 4, ".png") != 0) return std::nullopt;
  const std::string name = file.substr(0, file.size() - 4);
  for (const auto& record : templates) {
    if (textOf(record, "uuid") == uuid) return drawRecord(record, name);
  }
  return std::nullopt;
}

std::optional<std::string> TemplatePictures::drawRecord(const nlohmann::json& record, const std::string& name) {
  // Drawing and encoding a full overlay takes a while; the same record always gives the same
  // picture, so each is drawn once per run.
  // Never destroyed: a request still being answered while the process ends may look here.
  static auto* mutex = new std::mutex;
  static auto* drawn = new std::map<std::string, std::string>;
  const std::string key = name + "\n" + record.dump();
  {
    std::lock_guard lock(*mutex);
    if (auto it = drawn->find(key); it != drawn->end()) return it->second;
  }
  auto bytes = drawFresh(record, name);
  if (bytes) {
    std::lock_guard lock(*mutex);
    drawn->emplace(key, *bytes);
  }
  return bytes;
}

std::optional<std::string> TemplatePictures::drawFresh(const nlohmann::json& record, const std::string& name) {
  int width = kWidth, height = kHeight;
  std::uint8_t r = 38, g = 44, b = 58;  // the frame before a photo
  if (name == "basemap2") {
    r = 176, g = 52, b = 86;  // once a photo is in
  } else if (name == "shortpic") {
    width = kThumbnailWidth;
    height = kThumbnailHeight;
  } else if (name != "basemap1") {
    return std::nullopt;
  }
  PictureMaker::Canvas canvas(width, height);
  canvas.fill(r, g, b, 255);
  const double sx = static_cast<double>(width) / kWidth, sy = static_cast<double>(height) / kHeight;
  decorate(canvas, textOf(record, "uuid"), sx, sy);
  reviewCard(canvas, record, sx, sy);
  cutCell(canvas, record, true, sx, sy);
  cutCell(canvas, record, false, sx, sy);
  std::string bytes = canvas.encodePng();
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

}  // namespace filmframe::server
