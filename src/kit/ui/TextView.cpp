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
  delegate_ = delegate;
  ScrollView::setDelegate(std::move(delegate));
}

void TextView::setText(std::string text) {
  text_ = std::move(text);
  selection_ = {utf16::length(text_), 0};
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
  setNeedsDisplay();
}

void TextView::setLineSpacing(double spacing) {
  lineSpacing_ = spacing;
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setEditable(bool editable) {
  editable_ = editable;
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

TextLayout TextView::layoutForWidth(double width) const {
  const bool empty = text_.empty();
  TextLayout layout(empty ? placeholder_ : text_, font_, empty ? placeholderColor_ : textColor_);
  layout.setAlignment(alignment_);
  layout.setLineSpacing(lineSpacing_);
  layout.setLineBreakMode(LineBreakMode::WordWrap);
  layout.setMaxWidth(std::max(1.0, width - inset_.left - inset_.right - 2 * kLinePadding));
  return layout;
}

void TextView::updateContentSize() {
  const double width = bounds().width();
  const double textHeight = text_.empty() ? font_.lineHeight() : layoutForWidth(width).size().height;
  setContentSize({width, std::ceil(textHeight + inset_.top + inset_.bottom)});
}

void TextView::boundsSizeDidChange(Size old) {
  ScrollView::boundsSizeDidChange(old);
  if (old.width != bounds().width()) updateContentSize();
}

void TextView::layoutSubviews() {
  ScrollView::layoutSubviews();
  updateContentSize();
}

Size TextView::sizeThatFits(Size size) const {
  const double width = size.width > 0 ? size.width : bounds().width();
  const double textHeight = text_.empty() ? font_.lineHeight() : layoutForWidth(width).size().height;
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
  if (auto d = delegate(); d && !d->textView(*this, range, text)) return;
  auto keep = weak_from_this().lock();
  text_ = utf16::replace(text_, range, text);
  selection_ = {range.location + utf16::length(text), 0};
  updateContentSize();
  // Follow the caret when the text grows past the bottom.
  if (contentSize().height > bounds().height() && selection_.location == utf16::length(text_)) {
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

void TextView::returnKeyPressed() { insertText("\n"); }

void TextView::touchesEnded(const TouchList& touches, const Event& event) {
  const bool inside = !touches.empty() && pointInside(touches.front()->locationInView(this), &event);
  auto keep = weak_from_this().lock();
  ScrollView::touchesEnded(touches, event);
  if (inside && editable_ && !editing_) becomeFirstResponder();
}

void TextView::draw(Context& context, const Rect&) {
  // Drawn in content coordinates; the scroll offset is already in the bounds.
  const double width = bounds().width();
  const TextLayout layout = layoutForWidth(width);
  const Point origin{inset_.left + kLinePadding, inset_.top};
  if (!layout.text().empty()) context.drawText(layout, origin);
  if (editing_) {
    double x = origin.x, y = origin.y;
    if (!text_.empty()) {
      const Rect caret = layout.caretRect(utf16::toUtf8Offset(text_, selection_.end()));
      x += caret.x();
      y += caret.y();
    }
    context.fillRect(Rect(x, y, 2, font_.lineHeight()), tintColor());
  }
}

}  // namespace kit
