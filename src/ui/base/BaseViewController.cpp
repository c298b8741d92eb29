/*
 * Runs the life of an ordinary screen: loading builds the bar, each appearance claims the
 * swipe-back gesture, and both clear a leftover waiting spinner. The bar's buttons go through
 * virtual methods, so overrides take effect without rebuilding the bar. The single request slot is
 * emptied by backAction and on destruction, and restY_ carries the resting position from animateup
 * to animatedown.
 */
#include "ui/base/BaseViewController.h"

#include <cstdio>

#include "kit/foundation/Log.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/View.h"
#include "ui/base/BaseScreenParts.h"
#include "ui/base/WaitingOverlay.h"

BaseViewController::~BaseViewController() { cancelAllrequest(); }

void BaseViewController::viewDidLoad() {
  kit::ViewController::viewDidLoad();
  setupNavBar();
  WaitingOverlay::dismiss();
}

void BaseViewController::viewWillAppear(bool animated) {
  kit::ViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) {
    auto self = std::static_pointer_cast<BaseViewController>(sharedViewController());
    // The recognizer belongs to the navigation controller, so it gets only a weak pointer, and
    // each appearing screen takes over as its delegate.
    navigation->interactivePopGestureRecognizer()->setDelegate(std::weak_ptr<kit::GestureRecognizerDelegate>(self));
  }
  // viewDidLoad runs once per load, so a screen uncovered by a pop needs the dismissal here.
  WaitingOverlay::dismiss();
}

void BaseViewController::viewDidAppear(bool animated) { kit::ViewController::viewDidAppear(animated); }

void BaseViewController::didReceiveMemoryWarning() {
  kit::ViewController::didReceiveMemoryWarning();
  // viewIfLoaded avoids making a view just to drop it, and the window test spares one that is on
  // screen. The next load runs viewDidLoad again, which replaces the bar's buttons and label.
  if (auto view = viewIfLoaded(); view && !view->window()) setView(nullptr);
}

bool BaseViewController::gestureRecognizerShouldBegin(kit::GestureRecognizer&) { return true; }

void BaseViewController::setupNavBar() {
  static constexpr BaseScreenParts::NavBarStyle kStyle{-10, -10, -70, 18, true};
  auto views = BaseScreenParts::buildNavBar(
      *this, kStyle, [this](kit::Responder* sender) { backAction(sender); },
      [this](kit::Responder* sender) { rightAction(sender); });
  leftBtn_ = std::move(views.leftBtn);
  rightBtn_ = std::move(views.rightBtn);
  navTitleLabel_ = std::move(views.navTitleLabel);
}

void BaseViewController::setupQueryData(std::optional<kit::Value> queryData) {
  setTitle(BaseScreenParts::titleFromQuery(queryData));
  pageQueryData_ = std::move(queryData);
}

void BaseViewController::cancelAllrequest() { BaseScreenParts::cancelRequest(currentPageRequest_); }

void BaseViewController::backAction(kit::Responder*) {
  cancelAllrequest();
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void BaseViewController::rightAction(kit::Responder*) {}

void BaseViewController::keyboardWillShow(const kit::Notification& notification) {
  keyboardWillShowHide(notification);
}

void BaseViewController::keyboardWillHide(const kit::Notification& notification) {
  keyboardWillShowHide(notification);
}

void BaseViewController::keyboardWillShowHide(const kit::Notification& notification) {
  auto change = BaseScreenParts::keyboardChange(notification);
  if (!change) return;
  keyboardHeight_ = change->height;
  char height[64];
  // A height of 258 prints as 258.000000, and the log line carries it twice, before and after the
  // end frame.
  std::snprintf(height, sizeof height, "%f", static_cast<double>(change->height));
  kit::Log::line(std::string("--键盘高度--") + height + "," + BaseScreenParts::rectText(change->endFrame) + "," +
                 height);
}

void BaseViewController::animateup(float distance) { BaseScreenParts::animateUp(*view(), distance, restY_); }

void BaseViewController::animatedown() { BaseScreenParts::animateDown(*view(), restY_); }
