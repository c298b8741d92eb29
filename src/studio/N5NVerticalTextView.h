#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Value.h"
#include "kit/graphics/Font.h"
#include "kit/ui/DrawsText.h"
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

class N5NVerticalTextView;

// Told before and after the view's text or selection changes, however it changes (typing,
// deleting, marked text, a new text or selection set from outside), so an input method can keep
// its own state in step.
class N5NTextInputDelegate {
 public:
  virtual ~N5NTextInputDelegate() = default;
  virtual void selectionWillChange(N5NVerticalTextView&) {}
  virtual void selectionDidChange(N5NVerticalTextView&) {}
  virtual void textWillChange(N5NVerticalTextView&) {}
  virtual void textDidChange(N5NVerticalTextView&) {}
};

// Steps over the view's text in composed characters, the only unit it edits in.
class N5NTextTokenizer {
 public:
  explicit N5NTextTokenizer(const N5NVerticalTextView& view) : view_(view) {}
  // The composed character at `position` (the one before it at the end); empty in an empty text.
  N5NTextRange rangeEnclosingPosition(N5NTextPosition position) const;
  // One composed character forward or back, none past either end.
  std::optional<N5NTextPosition> positionFromPosition(N5NTextPosition position, bool forward) const;

 private:
  const N5NVerticalTextView& view_;
};

