#pragma once

#include <string>

namespace kit {

enum class KeyboardType {
  Default,
  ASCIICapable,
  NumbersAndPunctuation,
  URL,
  NumberPad,
  PhonePad,
  NamePhonePad,
  EmailAddress,
  DecimalPad,
  Twitter,
  WebSearch,
};

enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };

// What the keyboard types into: text fields and text views. The keyboard talks to whichever of
// them is the first responder.
class TextInput {
 public:
  virtual ~TextInput() = default;
  virtual void insertText(const std::string& text) = 0;
  virtual void deleteBackward() = 0;
  virtual void returnKeyPressed() = 0;
  virtual bool hasText() const = 0;
  virtual KeyboardType keyboardType() const = 0;
  virtual ReturnKeyType returnKeyType() const = 0;
  virtual bool isSecureTextEntry() const = 0;
};

}  // namespace kit
