#pragma once

#include <memory>
#include <string>

#include "kit/graphics/Font.h"
#include "kit/graphics/TextLayout.h"
#include "kit/ui/DrawsText.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextInput.h"
#include "kit/ui/TextRange.h"

namespace kit {

class TextView;

// Asked and told about editing; also the scroll view's delegate. Held weakly; every call optional.
class TextViewDelegate : public ScrollViewDelegate {
 public:
  virtual bool textViewShouldBeginEditing(TextView&) { return true; }
  virtual void textViewDidBeginEditing(TextView&) {}
  virtual bool textViewShouldEndEditing(TextView&) { return true; }
  virtual void textViewDidEndEditing(TextView&) {}
  // Whether the text in `range` (UTF-16 units) may be replaced by `text` (typing, return, delete).
  virtual bool textView(TextView&, TextRange /*range*/, const std::string& /*text*/) { return true; }
  virtual void textViewDidChange(TextView&) {}
};

inline constexpr const char* kTextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* kTextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr const char* kTextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

// Several lines of text that wrap to the width and scroll vertically; editable unless told not
// to. Return types a line break. The placeholder shows while the text is empty.
//
// Vertical form (CJK): columns of upright characters run top to bottom within the height less the
// insets, the first column at the right edge; text wider than the view widens the content, which
// then scrolls sideways. The caret is a bar across the column.
class TextView : public ScrollView, public TextInput, public DrawsText {
 public:
  // Space on either side of each line, within the text container's insets.
  static constexpr double kLinePadding = 5;

  TextView();
  explicit TextView(const Rect& frame);

  void setDelegate(std::weak_ptr<TextViewDelegate> delegate);
  std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }

  const std::string& text() const { return text_; }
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
  double lineSpacing() const { return lineSpacing_; }
  void setLineSpacing(double spacing);
  bool isEditable() const { return editable_; }
  void setEditable(bool editable);
  double firstLineHeadIndent() const { return firstLineHeadIndent_; }
  void setFirstLineHeadIndent(double indent);
  bool isVertical() const { return vertical_; }
  void setVertical(bool vertical);
  EdgeInsets textContainerInset() const { return inset_; }
  void setTextContainerInset(EdgeInsets inset);
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  void setSecureTextEntry(bool secure) { secure_ = secure; }

  bool isEditing() const { return editing_; }
  TextRange selectedRange() const { return selection_; }
  void setSelectedRange(TextRange range);

  void insertText(const std::string& text) override;
  void deleteBackward() override;
  void returnKeyPressed() override;
  bool hasText() const override { return !text_.empty(); }
  KeyboardType keyboardType() const override { return keyboardType_; }
  ReturnKeyType returnKeyType() const override { return returnKeyType_; }
  bool isSecureTextEntry() const override { return secure_; }

  bool canBecomeFirstResponder() const override { return editable_; }
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void layoutSubviews() override;
  void draw(Context& context, const Rect& rect) override;
  // The text or placeholder as drawn, in content coordinates (its bounds already scrolled).
  std::optional<DrawnText> drawnText() const override;
  Size sizeThatFits(Size size) const override;

 protected:
  bool shouldBecomeFirstResponder() override;
  bool shouldResignFirstResponder() override;
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;
  void boundsSizeDidChange(Size old) override;

 private:
  TextLayout layoutForSize(Size size) const;
  // Where `layout` is drawn from, in content coordinates.
  Point textOrigin(const TextLayout& layout) const;
  // The width the content needs in the vertical form.
  double verticalContentWidth(Size size) const;
  void updateContentSize();
  void replace(TextRange range, const std::string& text);
  void post(const char* name);

  std::weak_ptr<TextViewDelegate> delegate_;
  std::string text_;
  std::string placeholder_;
  Color placeholderColor_ = Color(0, 0, 0.098, 0.22);
  Font font_ = Font::systemFont(12);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  double lineSpacing_ = 0;
  double firstLineHeadIndent_ = 0;
  bool vertical_ = false;
  bool editable_ = true;
  EdgeInsets inset_{8, 0, 8, 0};
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  bool secure_ = false;
  bool editing_ = false;
  TextRange selection_;
};

}  // namespace kit
