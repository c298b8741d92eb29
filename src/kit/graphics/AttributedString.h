#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/graphics/Color.h"

namespace kit {

// A stretch of a text drawn differently from the rest: its own colour, a line through it.
// `start` and `length` are UTF-8 byte offsets into the text; a run past the end is cut at it.
struct TextRun {
  std::size_t start = 0;
  std::size_t length = 0;
  std::optional<Color> color;
  bool strikethrough = false;
  // The line's colour; the run's text colour when unset.
  std::optional<Color> strikethroughColor;

  bool operator==(const TextRun&) const = default;
};

// A text with runs on top of the one font and colour of whoever lays it out (a label, a text
// layout). Later runs win where they overlap earlier ones.
class AttributedString {
 public:
  AttributedString() = default;
  explicit AttributedString(std::string text) : text_(std::move(text)) {}

  const std::string& string() const { return text_; }
  const std::vector<TextRun>& runs() const { return runs_; }

  AttributedString& addRun(TextRun run) {
    runs_.push_back(run);
    return *this;
  }
  // The bytes [start, start + length) in `color`; std::string::npos as length: to the end.
  AttributedString& addColor(Color color, std::size_t start = 0, std::size_t length = std::string::npos) {
    return addRun({start, length, color, false, std::nullopt});
  }
  // A single line through the bytes [start, start + length) in `lineColor`.
  AttributedString& addStrikethrough(Color lineColor, std::size_t start = 0,
                                     std::size_t length = std::string::npos) {
    return addRun({start, length, std::nullopt, true, lineColor});
  }

  bool operator==(const AttributedString&) const = default;

 private:
  std::string text_;
  std::vector<TextRun> runs_;
};

}  // namespace kit
