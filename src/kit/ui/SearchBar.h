#pragma once

#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/TextField.h"
#include "kit/ui/View.h"

namespace kit {

class SearchBar;

class SearchBarDelegate {
 public:
  virtual ~SearchBarDelegate() = default;
  virtual void searchBarTextDidBeginEditing(SearchBar&) {}
  virtual void searchBarTextDidChange(SearchBar&, const std::string& /*text*/) {}
  // The keyboard's Search (return) key.
  virtual void searchBarSearchButtonClicked(SearchBar&) {}
  virtual void searchBarCancelButtonClicked(SearchBar&) {}
};

// A search field with an optional cancel button at its right end. The field shows a magnifier
// before its text and placeholder, which start after it. The field's return key is the Search key;
// the cancel button is an ordinary button the screen may restyle or cover.
class SearchBar : public View, public TextFieldDelegate {
 public:
  static constexpr double kCancelButtonWidth = 48;
  // The magnifier: its side, its distance from the field's left edge, and the gap before the text.
  static constexpr double kGlyphSize = 13;
  static constexpr double kGlyphInset = 8;
  static constexpr double kGlyphGap = 6;
  static constexpr const char* kCancelTitle = "取消";

  explicit SearchBar(const Rect& frame = Rect());

  void setDelegate(std::weak_ptr<SearchBarDelegate> delegate);
  std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }

  std::string text() const;
  void setText(std::string text);
  void setPlaceholder(std::string placeholder);
  void setKeyboardType(KeyboardType type);
  void setReturnKeyType(ReturnKeyType type);
  bool showsCancelButton() const { return showsCancel_; }
  void setShowsCancelButton(bool shows);

  const std::shared_ptr<TextField>& searchField() const { return field_; }
  const std::shared_ptr<Button>& cancelButton() const { return cancel_; }

  void layoutSubviews() override;

  void textFieldDidBeginEditing(TextField&) override;
  bool textField(TextField& field, TextRange range, const std::string& replacement) override;
  bool textFieldShouldReturn(TextField&) override;

 private:
  void ensureWired();

  std::weak_ptr<SearchBarDelegate> delegate_;
  std::shared_ptr<TextField> field_;
  std::shared_ptr<Button> cancel_;
  bool showsCancel_ = false;
  bool wired_ = false;
};

}  // namespace kit
