/*
 * Edits and draws text in vertical columns set against the right edge of a scrollable content
 * view. Typing, deleting and marking run inside changing(), which tells the input delegate before
 * and after, and then textChanged() resizes and redraws the content. The content view does not
 * know the text: it calls back to this view to draw. Positions count composed characters while the
 * layout takes byte offsets, so the geometry methods convert through UTF-16 units. Drawing, caret
 * and range rectangles share one right-aligned origin and must change together.
 */
#include "studio/N5NVerticalTextView.h"

#include <algorithm>

#include "kit/foundation/Text.h"
#include "kit/graphics/Context.h"
#include "kit/graphics/TextLayout.h"

namespace cc = N5NComposedCharacter;

N5NVerticalTextContentView::N5NVerticalTextContentView(const kit::Rect& frame) : kit::View(frame) {
  // Touches pass through to the text view, whose touchesEnded starts the editing.
  setUserInteractionEnabled(false);
  setBackgroundColor(kit::Color::clear());
}

void N5NVerticalTextContentView::draw(kit::Context& context, const kit::Rect& rect) {
  if (auto delegate = delegate_.lock()) delegate->N5N_drawContentInRect(rect, context);
}

N5NVerticalTextView::N5NVerticalTextView(const kit::Rect& frame) : kit::ScrollView(frame) {
  contentView_ = std::make_shared<N5NVerticalTextContentView>(bounds());
  addSubview(contentView_);
}

// The content view's weak link back needs a shared pointer, which does not exist while the
// constructor runs. A view built without this method therefore draws no text.
std::shared_ptr<N5NVerticalTextView> N5NVerticalTextView::create(const kit::Rect& frame) {
  auto view = std::make_shared<N5NVerticalTextView>(frame);
  view->contentView_->setDelegate(std::weak_ptr<N5NVerticalTextContentViewDelegate>(view));
  return view;
}

N5NVerticalTextView::~N5NVerticalTextView() = default;

// Wraps one edit in the delegate's will and did calls, of the text or the selection kind. The
// private helpers insert, deleteBefore and mark do not notify by themselves, so each public edit
// yields one pair.
template <typename Edit>
void N5NVerticalTextView::changing(bool text, Edit&& edit) {
  // Held for the call: the delegate may drop itself from the view while it is told.
  const auto delegate = inputDelegate_;
  if (delegate) text ? delegate->textWillChange(*this) : delegate->selectionWillChange(*this);
  edit();
  if (delegate) text ? delegate->textDidChange(*this) : delegate->selectionDidChange(*this);
}

void N5NVerticalTextView::setText(std::string text) {
  changing(true, [&] {
    string_ = std::move(text);
    // A caret left where the old text had it may lie past the new end, where nothing can be typed
    // or deleted.
    selectedRange_ = {composedLength(), 0};
    // The old marking points into the replaced string, so it is dropped with it.
    markedRange_ = {cc::kNotFound, 0};
    textChanged();
  });
}

// The range counts composed characters and is stored unchecked, so the caller must keep it within
// the text.
void N5NVerticalTextView::setSelectedRange(kit::TextRange range) {
  changing(false, [&] { selectedRange_ = range; });
}

kit::TextLayout N5NVerticalTextView::layout() const {
  kit::TextLayout layout(string_, font_, color_);
  layout.setVertical(true);
  // Height bounds the column length and the width is left to grow. The minimum of 1 keeps the
  // limit positive while the view has no height.
  layout.setMaxHeight(std::max(1.0, bounds().height()));
  return layout;
}

void N5NVerticalTextView::textChanged() {
  const kit::TextLayout laidOut = layout();
  double extent = string_.empty() ? 0 : laidOut.size().width;
  // A closing line break opens a new, empty column.
  if (!string_.empty() && string_.back() == '\n') extent += font_.lineHeight();
  // At least as wide as the view: in a 320-point view, an extent of 80 gives 320 and one of 500
  // gives 500, which scrolls.
  contentView_->setFrame(kit::Rect(0, 0, std::max(bounds().width(), extent), bounds().height()));
  setContentSize(contentView_->frame().size);
  contentView_->setNeedsDisplay();
}

void N5NVerticalTextView::N5N_drawContentInRect(const kit::Rect&, kit::Context& context) {
  if (string_.empty()) return;
  const kit::TextLayout laidOut = layout();
  // Text 80 wide in content 320 wide starts at x 240. The column that a closing line break adds
  // stays free on the left.
  context.drawText(laidOut, {contentView_->bounds().width() - laidOut.size().width, 0});
}

