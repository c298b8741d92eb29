#pragma once

#include <memory>
#include <string>

#include "kit/foundation/RunLoop.h"
#include "kit/graphics/Geometry.h"

namespace kit {

class KeyboardView;
class Responder;
class TextInput;

inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
// User-info keys: frames are kit::Rect in screen coordinates, the duration a double (seconds),
// the curve an int.
inline constexpr const char* kKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* kKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

// The on-screen keyboard, simulated: it slides up when a text input becomes first responder and
// down when the last one resigns, announcing both through the default NotificationCenter ("will"
// at once, "did" once its slide is over on the Clock). Typed text goes to the first responder.
// While it shows, its keys (a KeyboardView) lie on top of the input's window in frame(), drawn in
// the window and in screenshots, covering what a phone's keyboard covers. Main thread only.
class Keyboard {
 public:
  static constexpr double kHeight = 216;
  static constexpr double kAnimationDuration = 0.25;
  static constexpr int kAnimationCurve = 7;

  static Keyboard& shared();

  bool isVisible() const { return visible_; }
  // The keys on screen: null while the keyboard is down (and once its slide down is over).
  std::shared_ptr<KeyboardView> view() const { return view_; }
  // Where the keyboard is (or would be) when shown: the bottom of the screen.
  Rect frame() const;

  // Typing: ignored when no text input is first responder.
  void insertText(const std::string& text);
  void deleteBackward();
  void pressReturn();
  // Resigns the first responder (the keyboard's dismiss key).
  void dismiss();

  // Told by the responder machinery after the first responder changed (null: none left).
  void firstResponderChanged(Responder* current);
  // Hidden, no pending notifications (between tests).
  void reset();

 private:
  Keyboard() = default;
  void post(const char* name, const Rect& begin, const Rect& end) const;
  Rect offscreenFrame() const;
  void showKeys(Responder* input);
  void hideKeys();

  bool visible_ = false;
  RunLoop::TimerId pendingDid_ = 0;
  std::shared_ptr<KeyboardView> view_;
};

}  // namespace kit
