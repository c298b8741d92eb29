#include "ui/alert/UIViewController+alertView.h"

#include <chrono>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Screen.h"
#include "kit/ui/View.h"
#include "ui/categories/UIColor+MTDLib.h"

namespace alertView {

namespace {

// One for the whole app, whichever screen shows the alert.
struct SharedAlert {
  bool showing = false;
  std::shared_ptr<kit::View> mask;
  std::shared_ptr<KNVAlertView> alert;
  // Whether the screen was on screen when the alert came up.
  bool hostInWindow = false;
};

SharedAlert& shared() {
  static SharedAlert state;
  return state;
}

// An alert left up on a screen that has gone (popped with its question open, or a whole window
// torn down) no longer shows anywhere, and must not keep every later alert of the app away.
bool stillShowing(SharedAlert& state) {
  if (!state.showing) return false;
  const bool shown = state.alert && state.alert->superviewPtr() && (!state.hostInWindow || state.alert->window());
  if (!shown) state.showing = false;
  return shown;
}

void hideShared() {
  auto& state = shared();
  state.showing = false;
  if (state.mask) state.mask->removeFromSuperview();
  if (state.alert) state.alert->removeFromSuperview();
}

kit::Rect effectiveFrame(const kit::Rect& frame) {
  if (frame != kit::Rect()) return frame;
  const kit::Rect screen = kit::Screen::main().bounds();
  return kit::Rect((screen.width() - 300) / 2, (screen.height() - 200) / 2, 300, 150);
}

void showMasked(kit::ViewController& controller, const kit::Rect& frame,
                const std::function<std::shared_ptr<KNVAlertView>(const kit::Rect&)>& make, bool oneButton) {
  auto& state = shared();
  if (stillShowing(state)) return;
  const kit::Rect boxFrame = effectiveFrame(frame);
  auto view = controller.view();
  state.hostInWindow = view->window() != nullptr;
  state.mask = std::make_shared<kit::View>(view->bounds());
  state.mask->setBackgroundColor(kit::Color::black());
  state.mask->setAlpha(0.7);
  state.alert = make(boxFrame);
  state.showing = true;
  // The box goes into the screen's view, so its centre is in that view's own coordinates: under a
  // navigation bar the view's `center` (in its superview's) would put the box a bar's height low.
  state.alert->setCenter(view->bounds().center());
  view->addSubview(state.mask);
  view->addSubview(state.alert);
  if (oneButton) state.alert->hiddenButtonWithCount(1);
}

}  // namespace

void showAlertWithBackgroundColor(kit::ViewController& controller, std::optional<kit::Color> color,
                                  const std::string& title, std::optional<std::string> cancelTitle,
                                  std::optional<std::string> confirmTitle, KNVAlertView::Call cancelCall,
                                  KNVAlertView::Call confirmCall, const kit::Rect& frame) {
  showMasked(
      controller, frame,
      [&](const kit::Rect& boxFrame) {
        return KNVAlertView::alertWithBackgroundColor(color, title, std::move(cancelTitle), std::move(confirmTitle),
                                                      std::move(cancelCall), std::move(confirmCall), boxFrame);
      },
      false);
}

void showAlertWithBackgroundColor(kit::ViewController& controller, std::optional<kit::Color> color,
                                  kit::ImagePtr image, const std::string& title,
                                  std::optional<std::string> cancelTitle, std::optional<std::string> confirmTitle,
                                  KNVAlertView::Call cancelCall, KNVAlertView::Call confirmCall,
                                  const kit::Rect& frame) {
  showMasked(
      controller, frame,
      [&](const kit::Rect& boxFrame) {
        return KNVAlertView::alertWithBackgroundColor(color, std::move(image), title, std::move(cancelTitle),
                                                      std::move(confirmTitle), std::move(cancelCall),
                                                      std::move(confirmCall), boxFrame);
      },
      false);
}

void showAlertOneButtnWithBackgroundColor(kit::ViewController& controller, std::optional<kit::Color> color,
                                          const std::string& title, std::optional<std::string> confirmTitle,
                                          KNVAlertView::Call confirmCall, const kit::Rect& frame) {
  showMasked(
      controller, frame,
      [&](const kit::Rect& boxFrame) {
        return KNVAlertView::alertWithBackgroundColor(color, title, std::nullopt, std::move(confirmTitle), {},
                                                      std::move(confirmCall), boxFrame);
      },
      true);
}

void showAlertNoButtnWithBackgroundColor(kit::ViewController& controller, std::optional<kit::Color> /*color*/,
                                         const std::string& title, const kit::Rect& frame) {
  auto& state = shared();
  if (stillShowing(state)) return;
  // White words need a dark box: the light grey once used here left every toast at 1.6:1, a message
  // nobody could read in its two seconds. The grey is the one most callers ask for.
  auto toast = KNVAlertView::alertWithBackgroundColor(MTDLib::colorWithHexString("666666", 1.0), title, std::nullopt,
                                                      std::nullopt, {}, {}, effectiveFrame(frame));
  state.alert = toast;
  state.showing = true;
  auto view = controller.view();
  state.hostInWindow = view->window() != nullptr;
  toast->setCenter(view->bounds().center());
  view->addSubview(toast);
  toast->hiddenButtonWithCount(2);

  // The pending hide holds the screen. It hides only its own toast: when someone hid the toast
  // early and another alert shows now, that alert stays until its own blocks hide it.
  std::shared_ptr<kit::ViewController> screen;
  if (auto self = controller.weak_from_this().lock()) screen = std::static_pointer_cast<kit::ViewController>(self);
  std::weak_ptr<KNVAlertView> shown = toast;
  kit::RunLoop::main().scheduleAfter(
      std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(kToastDuration)),
      [screen, shown] {
        (void)screen;
        auto toastNow = shown.lock();
        if (toastNow && shared().alert == toastNow) hideShared();
      });
}

void hideAlert(kit::ViewController&) { hideShared(); }

bool isShowingAlert() { return stillShowing(shared()); }
std::shared_ptr<KNVAlertView> sharedAlert() { return shared().alert; }
std::shared_ptr<kit::View> sharedMask() { return shared().mask; }

}  // namespace alertView
