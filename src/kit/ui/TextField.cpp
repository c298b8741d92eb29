/*
 * Edits and draws a single line of text. Keyboard calls end in replace(), which asks the delegate,
 * changes the text and selection, then tells listeners; setters change state directly and only
 * request a redraw or layout. Gaining or losing first responder flips editing_, which decides
 * whether keys count, which side views show and how long text is placed. Drawing and drawnText()
 * share textAsDrawn(), so both report the same position. Selections are in UTF-16 units and are
 * converted to byte offsets for the caret.
 */
#include "kit/ui/TextField.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/NotificationCenter.h"
#include "kit/graphics/Context.h"

namespace kit {
namespace {

// Three bytes in UTF-8; the caret arithmetic in draw() relies on that length.
constexpr const char* kBullet = "\xE2\x80\xA2";  // U+2022

// Code points in the first `bytes` bytes (a malformed byte counts as one).
std::size_t codePoints(std::string_view text, std::size_t bytes) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::min(bytes, text.size()); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "é" is C3 A9, so only C3
    // counts and the result is 1.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

TextField::TextField() = default;

TextField::TextField(const Rect& frame) : Control(frame) {}

void TextField::setText(std::string text) {
  text_ = std::move(text);
  selection_ = {utf16::length(text_), 0};
  setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  setNeedsDisplay();
}

void TextField::setPlaceholderColor(Color color) {
  placeholderColor_ = color;
  setNeedsDisplay();
}

void TextField::setFont(Font font) {
  font_ = std::move(font);
  setNeedsDisplay();
}

void TextField::setTextColor(Color color) {
  textColor_ = color;
  setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style) {
  borderStyle_ = style;
  setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure) {
  secure_ = secure;
  setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> view) {
  // The old view must leave the hierarchy before the pointer is overwritten, or it would stay as a
  // subview nobody here tracks. Passing null just removes it.
  if (leftView_) leftView_->removeFromSuperview();
  leftView_ = std::move(view);
  if (leftView_) addSubview(leftView_);
  setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode mode) {
  leftViewMode_ = mode;
  setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> view) {
  if (rightView_) rightView_->removeFromSuperview();
  rightView_ = std::move(view);
  if (rightView_) addSubview(rightView_);
  setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode mode) {
  rightViewMode_ = mode;
  setNeedsLayout();
}

void TextField::setSelectedRange(TextRange range) {
  const std::size_t length = utf16::length(text_);
  range.location = std::min(range.location, length);
  // Clamping the location first keeps this subtraction from wrapping below zero: with 5 units of
  // text, {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}.
  range.length = std::min(range.length, length - range.location);
  selection_ = range;
  setNeedsDisplay();
}

std::string TextField::displayedText() const {
  if (!secure_) return text_;
  std::string out;
  const std::size_t n = codePoints(text_, text_.size());
  for (std::size_t i = 0; i < n; ++i) out += kBullet;
  return out;
}

bool TextField::showsView(TextFieldViewMode mode) const {
  switch (mode) {
    case TextFieldViewMode::Never: return false;
    case TextFieldViewMode::WhileEditing: return editing_;
    case TextFieldViewMode::UnlessEditing: return !editing_;
    case TextFieldViewMode::Always: return true;
  }
  return false;
}

void TextField::post(const char* name) {
  // The sender is a shared pointer to this field, or null when no shared_ptr owns it.
  NotificationCenter::defaultCenter().post(name, weak_from_this().lock());
}

// --- Editing ------------------------------------------------------------------------------------

bool TextField::shouldBecomeFirstResponder() {
  auto d = delegate();
  return !d || d->textFieldShouldBeginEditing(*this);
}

bool TextField::shouldResignFirstResponder() {
  auto d = delegate();
  return !d || d->textFieldShouldEndEditing(*this);
}

void TextField::didBecomeFirstResponder() {
  // Delegate, actions and observers may drop the last outside reference to the field; this one
  // keeps it alive until the method returns.
  auto keep = weak_from_this().lock();
  editing_ = true;
  // Cleared before the selection is computed, so the caret lands at 0 rather than at the end of
  // the old text.
  if (clearsOnBeginEditing_) text_.clear();
  selection_ = {utf16::length(text_), 0};
  // Side views shown only while editing, or only otherwise, change visibility in layoutSubviews(),
  // so a redraw alone would not do.
  setNeedsLayout();
  setNeedsDisplay();
  if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(ControlEvents::EditingDidBegin);
  post(kTextFieldTextDidBeginEditingNotification);
}

void TextField::didResignFirstResponder() {
  auto keep = weak_from_this().lock();
  editing_ = false;
  setNeedsLayout();
  setNeedsDisplay();
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(ControlEvents::EditingDidEnd);
  post(kTextFieldTextDidEndEditingNotification);
}

bool TextField::replace(TextRange range, const std::string& replacement) {
  const std::size_t length = utf16::length(text_);
  range.location = std::min(range.location, length);
  range.length = std::min(range.length, length - range.location);
  // The delegate sees the clamped range, and a refusal leaves text, selection and listeners
  // untouched.
  if (auto d = delegate(); d && !d->textField(*this, range, replacement)) return false;
  auto keep = weak_from_this().lock();
  text_ = utf16::replace(text_, range, replacement);
  // The caret goes right after the inserted text: replacing {2, 3} with "ab" puts it at 4.
  selection_ = {range.location + utf16::length(replacement), 0};
  setNeedsDisplay();
  sendActionsForControlEvents(ControlEvents::EditingChanged);
  post(kTextFieldTextDidChangeNotification);
  return true;
}

void TextField::insertText(const std::string& text) {
  if (!editing_ || text.empty()) return;
  replace(selection_, text);
}

void TextField::deleteBackward() {
  if (!editing_) return;
  TextRange range = selection_;
  if (range.length == 0) range = utf16::characterBefore(text_, selection_.location);
  // Still empty means the caret is at the start; returning here spares the delegate a question and
  // listeners a change event about nothing.
  if (range.length == 0) return;
  replace(range, "");
}

void TextField::returnKeyPressed() {
  if (!editing_) return;
  auto keep = weak_from_this().lock();
  if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) return;
  sendActionsForControlEvents(ControlEvents::EditingDidEndOnExit);
  // Without a target for this event, return leaves the field in editing, unless the delegate ends
  // it itself.
  if (hasTargets(ControlEvents::EditingDidEndOnExit)) resignFirstResponder();
}

void TextField::touchesEnded(const TouchList& touches, const Event& event) {
  // Tested before the base class handles the touch, since the actions it may trigger could move
  // the field.
  const bool inside = !touches.empty() && pointInside(touches.front()->locationInView(this), &event);
  auto keep = weak_from_this().lock();
  Control::touchesEnded(touches, event);
  if (inside && isEnabled() && !editing_) becomeFirstResponder();
}

// --- Layout and drawing -------------------------------------------------------------------------

Rect TextField::textRectForBounds(const Rect& bounds) const {
  double left = 0, right = 0;
  switch (borderStyle_) {
    case TextBorderStyle::RoundedRect: left = right = 7; break;
    case TextBorderStyle::Line:
    case TextBorderStyle::Bezel: left = right = 3; break;
    case TextBorderStyle::None: break;
  }
  // Reads the side view's current frame, so layoutSubviews() must have placed it. In a 200 point
  // wide RoundedRect field at x 0, a visible left view ending at 30 gives left 30, right 7 and a
  // text width of 163.
  if (leftView_ && showsView(leftViewMode_)) left = std::max(left, leftView_->frame().maxX() - bounds.x());
  if (rightView_ && showsView(rightViewMode_)) right = std::max(right, bounds.maxX() - rightView_->frame().minX());
  return {bounds.x() + left, bounds.y(), std::max(0.0, bounds.width() - left - right), bounds.height()};
}

Size TextField::sizeThatFits(Size size) const {
  // 14 is the RoundedRect inset of 7 on both sides; half of it is added to the height. A text 100
  // wide offered 80 answers 114, while an offer of 200 is kept.
  const double padding = borderStyle_ == TextBorderStyle::None ? 0 : 14;
  const std::string shown = text_.empty() ? placeholder_ : displayedText();
  const Size text = TextLayout::measure(shown, font_);
  return {std::ceil(std::max(size.width, text.width + padding)), std::ceil(font_.lineHeight() + padding / 2)};
}

void TextField::layoutSubviews() {
  const Rect b = bounds();
  if (leftView_) {
    const Size s = leftView_->bounds().size;
    leftView_->setFrame(Rect(b.x(), b.y() + (b.height() - s.height) / 2, s.width, s.height));
    leftView_->setHidden(!showsView(leftViewMode_));
  }
  if (rightView_) {
    const Size s = rightView_->bounds().size;
    rightView_->setFrame(Rect(b.maxX() - s.width, b.y() + (b.height() - s.height) / 2, s.width, s.height));
    rightView_->setHidden(!showsView(rightViewMode_));
  }
}

std::optional<DrawnText> TextField::textAsDrawn(const Rect& rect) const {
  const Rect area = textRectForBounds(rect);
  if (area.width() <= 0) return std::nullopt;
  const std::string shown = displayedText();
  const bool placeholder = shown.empty();
  TextLayout layout(placeholder ? placeholder_ : shown, font_, placeholder ? placeholderColor_ : textColor_);
  layout.setNumberOfLines(1);
  layout.setAlignment(alignment_);
  const double natural = layout.size().width;
  const double y = area.y() + (area.height() - font_.lineHeight()) / 2;
  double x = area.x();
  // The 2 points are the caret's width: text that fits only without the caret already counts as
  // too long.
  const bool scrolled = editing_ && !placeholder && natural > area.width() - 2;
  if (scrolled) {
    // While typing, the end of a long text stays in view.
    layout.setAlignment(TextAlignment::Left);
    // Puts the end of the text 2 points before the right edge, leaving room for the caret. With an
    // area from 7 to 193 and a text 250 wide, x is -59; draw() clips what lies left of the area.
    x = area.maxX() - natural - 2;
  } else {
    layout.setMaxWidth(area.width());
    // An ellipsis would hide characters being edited, so truncation waits until editing ends.
    layout.setLineBreakMode(editing_ ? LineBreakMode::Clip : LineBreakMode::TruncateTail);
  }
  return DrawnText{std::move(layout), {x, y}, area, placeholder, scrolled};
}

std::optional<DrawnText> TextField::drawnText() const {
  auto shown = textAsDrawn(bounds());
  // An empty layout means neither text nor placeholder, so there is nothing to report, though
  // draw() may still show a caret.
  if (!shown || shown->layout.text().empty()) return std::nullopt;
  return shown;
}

void TextField::draw(Context& context, const Rect& rect) {
  switch (borderStyle_) {
    case TextBorderStyle::RoundedRect: {
      const Path shape = Path::roundedRect(rect.insetBy(0.25, 0.25), 5);
      context.fillPath(shape, Color::white());
      context.strokePath(shape, Color(0.8, 0.8, 0.8, 1), 0.5);
      break;
    }
    case TextBorderStyle::Line: context.strokeRect(rect.insetBy(0.5, 0.5), Color::black(), 1); break;
    case TextBorderStyle::Bezel: context.strokeRect(rect.insetBy(0.5, 0.5), Color::gray(), 1); break;
    case TextBorderStyle::None: break;
  }
  const auto shown = textAsDrawn(rect);
  if (!shown) return;
  // textAsDrawn() fills in the area whenever it returns a value, so this dereference holds.
  const Rect area = *shown->area;
  const TextLayout& layout = shown->layout;
  const bool placeholder = shown->placeholder;
  const double x = shown->origin.x, y = shown->origin.y;
  context.save();
  context.clipToRect(area);
  if (!layout.text().empty()) context.drawText(layout, {x, y});
  if (editing_) {
    std::size_t index = 0;
    if (!placeholder) {
      const std::size_t caretBytes = utf16::toUtf8Offset(text_, selection_.end());
      // The layout holds bullets when secure, so the offset in text_ must be translated: after "é"
      // the caret is at byte 2, which is 1 code point and byte 3 of the bullets.
      index = secure_ ? codePoints(text_, caretBytes) * 3 : caretBytes;
    }
    double caretX = x;
    if (!placeholder) {
      // With a placeholder showing, the caret follows the alignment of the text to come, not the
      // placeholder's glyphs.
      caretX = x + layout.caretRect(index).x();
    } else if (alignment_ == TextAlignment::Center) {
      caretX = area.midX();
    } else if (alignment_ == TextAlignment::Right) {
      // Pulled in by its own width, or the clip would cut it off.
      caretX = area.maxX() - 2;
    }
    context.fillRect(Rect(caretX, y, 2, font_.lineHeight()), tintColor());
  }
  context.restore();
}

}  // namespace kit
