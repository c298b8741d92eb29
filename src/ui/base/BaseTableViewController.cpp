/*
 * Gives table screens a bar, a query, a cancellable request slot and keyboard handling, with the
 * shared work done by BaseScreenParts on members held here. The bar is built when the view loads,
 * and its buttons reach the virtual backAction and rightAction, so a subclass changes them by
 * overriding. Leaving through backAction or destroying the screen cancels the request in the slot.
 */
#include "ui/base/BaseTableViewController.h"

#include "kit/ui/NavigationController.h"
#include "kit/ui/View.h"
#include "ui/base/BaseScreenParts.h"

// Someone else may still hold the request, so dropping the slot alone would not keep its callback
// away from a destroyed screen.
BaseTableViewController::~BaseTableViewController() { cancelAllrequest(); }

void BaseTableViewController::viewDidLoad() {
  kit::TableViewController::viewDidLoad();
  setupNavBar();
}

void BaseTableViewController::viewWillAppear(bool animated) {
  kit::TableViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) {
    auto self = std::static_pointer_cast<BaseTableViewController>(sharedViewController());
    // Set at each appearance because the recognizer belongs to the navigation controller, not to
    // this screen.
    navigation->interactivePopGestureRecognizer()->setDelegate(std::weak_ptr<kit::GestureRecognizerDelegate>(self));
  }
}

bool BaseTableViewController::gestureRecognizerShouldBegin(kit::GestureRecognizer&) { return true; }

void BaseTableViewController::touchesBegan(const kit::TouchList&, const kit::Event&) {
  if (auto view = viewIfLoaded()) view->endEditing(true);
}

void BaseTableViewController::setupNavBar() {
  static constexpr BaseScreenParts::NavBarStyle kStyle{0, -20, -60, 17, false};
  auto views = BaseScreenParts::buildNavBar(
      *this, kStyle, [this](kit::Responder* sender) { backAction(sender); },
      [this](kit::Responder* sender) { rightAction(sender); });
  leftBtn_ = std::move(views.leftBtn);
  rightBtn_ = std::move(views.rightBtn);
  navTitleLabel_ = std::move(views.navTitleLabel);
}

void BaseTableViewController::setupQueryData(std::optional<kit::Value> queryData) {
  // The title is read before queryData is moved from.
  setTitle(BaseScreenParts::titleFromQuery(queryData));
  pageQueryData_ = std::move(queryData);
}

void BaseTableViewController::cancelAllrequest() { BaseScreenParts::cancelRequest(currentPageRequest_); }

void BaseTableViewController::backAction(kit::Responder*) {
  cancelAllrequest();
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void BaseTableViewController::rightAction(kit::Responder*) {}

void BaseTableViewController::keyboardWillShow(const kit::Notification& notification) {
  keyboardWillShowHide(notification);
}

void BaseTableViewController::keyboardWillHide(const kit::Notification& notification) {
  keyboardWillShowHide(notification);
}

void BaseTableViewController::keyboardWillShowHide(const kit::Notification& notification) {
  // Without an end frame the last known height stays.
  if (auto change = BaseScreenParts::keyboardChange(notification)) keyboardHeight_ = change->height;
}

void BaseTableViewController::animateup(float distance) { BaseScreenParts::animateUp(*view(), distance, restY_); }

void BaseTableViewController::animatedown() { BaseScreenParts::animateDown(*view(), restY_); }
