#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/graphics/Font.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextInput.h"
#include "kit/ui/TextRange.h"
#include "studio/NSString+N5NComposedCharacter.h"

namespace kit {
class Context;
class TextLayout;
}  // namespace kit

// A composed-character index of the vertical text view.
struct N5NTextPosition {
  std::size_t index = 0;
  static N5NTextPosition textPositionWithIndex(std::size_t index) { return {index}; }
  friend bool operator==(const N5NTextPosition&, const N5NTextPosition&) = default;
};

// A composed-character range of the vertical text view.
struct N5NTextRange {
  kit::TextRange range;
  static N5NTextRange textRangeWithRange(kit::TextRange range) { return {range}; }
  N5NTextPosition start() const { return {range.location}; }
  N5NTextPosition end() const { return {range.location + range.length}; }
  bool isEmpty() const { return range.length == 0; }
};

class N5NVerticalTextContentViewDelegate {
 public:
  virtual ~N5NVerticalTextContentViewDelegate() = default;
  virtual void N5N_drawContentInRect(const kit::Rect& rect, kit::Context& context) = 0;
};

// The drawing surface of the vertical text view: takes no touches, clear, drawn by its delegate.
class N5NVerticalTextContentView : public kit::View {
 public:
  explicit N5NVerticalTextContentView(const kit::Rect& frame);
  void setDelegate(std::weak_ptr<N5NVerticalTextContentViewDelegate> delegate) { delegate_ = std::move(delegate); }
  void draw(kit::Context& context, const kit::Rect& rect) override;

 private:
  std::weak_ptr<N5NVerticalTextContentViewDelegate> delegate_;
};

// Text set vertically and edited by keyboard: characters run top to bottom in columns, the first
// column at the right, later ones to its left. Text wider than the view widens the content, which
// then scrolls sideways. Selection and marked text are kept in composed characters.
// Made with std::make_shared; main thread only.
class N5NVerticalTextView : public kit::ScrollView,
                            public kit::TextInput,
                            public N5NVerticalTextContentViewDelegate {
 public:
  enum class TextLayoutDirection { Right, Left, Up, Down };
  enum class ComparisonResult { Ascending = -1, Same = 0, Descending = 1 };

  explicit N5NVerticalTextView(const kit::Rect& frame = {});
  static std::shared_ptr<N5NVerticalTextView> create(const kit::Rect& frame);
  ~N5NVerticalTextView() override;

  std::string text() const { return string_; }
  void setText(std::string text);
  const kit::Font& font() const { return font_; }
  void setFont(kit::Font font) { font_ = std::move(font); }
  kit::Color color() const { return color_; }
  void setColor(kit::Color color) { color_ = color; }
  bool isEditable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }
  kit::TextRange selectedRange() const { return selectedRange_; }
  void setSelectedRange(kit::TextRange range) { selectedRange_ = range; }
  kit::TextRange markedRange() const { return markedRange_; }
  void setMarkedRange(kit::TextRange range) { markedRange_ = range; }
  void setReturnKeyType(kit::ReturnKeyType type) { returnKeyType_ = type; }
  const std::shared_ptr<N5NVerticalTextContentView>& contentView() const { return contentView_; }

  // --- Key input ---
  bool hasText() const override { return !string_.empty(); }
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  void returnKeyPressed() override { insertText("\n"); }
  kit::KeyboardType keyboardType() const override { return kit::KeyboardType::Default; }
  kit::ReturnKeyType returnKeyType() const override { return returnKeyType_; }
  bool isSecureTextEntry() const override { return false; }
  bool canBecomeFirstResponder() const override { return true; }
  void touchesEnded(const kit::TouchList& touches, const kit::Event& event) override;

  // --- Text input ---
  std::string textInRange(const N5NTextRange& range) const;
  void replaceRange(const N5NTextRange& range, const std::string& text);
  N5NTextRange selectedTextRange() const { return {selectedRange_}; }
  void setSelectedTextRange(const N5NTextRange& range) { selectedRange_ = range.range; }
  N5NTextRange markedTextRange() const { return {markedRange_}; }
  void setMarkedText(const std::optional<std::string>& markedText, kit::TextRange selectedRange);
  void unmarkText() { markedRange_.location = N5NComposedCharacter::kNotFound; }
  N5NTextRange textRangeFromPosition(N5NTextPosition from, N5NTextPosition to) const;
  std::optional<N5NTextPosition> positionFromPosition(N5NTextPosition position, std::int64_t offset) const;
  N5NTextPosition positionFromPosition(N5NTextPosition position, TextLayoutDirection direction,
                                       std::int64_t offset) const;
  N5NTextPosition beginningOfDocument() const { return {0}; }
  N5NTextPosition endOfDocument() const { return {composedLength()}; }
  ComparisonResult comparePosition(N5NTextPosition a, N5NTextPosition b) const;
  std::int64_t offsetFromPosition(N5NTextPosition from, N5NTextPosition to) const;
  N5NTextRange characterRangeByExtendingPosition(N5NTextPosition position, TextLayoutDirection direction) const;
  // Columns are read right to left.
  int baseWritingDirectionForPosition(N5NTextPosition, TextLayoutDirection) const { return 1; }
  // A bar across the column above the character at `position`, in the view's coordinates; at the
  // right edge of the content when the text is empty or the position is 0.
  kit::Rect caretRectForPosition(N5NTextPosition position) const;

  void N5N_drawContentInRect(const kit::Rect& rect, kit::Context& context) override;

 private:
  std::size_t composedLength() const { return N5NComposedCharacter::composedLength(string_); }
  bool hasMarkedText() const { return markedRange_.location != N5NComposedCharacter::kNotFound; }
  kit::TextLayout layout() const;
  void textChanged();

  std::string string_;
  kit::Font font_{"Avenir", 12};
  kit::Color color_ = kit::Color::black();
  bool editable_ = true;
  kit::ReturnKeyType returnKeyType_ = kit::ReturnKeyType::Default;
  kit::TextRange selectedRange_;
  kit::TextRange markedRange_{N5NComposedCharacter::kNotFound, 0};
  std::shared_ptr<N5NVerticalTextContentView> contentView_;
};