std::optional<kit::DrawnText> N5NVerticalTextView::drawnText() const {
  if (string_.empty()) return std::nullopt;
  kit::TextLayout laidOut = layout();
  const kit::Point origin =
      contentView_->convertPoint({contentView_->bounds().width() - laidOut.size().width, 0}, this);
  // The layout is moved out here, so the origin, which needs its width, is computed first.
  return kit::DrawnText{std::move(laidOut), origin, std::nullopt, false, isScrollEnabled()};
}

// --- Editing ---

void N5NVerticalTextView::insertText(const std::string& text) {
  changing(true, [&] { insert(text); });
}

// Marked text goes first: the new text replaces it and ends the marking. Otherwise it replaces the
// selection, or goes in at the caret when the length is 0. The caret ends behind the insertion:
// two characters typed over {2, 3} leave it at 4.
void N5NVerticalTextView::insert(const std::string& text) {
  if (hasMarkedText()) {
    const std::size_t start = markedRange_.location;
    cc::replaceCharactersInComposedRange(string_, markedRange_, text);
    selectedRange_ = {start + cc::composedLength(text), 0};
    markedRange_ = {cc::kNotFound, 0};
  } else {
    const std::size_t start = selectedRange_.location;
    cc::replaceCharactersInComposedRange(string_, selectedRange_, text);
    selectedRange_ = {start + cc::composedLength(text), 0};
  }
  textChanged();
}

void N5NVerticalTextView::deleteBackward() {
  changing(true, [&] { deleteBefore(); });
}

// Removes the first of these that exists: the marked text, the selection, the character before the
// caret. At the start of the text with nothing selected it returns without a new layout.
void N5NVerticalTextView::deleteBefore() {
  if (hasMarkedText()) {
    cc::deleteCharactersInComposedRange(string_, markedRange_);
    // Takes the location before the next line clears the marking.
    selectedRange_ = {markedRange_.location, 0};
    markedRange_ = {cc::kNotFound, 0};
  } else if (selectedRange_.length > 0) {
    cc::deleteCharactersInComposedRange(string_, selectedRange_);
    selectedRange_ = {selectedRange_.location, 0};
  } else if (selectedRange_.location > 0) {
    // One composed character goes as a whole, however many UTF-16 units it has: from caret 3 this
    // deletes {2, 1} and leaves the caret at 2.
    cc::deleteCharactersInComposedRange(string_, {selectedRange_.location - 1, 1});
    selectedRange_ = {selectedRange_.location - 1, 0};
  } else {
    return;
  }
  textChanged();
}

void N5NVerticalTextView::setMarkedText(const std::optional<std::string>& markedText, kit::TextRange selectedRange) {
  changing(true, [&] { mark(markedText, selectedRange); });
}

void N5NVerticalTextView::mark(const std::optional<std::string>& markedText, kit::TextRange selectedRange) {
  const std::string text = markedText.value_or("");
  const kit::TextRange previous = selectedRange_;
  std::size_t start;
  // A running composition is replaced where it stands, so each update overwrites the one before;
  // the first update replaces the selection instead. Missing text counts as empty.
  if (hasMarkedText()) {
    start = markedRange_.location;
    cc::replaceCharactersInComposedRange(string_, markedRange_, text);
  } else {
    start = selectedRange_.location;
    cc::replaceCharactersInComposedRange(string_, selectedRange_, text);
  }
  textChanged();
  // The incoming location counts from the start of the marked text: start 5 and location 2 give 7.
  selectedRange_ = {start + selectedRange.location, previous.length};
  markedRange_ = {start, kit::text::utf16Length(text)};
}

void N5NVerticalTextView::touchesEnded(const kit::TouchList& touches, const kit::Event& event) {
  kit::ScrollView::touchesEnded(touches, event);
  if (editable_ && !isFirstResponder()) becomeFirstResponder();
}

std::string N5NVerticalTextView::textInRange(const N5NTextRange& range) const {
  return cc::substringInComposedRange(string_, range.range);
}

void N5NVerticalTextView::replaceRange(const N5NTextRange& range, const std::string& text) {
  changing(true, [&] { cc::replaceCharactersInComposedRange(string_, range.range, text); });
}

// --- Positions ---

N5NTextRange N5NVerticalTextView::textRangeFromPosition(N5NTextPosition from, N5NTextPosition to) const {
  // The ends may come in either order: 5 and 2 give {2, 3}. Sorting them keeps the unsigned
  // difference from wrapping.
  const std::size_t low = std::min(from.index, to.index), high = std::max(from.index, to.index);
  return {{low, high - low}};
}

