/*
 * Walks the marker segments after a JPEG's two opening bytes to find or replace its comment.
 * Reading ends the walk at the first comment; writing visits every segment it can parse and copies
 * all but the old comments into a new string. Bytes from where the walk stopped are carried over
 * unchanged.
 */
#include "JpegComment.h"

#include <cstddef>

namespace filmframe::server {

namespace {

constexpr int kComment = 0xFE;
constexpr int kStartOfScan = 0xDA;
constexpr std::size_t kLongestSegment = 0xFFFF - 2;

// Goes through unsigned char because a signed char holding 0xFF would compare as -1.
int byteAt(const std::string& bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

bool isJpeg(const std::string& bytes) { return bytes.size() > 4 && byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xD8; }

struct Segment {
  std::size_t at = 0;      // its marker's first byte
  std::size_t length = 0;  // the whole segment, marker included
  int marker = 0;
};

// The segments before the picture data, stopping at the first that does not parse.
template <typename Visit>
void eachSegment(const std::string& bytes, Visit visit) {
  std::size_t i = 2;
  while (i + 4 <= bytes.size() && byteAt(bytes, i) == 0xFF) {
    const int marker = byteAt(bytes, i + 1);
    if (marker == kStartOfScan) return;
    // The stored length is big-endian and counts itself but not the marker: bytes 00 10 mean 16,
    // so the segment takes 18.
    const std::size_t length = 2 + (static_cast<std::size_t>(byteAt(bytes, i + 2)) << 8 | byteAt(bytes, i + 3));
    // At least 4 here keeps the `s.length - 4` in `read` from wrapping around.
    if (length < 4 || i + length > bytes.size()) return;
    if (!visit(Segment{i, length, marker})) return;
    i += length;
  }
}

}  // namespace

std::optional<std::string> JpegComment::read(const std::string& jpeg) {
  if (!isJpeg(jpeg)) return std::nullopt;
  std::optional<std::string> comment;
  eachSegment(jpeg, [&](const Segment& s) {
    if (s.marker != kComment) return true;
    comment = jpeg.substr(s.at + 4, s.length - 4);
    return false;
  });
  return comment;
}

std::string JpegComment::write(const std::string& jpeg, const std::string& comment) {
  if (!isJpeg(jpeg) || comment.empty() || comment.size() > kLongestSegment) return jpeg;
  std::string out = jpeg.substr(0, 2);
  std::size_t copied = 2;
  bool placed = false;
  auto place = [&] {
    // The length covers its own two bytes: a 300-byte comment stores 302, written as 01 2E.
    const std::size_t length = comment.size() + 2;
    out += '\xFF';
    out += static_cast<char>(kComment);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(length & 0xFF);
    out += comment;
    placed = true;
  };
  eachSegment(jpeg, [&](const Segment& s) {
    // Readers look for JFIF and Exif first: the comment goes after the application segments.
    const bool application = s.marker >= 0xE0 && s.marker <= 0xEF;
    // An old comment also ends the leading application run, so the new one goes in before it is
    // dropped.
    if (!application && !placed) place();
    if (s.marker != kComment) out.append(jpeg, s.at, s.length);
    // Advances past dropped comments too, or the final append would bring them back.
    copied = s.at + s.length;
    return true;
  });
  if (!placed) place();
  out.append(jpeg, copied, std::string::npos);
  return out;
}

}  // namespace filmframe::server
