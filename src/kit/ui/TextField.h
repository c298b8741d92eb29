#pragma once

#include <memory>
#include <string>

#include "kit/graphics/Font.h"
#include "kit/graphics/TextLayout.h"
#include "kit/ui/Control.h"
#include "kit/ui/DrawsText.h"
#include "kit/ui/TextInput.h"
#include "kit/ui/TextRange.h"

namespace kit {

class TextField;

// Asked and told about editing. Held weakly; every call optional. A limit on the length is the
// delegate's business: it refuses changes in `textField(…)`.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual bool textFieldShouldEndEditing(TextField&) { return true; }
  virtual void textFieldDidEndEditing(TextField&) {}
  // Whether the characters in `range` (UTF-16 units) may be replaced by `replacement` (typing,
  // deleting, pasting; never for text set in code).
  virtual bool textField(TextField&, TextRange /*range*/, const std::string& /*replacement*/) { return true; }
  virtual bool textFieldShouldClear(TextField&) { return true; }
  virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

inline constexpr const char* kTextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* kTextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* kTextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

// One line of editable text. A tap makes it first responder (the keyboard comes up); typing
// replaces the selection (by default a caret at the end). Sends EditingDidBegin, EditingChanged,
// EditingDidEnd and, on return, EditingDidEndOnExit (and resigns when someone listens for it).
class TextField : public Control, public TextInput, public DrawsText {
 public:
  TextField();
  explicit TextField(const Rect& frame);

  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }

  const std::string& text() const { return text_; }
  // Set in code: no delegate question, no change event; the caret goes to the end.
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  Color placeholderColor() const { return placeholderColor_; }
  void setPlaceholderColor(Color color);
  const Font& font() const { return font_; }
  void setFont(Font font);
  Color textColor() const { return textColor_; }
  void setTextColor(Color color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle style);
  bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
  void setClearsOnBeginEditing(bool clears) { clearsOnBeginEditing_ = clears; }
  void setSecureTextEntry(bool secure);
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  // Views inside the field at its left and right ends (icons, buttons).
  std::shared_ptr<View> leftView() const { return leftView_; }
  void setLeftView(std::shared_ptr<View> view);
  TextFieldViewMode leftViewMode() const { return leftViewMode_; }
  void setLeftViewMode(TextFieldViewMode mode);
  std::shared_ptr<View> rightView() const { return rightView_; }
  void setRightView(std::shared_ptr<View> view);
  TextFieldViewMode rightViewMode() const { return rightViewMode_; }
  void setRightViewMode(TextFieldViewMode mode);

  bool isEditing() const { return editing_; }
  TextRange selectedRange() const { return selection_; }
  void setSelectedRange(TextRange range);
  // What is drawn: the text, or one bullet per character for secure entry.
  std::string displayedText() const;

  // TextInput (the keyboard).
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  void returnKeyPressed() override;
  bool hasText() const override { return !text_.empty(); }
  KeyboardType keyboardType() const override { return keyboardType_; }
  ReturnKeyType returnKeyType() const override { return returnKeyType_; }
  bool isSecureTextEntry() const override { return secure_; }

  bool canBecomeFirstResponder() const override { return isEnabled(); }

  // Where the text goes inside `bounds` (after the border and the side views).
  Rect textRectForBounds(const Rect& bounds) const;
  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;
  void draw(Context& context, const Rect& rect) override;
  // The text or placeholder as drawn, the caret's move while typing included; cut to its area.
  std::optional<DrawnText> drawnText() const override;
  void touchesEnded(const TouchList& touches, const Event& event) override;

 protected:
  bool shouldBecomeFirstResponder() override;
  bool shouldResignFirstResponder() override;
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;

 private:
  bool replace(TextRange range, const std::string& replacement);
  bool showsView(TextFieldViewMode mode) const;
  std::optional<DrawnText> textAsDrawn(const Rect& rect) const;
  void post(const char* name);

  std::weak_ptr<TextFieldDelegate> delegate_;
  std::string text_;
  std::string placeholder_;
  Color placeholderColor_ = Color(0, 0, 0.098, 0.22);
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  bool clearsOnBeginEditing_ = false;
  bool secure_ = false;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  std::shared_ptr<View> leftView_, rightView_;
  TextFieldViewMode leftViewMode_ = TextFieldViewMode::Never, rightViewMode_ = TextFieldViewMode::Never;
  bool editing_ = false;
  TextRange selection_;
};

}  // namespace kit
