#pragma once

#include <optional>
#include <string>

#include "kit/graphics/AttributedString.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/TextLayout.h"
#include "kit/ui/DrawsText.h"
#include "kit/ui/View.h"

namespace kit {

// Read-only text: one line by default, centred vertically in its bounds, truncated at the tail.
// Takes no touches unless told to.
class Label : public View, public DrawsText {
 public:
  Label();
  explicit Label(const Rect& frame);

  const std::string& text() const { return text_; }
  // Plain text: drops any runs of an attributed text set before.
  void setText(std::string text);
  // The text with its colour and strikethrough runs over the label's font and colour; drawing
  // and measuring (sizeThatFits, layoutForBounds) both see the runs.
  AttributedString attributedText() const;
  void setAttributedText(const AttributedString& text);
  const Font& font() const { return font_; }
  void setFont(Font font);
  Color textColor() const { return textColor_; }
  void setTextColor(Color color);
  std::optional<Color> highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(std::optional<Color> color);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  // 0: as many as needed.
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode);
  double lineSpacing() const { return lineSpacing_; }
  void setLineSpacing(double spacing);
  double firstLineHeadIndent() const { return firstLineHeadIndent_; }
  void setFirstLineHeadIndent(double indent);
  double letterSpacing() const { return letterSpacing_; }
  void setLetterSpacing(double spacing);
  // Columns top to bottom, right to left (CJK captions).
  bool isVertical() const { return vertical_; }
  void setVertical(bool vertical);
  // A copy of the text drawn under it in this colour, moved by the offset (none by default).
  std::optional<Color> shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> color);
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size offset);

  // A single line that does not fit shrinks its font, down to minimumScaleFactor of its size.
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts);
  double minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(double factor);

  // The text's size when wrapped to `size.width` (single-line labels ignore the width), rounded up.
  Size sizeThatFits(Size size) const override;
  void draw(Context& context, const Rect& rect) override;

  // The layout drawn into `bounds` (exposed for measuring and tests).
  TextLayout layoutForBounds(const Rect& bounds) const;
  // Where the drawn glyphs put ink, in the label's coordinates: past the bounds where the text
  // overhangs them. Empty without text.
  Rect inkRect() const;
  std::optional<DrawnText> drawnText() const override;

 private:
  // The top-left corner `layout` is drawn from in `rect`.
  Point textOrigin(const TextLayout& layout, const Rect& rect) const;
  TextLayout baseLayout() const;

  std::string text_;
  std::vector<TextRun> runs_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::black();
  std::optional<Color> highlightedTextColor_;
  std::optional<Color> shadowColor_;
  Size shadowOffset_{0, -1};
  bool highlighted_ = false;
  bool enabled_ = true;
  TextAlignment alignment_ = TextAlignment::Left;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
  double lineSpacing_ = 0;
  double firstLineHeadIndent_ = 0;
  double letterSpacing_ = 0;
  bool vertical_ = false;
  bool adjustsFontSize_ = false;
  double minimumScaleFactor_ = 0;
  std::optional<TextLayout> drawn_;  // as last drawn
};

}  // namespace kit
