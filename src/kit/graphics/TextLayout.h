#pragma once

#include <cairo.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/graphics/AttributedString.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/Geometry.h"

namespace kit {

enum class TextAlignment { Left, Center, Right, Justified };

enum class LineBreakMode {
  WordWrap,        // wrap at word boundaries (long words still break)
  CharWrap,        // wrap at any character
  Clip,            // wrap as WordWrap; lines past the limit are dropped without a mark
  TruncateHead,    // "…" replaces the start of the last visible line
  TruncateMiddle,  // "…" in its middle
  TruncateTail,    // "…" at its end
};

// One paragraph style applied to a whole UTF-8 text, laid out with Pango on the pinned font set.
// All lengths are in points. Measuring needs no drawing target and works on any thread; one
// TextLayout object is not meant to be used from two threads at once.
//
// Horizontal form: lines run left to right and stack downward; `maxWidth` (0 = unlimited) is the
// line length. Vertical form (CJK): each line is a column running top to bottom, columns stack
// from right to left, every glyph stays upright and takes one em (the point size) plus the letter
// spacing along its column; a column breaks at any grapheme when the next would pass `maxHeight`
// (0 = unlimited), and at every newline. Columns are columnWidth() wide, `lineSpacing` apart;
// alignment places each column along the box's height (left = top); truncation modes end the last
// column shown with "⋮"; the first-line head indent moves each paragraph's first column down.
class TextLayout {
 public:
  TextLayout();
  TextLayout(std::string text, Font font, Color color = Color::black());
  ~TextLayout();
  TextLayout(const TextLayout& other);
  TextLayout& operator=(const TextLayout& other);
  TextLayout(TextLayout&&) noexcept;
  TextLayout& operator=(TextLayout&&) noexcept;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const Font& font() const { return font_; }
  void setFont(Font font);
  Color color() const { return color_; }
  void setColor(Color color) { color_ = color; }
  // Colour and strikethrough runs over the text (horizontal form only; the vertical form draws
  // every grapheme in the layout's colour). Measuring sees them as drawing does.
  const std::vector<TextRun>& runs() const { return runs_; }
  void setRuns(std::vector<TextRun> runs);

  double maxWidth() const { return maxWidth_; }
  void setMaxWidth(double width);
  // Horizontal form: lines that do not fit entirely are dropped (truncation marks the last one
  // kept). Vertical form: the column length. 0 = unlimited.
  double maxHeight() const { return maxHeight_; }
  void setMaxHeight(double height);
  TextAlignment alignment() const { return alignment_; }
  void setAlignment(TextAlignment alignment);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode);
  // 0 = as many lines as the text needs.
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);
  // Extra space between lines (points).
  double lineSpacing() const { return lineSpacing_; }
  void setLineSpacing(double spacing);
  double firstLineHeadIndent() const { return firstLineHeadIndent_; }
  void setFirstLineHeadIndent(double indent);
  // Extra space after every character (points), like kerning attributes.
  double letterSpacing() const { return letterSpacing_; }
  void setLetterSpacing(double spacing);
  bool isVertical() const { return vertical_; }
  // Whether `other` lays its text out the same way (everything but the colour, which only the
  // drawing uses), so this one's laid-out lines serve for it.
  bool laysOutLike(const TextLayout& other) const;
  void setVertical(bool vertical);

  // The laid-out size: widest line by total height of the visible lines (vertical form: total
  // width of the columns by the longest column). Fractional; callers round up for frames.
  Size size() const;
  // Lines (columns) actually shown, after numberOfLines and maxHeight.
  int lineCount() const;
  // Whether text was left out or replaced by "…".
  bool isTruncated() const;
  // Whether lines (columns) were left out with no "…" (or "⋮") to say so: a wrapping or clipping
  // mode, or a text whose later paragraphs a single truncated line does not show.
  bool dropsTextUnmarked() const;
  // Distance from the top of the box to the first line's baseline (horizontal form).
  double firstBaseline() const;
  // The width of one column (vertical form; 0 in the horizontal form).
  double columnWidth() const;
  // The width of the box the text is aligned in: maxWidth when set, else size().width.
  double boxWidth() const;

  // Where the glyphs of the shown lines put ink, relative to the same origin as draw (the top-left
  // corner of the box); empty for no text. Wider than the logical box where a glyph overhangs it.
  Rect inkRect() const;
  // The same, one rectangle per shown line (column), first to last; a line without ink (empty or
  // spaces only) gives an empty rectangle.
  std::vector<Rect> lineInkRects() const;

  // Draws with the layout's colour; `origin` is the top-left corner of the layout box (the box is
  // boxWidth() wide, so centred and right-aligned text lands inside it).
  void draw(cairo_t* cr, Point origin) const;

  // Editing support; indexes are UTF-8 byte offsets into text(), rectangles relative to the box
  // origin. In the vertical form the caret is a bar across the column.
  Rect caretRect(std::size_t index) const;
  std::size_t indexAtPoint(Point p) const;
  // The box around the part of [start, end) on the line (column) where `start` lies; none when no
  // line holds `start` or the range is empty.
  std::optional<Rect> firstRect(std::size_t start, std::size_t end) const;

  // Shorthands.
  static Size measure(const std::string& text, const Font& font, double maxWidth = 0);

 private:
  struct Impl;
  class ShapedTexts;
  void invalidate();
  const Impl& impl() const;
  std::unique_ptr<Impl> layOutHorizontally() const;
  std::unique_ptr<Impl> layOutVertically() const;

  std::string text_;
  Font font_;
  Color color_ = Color::black();
  double maxWidth_ = 0, maxHeight_ = 0;
  TextAlignment alignment_ = TextAlignment::Left;
  LineBreakMode lineBreakMode_ = LineBreakMode::WordWrap;
  int numberOfLines_ = 0;
  double lineSpacing_ = 0, firstLineHeadIndent_ = 0, letterSpacing_ = 0;
  bool vertical_ = false;
  std::vector<TextRun> runs_;
  // Laid-out lines never change once made: this thread's texts share them through its cache. A
  // copy carries none: it may be used and dropped on another thread, and Pango's objects are best
  // released by the thread whose font map made them.
  mutable std::shared_ptr<const Impl> impl_;
};

// Installs the bundled fontconfig set (resources/fonts/fonts.conf, from FILMFRAME_RESOURCES or the
// build's resource folder) once, before the first text is laid out. Called by every text entry
// point; hosts may call it early. Returns false (with a log line) when the file is missing, in
// which case the machine's fonts are used.
bool installBundledFonts();

}  // namespace kit
