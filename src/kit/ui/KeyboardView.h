#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/ui/TextInput.h"
#include "kit/ui/View.h"

namespace kit {

// The phone's keyboard as a person sees it: the keys drawn where the keyboard reports its frame,
// a tap on a key typing it into the first responder through `Keyboard`. Letters with shift and a
// page of digits and punctuation for text; a number pad for number and phone pads. The return key
// is named for the input's return key type. `Keyboard` puts it on top of the key window while a
// text input edits and takes it away afterwards; physical keys go to `Keyboard` directly and never
// pass through it. Main thread only.
class KeyboardView : public View {
 public:
  enum class Page { Letters, Symbols, NumberPad };
  enum class Action { Insert, Backspace, Return, Shift, SwitchPage, Space };

  struct Key {
    Rect frame;  // in the view
    std::string label;
    Action action = Action::Insert;
    std::string text;  // what Insert types
    bool special = false;  // drawn in the darker grey of the keyboard's function keys
  };

  KeyboardView(const Rect& frame, KeyboardType type, ReturnKeyType returnKey);

  // Follows the input that now has the keyboard (its type and return key).
  void configure(KeyboardType type, ReturnKeyType returnKey);
  Page page() const { return page_; }
  const std::vector<Key>& keys() const { return keys_; }
  // The key under a point of the view, if any.
  std::optional<Key> keyAt(Point point) const;
  // What the return key says for each return key type.
  static std::string returnLabel(ReturnKeyType type);

  void layoutSubviews() override;
  void draw(Context& context, const Rect& rect) override;
  void touchesBegan(const TouchList& touches, const Event& event) override;
  void touchesMoved(const TouchList& touches, const Event& event) override;
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void touchesCancelled(const TouchList& touches, const Event& event) override;

 private:
  void buildKeys();
  void press(const Key& key);
  std::optional<std::size_t> keyIndexAt(Point point) const;

  ReturnKeyType returnKey_ = ReturnKeyType::Default;
  Page page_ = Page::Letters;
  bool shifted_ = false;
  std::vector<Key> keys_;
  std::optional<std::size_t> pressed_;
};

}  // namespace kit
