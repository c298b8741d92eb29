/*
 * Edits and draws wrapped text inside a scroll view, horizontally or in vertical columns. Keyboard
 * calls pass through replace(), which asks the delegate, changes the text, remeasures the content,
 * follows the caret and then reports the change. Measuring, drawing and drawnText() all use
 * layoutForSize(), so they wrap alike. Whatever alters the wrapping or the insets must call
 * updateContentSize(), because scrolling and the vertical text origin depend on the content size.
 * editing_ follows first responder status and gates the keys and the caret.
 */
#include "kit/ui/TextView.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/NotificationCenter.h"
#include "kit/graphics/Context.h"

namespace kit {

TextView::TextView() : TextView(Rect()) {}

TextView::TextView(const Rect& frame) : ScrollView(frame) {
  setShowsHorizontalScrollIndicator(false);
  setBackgroundColor(Color::white());
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate) {
  // Copied before the move below empties the parameter; the base class gets the same object for
  // its scroll calls.
  delegate_ = delegate;
  ScrollView::setDelegate(std::move(delegate));
}

void TextView::setText(std::string text) {
  text_ = std::move(text);
  selection_ = {utf16::length(text_), 0};
  // Text set in code skips replace(), so the delegate is not asked and no change is posted, but
  // the content still has to be remeasured.
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setPlaceholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  setNeedsDisplay();
}

void TextView::setPlaceholderColor(Color color) {
  placeholderColor_ = color;
  setNeedsDisplay();
}

void TextView::setFont(Font font) {
  font_ = std::move(font);
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setTextColor(Color color) {
  textColor_ = color;
  setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  // Alignment shifts lines without rewrapping them, so the content size stays valid.
  setNeedsDisplay();
}

void TextView::setLineSpacing(double spacing) {
  lineSpacing_ = spacing;
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setFirstLineHeadIndent(double indent) {
  firstLineHeadIndent_ = indent;
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setVertical(bool vertical) {
  vertical_ = vertical;
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setEditable(bool editable) {
  editable_ = editable;
  // insertText() and deleteBackward() test editing_, not editable_, so a view left as first
  // responder would go on taking keys.
  if (!editable && isFirstResponder()) forceResignFirstResponder();
}

void TextView::setTextContainerInset(EdgeInsets inset) {
  inset_ = inset;
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setSelectedRange(TextRange range) {
  const std::size_t length = utf16::length(text_);
  range.location = std::min(range.location, length);
  range.length = std::min(range.length, length - range.location);
  selection_ = range;
  setNeedsDisplay();
}

void TextView::post(const char* name) { NotificationCenter::defaultCenter().post(name, weak_from_this().lock()); }

TextLayout TextView::layoutForSize(Size size) const {
  const bool empty = text_.empty();
  // The placeholder stands in for empty text here, in its own colour; callers that measure the
  // content check text_ themselves.
  TextLayout layout(empty ? placeholder_ : text_, font_, empty ? placeholderColor_ : textColor_);
  layout.setAlignment(alignment_);
  layout.setLineSpacing(lineSpacing_);
  layout.setFirstLineHeadIndent(firstLineHeadIndent_);
  layout.setLineBreakMode(LineBreakMode::WordWrap);
  if (vertical_) {
    layout.setVertical(true);
    // Vertical text is bounded by height and grows in width. The minimum of 1 keeps the limit
    // positive when the insets exceed the view.
    layout.setMaxHeight(std::max(1.0, size.height - inset_.top - inset_.bottom));
  } else {
    // A width of 320 with side insets of 8 leaves 304, less kLinePadding on both sides.
    layout.setMaxWidth(std::max(1.0, size.width - inset_.left - inset_.right - 2 * kLinePadding));
  }
  return layout;
}

double TextView::verticalContentWidth(Size size) const {
  // Empty text counts as one column as wide as a line is high, so a long placeholder does not
  // widen the content.
  const double textWidth = text_.empty() ? font_.lineHeight() : layoutForSize(size).size().width;
  return std::ceil(textWidth + inset_.left + inset_.right + 2 * kLinePadding);
}

void TextView::updateContentSize() {
  const Size size = bounds().size;
  if (vertical_) {
    // At least the view's width, so that short text still starts at the view's right edge, from
    // which textOrigin() measures.
    setContentSize({std::max(size.width, verticalContentWidth(size)), size.height});
    return;
  }
  const double textHeight = text_.empty() ? font_.lineHeight() : layoutForSize(size).size().height;
  // The width equals the view's, so lines wrap instead of scrolling sideways. A text height of
  // 40.2 with insets of 8 and 8 gives 57.
  setContentSize({size.width, std::ceil(textHeight + inset_.top + inset_.bottom)});
}

void TextView::boundsSizeDidChange(Size old) {
  ScrollView::boundsSizeDidChange(old);
  // Horizontal text rewraps only when the width changes; vertical text also depends on the height,
  // which limits its columns.
  if (old.width != bounds().width() || (vertical_ && old.height != bounds().height())) updateContentSize();
  // Grown to hold more of the text, the view shows it from where it now may: an offset that
  // followed the caret in a smaller view would hide the first lines.
  const Point offset = contentOffset(), min = minimumContentOffset(), max = maximumContentOffset();
  // std::clamp needs its upper bound not below the lower one, which the inner maximum ensures. If
  // the offset was 200 and the maximum is now 50, 50 is kept.
  const Point kept{std::clamp(offset.x, min.x, std::max(min.x, max.x)), std::clamp(offset.y, min.y, std::max(min.y, max.y))};
  if (kept.x != offset.x || kept.y != offset.y) setContentOffset(kept);
}

void TextView::layoutSubviews() {
  ScrollView::layoutSubviews();
  updateContentSize();
}

Size TextView::sizeThatFits(Size size) const {
  if (vertical_) {
    // A side that is zero or negative means the caller sets no limit, and the view's current one
    // is used.
    const Size box{size.width > 0 ? size.width : bounds().width(), size.height > 0 ? size.height : bounds().height()};
    return {verticalContentWidth(box), box.height};
  }
  const double width = size.width > 0 ? size.width : bounds().width();
  // The height of 0 is harmless: in horizontal mode layoutForSize() reads only the width.
  const double textHeight = text_.empty() ? font_.lineHeight() : layoutForSize({width, 0}).size().height;
  return {width, std::ceil(textHeight + inset_.top + inset_.bottom)};
}

bool TextView::shouldBecomeFirstResponder() {
  auto d = delegate();
  return !d || d->textViewShouldBeginEditing(*this);
}

bool TextView::shouldResignFirstResponder() {
  auto d = delegate();
  return !d || d->textViewShouldEndEditing(*this);
}

void TextView::didBecomeFirstResponder() {
  auto keep = weak_from_this().lock();
  editing_ = true;
  // Each start of editing puts the caret at the end, whatever was selected before.
  selection_ = {utf16::length(text_), 0};
  setNeedsDisplay();
  if (auto d = delegate()) d->textViewDidBeginEditing(*this);
  post(kTextViewTextDidBeginEditingNotification);
}

void TextView::didResignFirstResponder() {
  auto keep = weak_from_this().lock();
  editing_ = false;
  setNeedsDisplay();
  if (auto d = delegate()) d->textViewDidEndEditing(*this);
  post(kTextViewTextDidEndEditingNotification);
}

void TextView::replace(TextRange range, const std::string& text) {
  const std::size_t length = utf16::length(text_);
  range.location = std::min(range.location, length);
  range.length = std::min(range.length, length - range.location);
  // Asked before anything changes, with the range already clamped to the text; a refusal leaves
  // the view as it was.
  if (auto d = delegate(); d && !d->textView(*this, range, text)) return;
  // Holds the view while the callbacks below run, since they may release its last owner.
  auto keep = weak_from_this().lock();
  text_ = utf16::replace(text_, range, text);
  selection_ = {range.location + utf16::length(text), 0};
  // Must come before the scroll test, which compares the new content height with the view.
  updateContentSize();
  // Follow the caret when the text grows past the bottom; a view that does not scroll keeps its
  // first line in place (its owner sizes it to the text).
  if (isScrollEnabled() && contentSize().height > bounds().height() && selection_.location == utf16::length(text_)) {
    // Reached only with the caret at the end, so typing in the middle does not jump. Vertical
    // content is exactly as high as the view and never gets here.
    setContentOffset(maximumContentOffset());
  }
  setNeedsDisplay();
  if (auto d = delegate()) d->textViewDidChange(*this);
  post(kTextViewTextDidChangeNotification);
}

void TextView::insertText(const std::string& text) {
  if (!editing_ || text.empty()) return;
  replace(selection_, text);
}

void TextView::deleteBackward() {
  if (!editing_) return;
  TextRange range = selection_;
  if (range.length == 0) range = utf16::characterBefore(text_, selection_.location);
  if (range.length == 0) return;
  replace(range, "");
}

// A line break is ordinary input: the delegate is asked about "\n", and editing goes on.
void TextView::returnKeyPressed() { insertText("\n"); }

void TextView::touchesEnded(const TouchList& touches, const Event& event) {
  // Taken before the scroll view handles the touch, because scrolling would change the view's own
  // coordinates.
  const bool inside = !touches.empty() && pointInside(touches.front()->locationInView(this), &event);
  auto keep = weak_from_this().lock();
  ScrollView::touchesEnded(touches, event);
  if (inside && editable_ && !editing_) becomeFirstResponder();
}

// Needs the layout made for the current bounds and an up-to-date content size. With a content
// width of 400, a right inset of 8 and a layout 100 wide, vertical text starts at 292 less
// kLinePadding.
Point TextView::textOrigin(const TextLayout& layout) const {
  // Vertical: the first column at the right edge of the content.
  if (vertical_) return {contentSize().width - inset_.right - kLinePadding - layout.size().width, inset_.top};
  return {inset_.left + kLinePadding, inset_.top};
}

std::optional<DrawnText> TextView::drawnText() const {
  TextLayout layout = layoutForSize(bounds().size);
  if (layout.text().empty()) return std::nullopt;
  const Point origin = textOrigin(layout);
  // Only a finger scrolls a text view: one that takes no touches shows its lines past its edges
  // to nobody.
  const bool scrolls = isScrollEnabled() && isUserInteractionEnabled();
  // No clipping area is given, unlike for a text field; the fourth value marks the text as a
  // placeholder.
  return DrawnText{std::move(layout), origin, std::nullopt, text_.empty(), scrolls};
}

void TextView::draw(Context& context, const Rect&) {
  // Drawn in content coordinates; the scroll offset is already in the bounds.
  const TextLayout layout = layoutForSize(bounds().size);
  const Point origin = textOrigin(layout);
  if (vertical_) {
    const double right = contentSize().width - inset_.right - kLinePadding;
    if (!layout.text().empty()) context.drawText(layout, origin);
    if (editing_) {
      // With no text, the caret takes the placeholder's column width, or the line height if there
      // is no placeholder either.
      const double column = layout.text().empty() ? font_.lineHeight() : layout.columnWidth();
      Rect caret(right - column, inset_.top, column, 0);
      if (!text_.empty()) {
        // The caret rectangle is relative to the layout, so the origin is added. In vertical text
        // the caret is a flat bar across the column, 2 points high.
        const Rect at = layout.caretRect(utf16::toUtf8Offset(text_, selection_.end()));
        caret = Rect(origin.x + at.x(), origin.y + at.y(), at.width(), 0);
      }
      context.fillRect(Rect(caret.x(), caret.y(), caret.width(), 2), tintColor());
    }
    return;
  }
  if (!layout.text().empty()) context.drawText(layout, origin);
  if (editing_) {
    double x = origin.x, y = origin.y;
    // Empty text keeps the caret at the origin, since offsets into text_ mean nothing in the
    // placeholder's layout.
    if (!text_.empty()) {
      const Rect caret = layout.caretRect(utf16::toUtf8Offset(text_, selection_.end()));
      x += caret.x();
      y += caret.y();
    }
    context.fillRect(Rect(x, y, 2, font_.lineHeight()), tintColor());
  }
}

}  // namespace kit