enum class N5NWritingDirection { Natural = -1, LeftToRight = 0, RightToLeft = 1 };
enum class N5NAutocapitalizationType { None, Words, Sentences, AllCharacters };
enum class N5NTextTraitSetting { Default, No, Yes };  // autocorrection and spell checking
enum class N5NKeyboardAppearance { Default, Dark, Light };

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
                            public kit::DrawsText,
                            public N5NVerticalTextContentViewDelegate {
 public:
  enum class TextLayoutDirection { Right, Left, Up, Down };
  enum class ComparisonResult { Ascending = -1, Same = 0, Descending = 1 };

  explicit N5NVerticalTextView(const kit::Rect& frame = {});
  static std::shared_ptr<N5NVerticalTextView> create(const kit::Rect& frame);
  ~N5NVerticalTextView() override;

  std::string text() const { return string_; }
  // Replaces the whole text; the caret goes to its end and any marked text is given up.
  void setText(std::string text);
  const kit::Font& font() const { return font_; }
  void setFont(kit::Font font) { font_ = std::move(font); }
  kit::Color color() const { return color_; }
  void setColor(kit::Color color) { color_ = color; }
  bool isEditable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }
  kit::TextRange selectedRange() const { return selectedRange_; }
  void setSelectedRange(kit::TextRange range);
  kit::TextRange markedRange() const { return markedRange_; }
  void setMarkedRange(kit::TextRange range) { markedRange_ = range; }

  // --- Text input traits (what the keyboard offers while the view is first responder) ---
  void setReturnKeyType(kit::ReturnKeyType type) { returnKeyType_ = type; }
  void setKeyboardType(kit::KeyboardType type) { keyboardType_ = type; }
  void setSecureTextEntry(bool secure) { secureTextEntry_ = secure; }
  bool enablesReturnKeyAutomatically() const { return enablesReturnKeyAutomatically_; }
  void setEnablesReturnKeyAutomatically(bool enables) { enablesReturnKeyAutomatically_ = enables; }
  N5NAutocapitalizationType autocapitalizationType() const { return autocapitalizationType_; }
  void setAutocapitalizationType(N5NAutocapitalizationType type) { autocapitalizationType_ = type; }
  N5NTextTraitSetting autocorrectionType() const { return autocorrectionType_; }
  void setAutocorrectionType(N5NTextTraitSetting type) { autocorrectionType_ = type; }
  N5NTextTraitSetting spellCheckingType() const { return spellCheckingType_; }
  void setSpellCheckingType(N5NTextTraitSetting type) { spellCheckingType_ = type; }
  N5NKeyboardAppearance keyboardAppearance() const { return keyboardAppearance_; }
  void setKeyboardAppearance(N5NKeyboardAppearance appearance) { keyboardAppearance_ = appearance; }
  const kit::Value& markedTextStyle() const { return markedTextStyle_; }
  void setMarkedTextStyle(kit::Value style) { markedTextStyle_ = std::move(style); }
  const std::shared_ptr<N5NVerticalTextContentView>& contentView() const { return contentView_; }

  // --- Key input ---
  bool hasText() const override { return !string_.empty(); }
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  void returnKeyPressed() override { insertText("\n"); }
  kit::KeyboardType keyboardType() const override { return keyboardType_; }
  kit::ReturnKeyType returnKeyType() const override { return returnKeyType_; }
  bool isSecureTextEntry() const override { return secureTextEntry_; }
  bool canBecomeFirstResponder() const override { return true; }
  void touchesEnded(const kit::TouchList& touches, const kit::Event& event) override;

  // --- Text input ---
  std::string textInRange(const N5NTextRange& range) const;
  void replaceRange(const N5NTextRange& range, const std::string& text);
  N5NTextRange selectedTextRange() const { return {selectedRange_}; }
  void setSelectedTextRange(const N5NTextRange& range) { setSelectedRange(range.range); }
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
  // Columns are read right to left, whatever is asked for: the layout knows no other order.
  N5NWritingDirection baseWritingDirectionForPosition(N5NTextPosition, TextLayoutDirection) const {
    return N5NWritingDirection::RightToLeft;
  }
  void setBaseWritingDirection(N5NWritingDirection, const N5NTextRange&) {}
  // Where the range's first column of text lies, in the view's coordinates: the part of the range
  // in the column where it starts. None for an empty range or one beyond the text.
  std::optional<kit::Rect> firstRectForRange(const N5NTextRange& range) const;
  // A bar across the column above the character at `position`, in the view's coordinates; at the
  // right edge of the content when the text is empty or the position is 0.
  kit::Rect caretRectForPosition(N5NTextPosition position) const;

  const N5NTextTokenizer& tokenizer() const { return tokenizer_; }
  const std::shared_ptr<N5NTextInputDelegate>& inputDelegate() const { return inputDelegate_; }
  void setInputDelegate(std::shared_ptr<N5NTextInputDelegate> delegate) { inputDelegate_ = std::move(delegate); }

  void N5N_drawContentInRect(const kit::Rect& rect, kit::Context& context) override;
  // What the content view draws, placed in this view's (scrolled) coordinates.
  std::optional<kit::DrawnText> drawnText() const override;

 private:
  // Runs `edit` between the input delegate's will- and did-change calls.
  template <typename Edit>
  void changing(bool text, Edit&& edit);
  std::size_t composedLength() const { return N5NComposedCharacter::composedLength(string_); }
  bool hasMarkedText() const { return markedRange_.location != N5NComposedCharacter::kNotFound; }
  kit::TextLayout layout() const;
  void textChanged();
  void insert(const std::string& text);
  void deleteBefore();
  void mark(const std::optional<std::string>& markedText, kit::TextRange selectedRange);

  std::string string_;
  kit::Font font_{"Avenir", 12};
  kit::Color color_ = kit::Color::black();
  bool editable_ = true;
  kit::ReturnKeyType returnKeyType_ = kit::ReturnKeyType::Default;
  kit::KeyboardType keyboardType_ = kit::KeyboardType::Default;
  bool secureTextEntry_ = false;
  bool enablesReturnKeyAutomatically_ = false;
  N5NAutocapitalizationType autocapitalizationType_ = N5NAutocapitalizationType::None;
  N5NTextTraitSetting autocorrectionType_ = N5NTextTraitSetting::Default;
  N5NTextTraitSetting spellCheckingType_ = N5NTextTraitSetting::Default;
  N5NKeyboardAppearance keyboardAppearance_ = N5NKeyboardAppearance::Default;
  kit::Value markedTextStyle_;
  N5NTextTokenizer tokenizer_{*this};
  std::shared_ptr<N5NTextInputDelegate> inputDelegate_;
  kit::TextRange selectedRange_;
  kit::TextRange markedRange_{N5NComposedCharacter::kNotFound, 0};
  std::shared_ptr<N5NVerticalTextContentView> contentView_;
};
