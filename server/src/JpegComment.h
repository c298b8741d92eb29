#pragma once

#include <optional>
#include <string>

namespace filmframe::server {

// A JPEG file's comment segment, read and written on the bytes alone, without decoding the
// picture: a drawn picture's comment says where its words are, and must survive re-encoding.
class JpegComment {
 public:
  // The text of the first comment before the picture data; nothing for no comment, or bytes that
  // are no JPEG's.
  static std::optional<std::string> read(const std::string& jpeg);

  // `jpeg` with `comment` as its only comment, placed after the file's leading application
  // segments; the bytes unchanged when they are no JPEG's or the comment is empty or too long for
  // one segment.
  static std::string write(const std::string& jpeg, const std::string& comment);
};

}  // namespace filmframe::server