std::optional<N5NTextPosition> N5NVerticalTextView::positionFromPosition(N5NTextPosition position,
                                                                          std::int64_t offset) const {
  // Signed, so that a step before the start turns negative and is refused. The end itself is a
  // valid position: with four characters 4 is accepted and 5 gives nothing.
  const auto index = static_cast<std::int64_t>(position.index) + offset;
  if (index < 0 || index > static_cast<std::int64_t>(composedLength())) return std::nullopt;
  return N5NTextPosition{static_cast<std::size_t>(index)};
}

N5NTextPosition N5NVerticalTextView::positionFromPosition(N5NTextPosition position, TextLayoutDirection direction,
                                                          std::int64_t offset) const {
  auto index = static_cast<std::int64_t>(position.index);
  if (direction == TextLayoutDirection::Up) index += offset;
  if (direction == TextLayoutDirection::Down) index -= offset;
  // Clamps where the overload without a direction returns nothing: with four characters, 6 becomes
  // 4 and -1 becomes 0.
  return {static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(composedLength())))};
}

N5NVerticalTextView::ComparisonResult N5NVerticalTextView::comparePosition(N5NTextPosition a, N5NTextPosition b) const {
  if (a.index < b.index) return ComparisonResult::Ascending;
  if (a.index > b.index) return ComparisonResult::Descending;
  return ComparisonResult::Same;
}

std::int64_t N5NVerticalTextView::offsetFromPosition(N5NTextPosition from, N5NTextPosition to) const {
  // Both are made signed first, so going from 5 to 2 gives -3.
  return static_cast<std::int64_t>(to.index) - static_cast<std::int64_t>(from.index);
}

N5NTextRange N5NVerticalTextView::characterRangeByExtendingPosition(N5NTextPosition position,
                                                                    TextLayoutDirection direction) const {
  const std::size_t i = position.index, n = composedLength();
  if (direction == TextLayoutDirection::Right || direction == TextLayoutDirection::Up) {
    // The character before the position, or the first one at the start: 3 gives {2, 1} and 0 gives
    // {0, 1}.
    return {{i == 0 ? 0 : i - 1, 1}};
  }
  return {{i + 1 == n ? i : i + 1, 1}};
}

kit::Rect N5NVerticalTextView::caretRectForPosition(N5NTextPosition position) const {
  const double right = contentView_->frame().maxX();
  if (position.index == 0 || string_.empty()) {
    // With nothing before the caret it sits at the top of the rightmost column: one line height
    // wide and 3 points thick, as the columns run downwards.
    return {right - font_.lineHeight(), contentView_->frame().y(), font_.lineHeight(), 3};
  }
  const kit::TextLayout laidOut = layout();
  // Two conversions, composed index to UTF-16 unit to byte, because the layout is asked by byte.
  // An index that cannot be found falls back to the start of the text.
  const std::size_t unit = cc::decomposedIndexFromComposedIndex(string_, position.index);
  const std::size_t byte = kit::text::byteOffsetFromUtf16Offset(string_, unit == cc::kNotFound ? 0 : unit);
  const kit::Rect at = laidOut.caretRect(byte);
  const double originX = right - laidOut.size().width;
  return {originX + at.x(), at.y(), at.width(), 3};
}

std::optional<kit::Rect> N5NVerticalTextView::firstRectForRange(const N5NTextRange& range) const {
  const kit::TextRange units = cc::decomposedRangeFromComposedRange(string_, range.range);
  // A range that is not in the text, or is empty, has no rectangle.
  if (units.location == cc::kNotFound || units.length == 0) return std::nullopt;
  const std::size_t start = kit::text::byteOffsetFromUtf16Offset(string_, units.location);
  const std::size_t end = kit::text::byteOffsetFromUtf16Offset(string_, units.location + units.length);
  const kit::TextLayout laidOut = layout();
  const auto box = laidOut.firstRect(start, end);
  if (!box) return std::nullopt;
  // Drawn against the content's right edge, as N5N_drawContentInRect places it.
  const double originX = contentView_->bounds().width() - laidOut.size().width;
  return contentView_->convertRect(box->offsetBy(originX, 0), this);
}

// --- Tokenizer ---

N5NTextRange N5NTextTokenizer::rangeEnclosingPosition(N5NTextPosition position) const {
  const std::size_t length = cc::composedLength(view_.text());
  if (length == 0) return {{0, 0}};
  // A position behind the last character is moved onto it: with length 4, position 4 gives {3, 1}.
  // Empty text is handled above, as length - 1 would wrap.
  return {{std::min(position.index, length - 1), 1}};
}

std::optional<N5NTextPosition> N5NTextTokenizer::positionFromPosition(N5NTextPosition position, bool forward) const {
  // Moves by one composed character and gives nothing when that would leave the text at either
  // end.
  return view_.positionFromPosition(position, forward ? 1 : -1);
}
