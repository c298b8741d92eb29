#include "kit/ui/Label.h"

#include <algorithm>
#include <cmath>

#include "kit/graphics/Context.h"

namespace kit {

Label::Label() { setUserInteractionEnabled(false); }

Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::setText(std::string text) {
  if (text == text_ && runs_.empty()) return;
  text_ = std::move(text);
  runs_.clear();
  setNeedsDisplay();
}

AttributedString Label::attributedText() const {
  AttributedString text(text_);
  for (const TextRun& run : runs_) text.addRun(run);
  return text;
}

void Label::setAttributedText(const AttributedString& text) {
  text_ = text.string();
  runs_ = text.runs();
  setNeedsDisplay();
}

void Label::setFont(Font font) {
  font_ = std::move(font);
  setNeedsDisplay();
}

void Label::setTextColor(Color color) {
  textColor_ = color;
  setNeedsDisplay();
}

void Label::setHighlightedTextColor(std::optional<Color> color) {
  highlightedTextColor_ = color;
  setNeedsDisplay();
}

void Label::setShadowColor(std::optional<Color> color) {
  shadowColor_ = color;
  setNeedsDisplay();
}

void Label::setShadowOffset(Size offset) {
  shadowOffset_ = offset;
  setNeedsDisplay();
}

void Label::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

void Label::setEnabled(bool enabled) {
  enabled_ = enabled;
  setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
  numberOfLines_ = std::max(lines, 0);
  setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode) {
  lineBreakMode_ = mode;
  setNeedsDisplay();
}

void Label::setLineSpacing(double spacing) {
  lineSpacing_ = spacing;
  setNeedsDisplay();
}

void Label::setFirstLineHeadIndent(double indent) {
  firstLineHeadIndent_ = indent;
  setNeedsDisplay();
}

void Label::setLetterSpacing(double spacing) {
  letterSpacing_ = spacing;
  setNeedsDisplay();
}

void Label::setVertical(bool vertical) {
  vertical_ = vertical;
  setNeedsDisplay();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
  adjustsFontSize_ = adjusts;
  setNeedsDisplay();
}

void Label::setMinimumScaleFactor(double factor) {
  minimumScaleFactor_ = std::clamp(factor, 0.0, 1.0);
  setNeedsDisplay();
}

TextLayout Label::baseLayout() const {
  TextLayout layout(text_, font_, textColor_);
  layout.setAlignment(alignment_);
  layout.setLineBreakMode(lineBreakMode_);
  layout.setNumberOfLines(numberOfLines_);
  layout.setLineSpacing(lineSpacing_);
  layout.setFirstLineHeadIndent(firstLineHeadIndent_);
  layout.setLetterSpacing(letterSpacing_);
  layout.setVertical(vertical_);
  layout.setRuns(runs_);
  return layout;
}

Size Label::sizeThatFits(Size size) const {
  if (text_.empty()) return {0, 0};
  TextLayout layout = baseLayout();
  if (vertical_) {
    if (size.height > 0) layout.setMaxHeight(size.height);
  } else if (numberOfLines_ != 1 && size.width > 0) {
    layout.setMaxWidth(size.width);
  }
  const Size s = layout.size();
  return {std::ceil(s.width), std::ceil(s.height)};
}

TextLayout Label::layoutForBounds(const Rect& bounds) const {
  TextLayout layout = baseLayout();
  Color color = textColor_;
  if (highlighted_ && highlightedTextColor_) color = *highlightedTextColor_;
  if (!enabled_) color = color.withAlpha(color.a * 0.44);
  layout.setColor(color);
  if (vertical_) {
    layout.setMaxHeight(bounds.height());
    return layout;
  }
  if (adjustsFontSize_ && numberOfLines_ == 1 && bounds.width() > 0) {
    const double natural = layout.size().width;
    if (natural > bounds.width()) {
      const double factor = std::max(bounds.width() / natural, minimumScaleFactor_);
      layout.setFont(font_.withSize(font_.pointSize() * factor));
    }
  }
  layout.setMaxWidth(bounds.width());
  // Lines that do not fit are dropped; a single line taller than the label still shows.
  if (numberOfLines_ != 1 && bounds.height() >= layout.font().lineHeight()) layout.setMaxHeight(bounds.height());
  return layout;
}

Point Label::textOrigin(const TextLayout& layout, const Rect& rect) const {
  const Size size = layout.size();
  return vertical_ ? Point{rect.x() + (rect.width() - size.width) / 2, rect.y()}
                   : Point{rect.x(), rect.y() + (rect.height() - size.height) / 2};
}

Rect Label::inkRect() const {
  const Rect b = bounds();
  if (text_.empty() || b.width() <= 0 || b.height() <= 0) return {};
  const TextLayout layout = layoutForBounds(b);
  const Rect ink = layout.inkRect();
  if (ink.isEmpty()) return {};
  const Point origin = textOrigin(layout, b);
  return ink.offsetBy(origin.x, origin.y);
}

std::optional<DrawnText> Label::drawnText() const {
  const Rect b = bounds();
  if (text_.empty() || b.width() <= 0 || b.height() <= 0) return std::nullopt;
  DrawnText drawn{layoutForBounds(b), {}, std::nullopt, false, false};
  drawn.origin = textOrigin(drawn.layout, b);
  return drawn;
}

void Label::draw(Context& context, const Rect& rect) {
  if (text_.empty() || rect.width() <= 0 || rect.height() <= 0) return;
  // A label drawn again as it was keeps its laid-out lines: shaping the text anew in every frame
  // of a scroll or an animation costs more than drawing it.
  TextLayout wanted = layoutForBounds(rect);
  if (drawn_ && drawn_->laysOutLike(wanted)) {
    drawn_->setColor(wanted.color());
  } else {
    drawn_ = std::move(wanted);
  }
  const TextLayout& layout = *drawn_;
  const Point origin = textOrigin(layout, rect);
  if (shadowColor_ && shadowColor_->a > 0) {
    TextLayout shadow = layout;
    shadow.setColor(*shadowColor_);
    context.drawText(shadow, {origin.x + shadowOffset_.width, origin.y + shadowOffset_.height});
  }
  context.drawText(layout, origin);
}

}  // namespace kit
