/*
 * Follows the first responder and turns its changes into a keyboard that slides in or out, with a
 * notification at the start and another when the slide's time is up. firstResponderChanged()
 * drives this: it updates `visible_`, moves the keys, posts "will" and schedules "did". Typing
 * takes the other direction, from a key to whichever text input is first responder at that moment.
 */
#include "kit/ui/Keyboard.h"

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Application.h"
#include "kit/ui/KeyboardView.h"
#include "kit/ui/Responder.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextInput.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

// Null when there is no first responder and also when it takes no text; the typing methods then do
// nothing.
TextInput* currentInput() {
  auto responder = Responder::firstResponder();
  return dynamic_cast<TextInput*>(responder.get());
}

// The cast is needed because a floating-point duration does not convert implicitly to the clock's
// whole ticks; 0.25 becomes 250 ms.
std::chrono::steady_clock::duration seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

}  // namespace

Keyboard& Keyboard::shared() {
  static Keyboard keyboard;
  return keyboard;
}

// On a screen 667 points high the keyboard starts at y = 667 - 216 = 451.
Rect Keyboard::frame() const {
  const Rect screen = Screen::main().bounds();
  return {screen.x(), screen.maxY() - kHeight, screen.width(), kHeight};
}

// Same size as frame(), just below the screen's bottom edge, so a slide changes only y.
Rect Keyboard::offscreenFrame() const {
  const Rect screen = Screen::main().bounds();
  return {screen.x(), screen.maxY(), screen.width(), kHeight};
}

void Keyboard::post(const char* name, const Rect& begin, const Rect& end) const {
  UserInfo info;
  info[kKeyboardFrameBeginUserInfoKey] = begin;
  info[kKeyboardFrameEndUserInfoKey] = end;
  info[kKeyboardAnimationDurationUserInfoKey] = kAnimationDuration;
  info[kKeyboardAnimationCurveUserInfoKey] = kAnimationCurve;
  NotificationCenter::defaultCenter().post(name, nullptr, std::move(info));
}

void Keyboard::firstResponderChanged(Responder* current) {
  const bool wantsKeyboard = dynamic_cast<TextInput*>(current) != nullptr;
  if (!wantsKeyboard && !visible_) return;
  // A change within the 0.25 s of a slide drops its "did": an input that resigns at once yields
  // "will show", "will hide", "did hide".
  if (pendingDid_) {
    RunLoop::main().cancel(pendingDid_);
    pendingDid_ = 0;
  }
  if (wantsKeyboard) {
    // Moving between inputs announces the keyboard again, as it may change its keys.
    const Rect begin = visible_ ? frame() : offscreenFrame();
    // Set after `begin` is worked out, which needs the old state, and before posting, so observers
    // already see the keyboard as visible.
    visible_ = true;
    showKeys(current);
    post(kKeyboardWillShowNotification, begin, frame());
    pendingDid_ = RunLoop::main().scheduleAfter(seconds(kAnimationDuration), [this, begin] {
      pendingDid_ = 0;
      post(kKeyboardDidShowNotification, begin, frame());
    });
  } else {
    // Must be false before the keys slide down, as the slide's completion keeps the keys if it
    // finds this true.
    visible_ = false;
    hideKeys();
    post(kKeyboardWillHideNotification, frame(), offscreenFrame());
    pendingDid_ = RunLoop::main().scheduleAfter(seconds(kAnimationDuration), [this] {
      pendingDid_ = 0;
      post(kKeyboardDidHideNotification, frame(), offscreenFrame());
    });
  }
}

// The keys go on top of the window the input is in (the key window for an input that is no view),
// sliding up with the announcement, so screens that move out of their way look as on a phone.
void Keyboard::showKeys(Responder* input) {
  auto* text = dynamic_cast<TextInput*>(input);
  Window* window = nullptr;
  if (auto* view = dynamic_cast<View*>(input)) window = view->window();
  std::shared_ptr<Window> key = Application::sharedApplication().keyWindow();
  if (!window) window = key.get();
  if (!text || !window) return;
  // The same window keeps its view, so keys caught on their way down turn round from where they
  // are.
  if (view_ && view_->window() == window) {
    view_->configure(text->keyboardType(), text->returnKeyType());
    window->bringSubviewToFront(view_.get());
    View::animate(kAnimationDuration, [view = view_, end = frame()] { view->setFrame(end); });
    return;
  }
  // Another window gets new keys, which slide up from below the screen.
  if (view_) view_->removeFromSuperview();
  view_ = std::make_shared<KeyboardView>(offscreenFrame(), text->keyboardType(), text->returnKeyType());
  window->addSubview(view_);
  View::animate(kAnimationDuration, [view = view_, end = frame()] { view->setFrame(end); });
}

void Keyboard::hideKeys() {
  if (!view_) return;
  std::weak_ptr<KeyboardView> sliding = view_;
  View::animate(
      kAnimationDuration, [view = view_, end = offscreenFrame()] { view->setFrame(end); },
      [this, sliding](bool) {
        // The view differs from `view_` when showKeys() has since built one for another window;
        // this completion must not take that one down.
        auto view = sliding.lock();
        // Shown again meanwhile: the keys stay.
        if (!view || visible_ || view != view_) return;
        view->removeFromSuperview();
        view_.reset();
      });
}

void Keyboard::insertText(const std::string& text) {
  if (auto* input = currentInput()) input->insertText(text);
}

void Keyboard::deleteBackward() {
  if (auto* input = currentInput()) input->deleteBackward();
}

void Keyboard::pressReturn() {
  if (auto* input = currentInput()) input->returnKeyPressed();
}

void Keyboard::dismiss() {
  if (auto responder = Responder::firstResponder()) responder->resignFirstResponder();
}

// Takes the keys away at once, with no slide and no notification; the first responder stays as it
// is.
void Keyboard::reset() {
  if (pendingDid_) RunLoop::main().cancel(pendingDid_);
  pendingDid_ = 0;
  visible_ = false;
  if (view_) view_->removeFromSuperview();
  view_.reset();
}

}  // namespace kit
